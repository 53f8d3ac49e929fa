#pragma once

// Comparing the text a wait window ended with to the one a test expects.

#include <QString>
#include <QtTest>

// Fails with the whole end text as it stands, a red end's reason under its line included:
// QCOMPARE would shorten it and spell out each Cyrillic letter as a code.
#define COMPARE_END(actual, expected)                                                              \
    QVERIFY2((actual) == (expected),                                                               \
             qPrintable(QStringLiteral("the end was \"%1\", not \"%2\"").arg(actual, expected)))

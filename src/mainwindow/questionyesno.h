#pragma once

#include <QString>

class QWidget;

// The Yes/No confirmation ("Да" default, "Нет"); the operator's answer goes to the
// operator action log. True only for "Да".
bool questionYesNo(QWidget *parent, const QString &title, const QString &text);

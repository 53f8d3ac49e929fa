#pragma once

// Shared by the configuration window tests: a private working and program folder, a station of a
// given type, a window built for it, and the main log's entries.

#include "config/configdats.h"
#include "config/configdatsform.h"
#include "stations/atc.h"
#include "workfolder_fixture.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace configtest {

using testsupport::clearLog;
using testsupport::logCodes;
using testsupport::LogEntry;
using testsupport::logEntries;
using testsupport::WorkFolder;

inline std::unique_ptr<ATC> makeStation(int type, const QString &id = QStringLiteral("321"))
{
    auto station = std::make_unique<ATC>();
    station->setId(id);
    station->setIP(QStringLiteral("10.1.2.3"));
    station->setPort(QStringLiteral("1080"));
    station->setType(type);
    return station;
}

// A window and its station; reading from the station is off unless asked for, so that no read
// starts 500 ms after opening.
struct Window {
    explicit Window(int type, bool toStation = true, bool fromStation = false)
        : station(makeStation(type))
        , window(std::make_unique<CONFIGDATS>(nullptr, toStation, fromStation, station.get()))
        , ui(window->form())
    {
    }
    CONFIGDATS *operator->() const { return window.get(); }
    std::unique_ptr<ATC> station;
    std::unique_ptr<CONFIGDATS> window;
    Ui::CONFIGDATS *ui;
};

inline QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

inline QStringList columnTexts(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, column) ? table->item(r, column)->text() : QStringLiteral("<none>"));
    return texts;
}

} // namespace configtest

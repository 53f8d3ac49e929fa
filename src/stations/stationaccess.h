#pragma once

#include <QByteArray>

class ATC;

// What a feature controller may ask of the station list the main window keeps. The list and
// the current station stay the main window's; a controller asks at the moment it acts, since
// the operator may select another station or delete one while a command runs.
class StationAccess
{
public:
    virtual ~StationAccess() = default;

    // The current station; nullptr when the list is empty.
    virtual ATC *currentStation() const = 0;
    // The listed station with this identifier; nullptr when none has it (for instance the late
    // reply of a station deleted meanwhile), and the reply is then dropped.
    virtual ATC *stationByIdent(const QByteArray &ATCIDent) const = 0;
};

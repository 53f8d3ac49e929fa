#pragma once

// The levels of every log and console line: the main log, a station's own log and the station
// console lines the link reports (WriteInConsole). 0..16, lower is more severe; the tags are
// logfiles::levelTags(). Named here once; the levels above Info are the debug levels.
namespace loglevel {

enum Level : int {
    None = 0,
    Exception = 1,
    Fatal = 2,
    Error = 3,
    Warning = 4,
    Info = 5,           // the ordinary level of operator actions and station messages
};

} // namespace loglevel

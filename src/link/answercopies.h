#pragma once

#include <QByteArray>

// A request sent more than once may be answered once for each copy. Whether the answer to a copy
// can be the station's honest answer to the same request as the answer already taken, judged by
// what the two say; pure, on whole received frames (CRC included).
namespace answercopies {

// False when both cannot be honest answers to one request: a success and a refusal of what it
// asked, two different errors, a configuration block or log part with other content. The
// station's status byte and the live counters of WAN statistics change between two honest
// answers and are not compared; nor is a copy refused as busy (the station was still working on
// the request) or a last log part that has grown by records written meanwhile.
bool agree(const QByteArray &taken, const QByteArray &copy);

} // namespace answercopies

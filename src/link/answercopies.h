#pragma once

#include <QByteArray>

// A request sent more than once may be answered once for each copy. Whether the answer to a copy
// can be the station's honest answer to the same request as the answer already taken, judged by
// what the program reads from the two, with the decoders that read them; pure, on whole received
// frames (CRC included). Nothing past either payload is compared, nor a byte no decoder reads.
namespace answercopies {

// What neither answer says of the request they answer.
struct Asked
{
    int stationType = 0;    // a configuration block's layout
    int logMask = -1;       // a log read's mask, which lays its parts out; -1 when not known
};

// True when the two say the same: the same refusal, or for a success the same parameter's
// result (a write's answer says nothing but the station's status), the same configuration block,
// work mode, log deletion or service information result, the same log part (a last part may
// have grown by records written meanwhile: the records both hold agree), WAN records of the same
// remote stations (their calls and counters may change), SIP subscribers of the same numbers
// (their state and registration may change), a status answer with the same data (the station's
// live state may change). The station's status byte is never compared. A copy refused as busy
// (the station was still working on the request) agrees only with a reading's success, which
// changed nothing at the station; after a write or a command it contradicts: which of the two
// the station did cannot be told. With an unknown log mask a log part agrees only when equal.
bool agree(const QByteArray &taken, const QByteArray &copy, const Asked &asked = Asked());

} // namespace answercopies

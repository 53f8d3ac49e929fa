// Registered SIP subscriber answers from a station: records, names and dates are read only
// inside the frame, and the reading never asks again for a slot it was answered.
#include "commands/sipabonents.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));
    sipabonents::parseReply(frame);
    sipabonents::decodeRegDate(frame.left(6));

    sipabonents::Reading reading;
    QByteArray before = reading.start(size % 2 == 0);
    const sipabonents::Reading::Step step = reading.takeReply(frame);
    if (step.outcome == sipabonents::Reading::Outcome::Next) {
        // The next request asks for a strict subset of what was outstanding.
        for (int i = 0; i < before.size(); ++i)
            if (step.nextMask.at(i) & ~before.at(i))
                abort();
        if (step.nextMask == before)
            abort();
    }
    return 0;
}

// Two station answers to copies of one request, compared by what they say: whatever their length
// fields claim, the comparison reads nothing outside either frame, and an answer always agrees
// with itself.
#include "link/answercopies.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte is the taken answer's length; the copy is the rest.
    if (size == 0)
        return 0;
    const size_t takenSize = std::min<size_t>(data[0], size - 1);
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const QByteArray taken(bytes, int(takenSize));
    const QByteArray copy(bytes + takenSize, int(size - 1 - takenSize));
    answercopies::agree(taken, copy);
    answercopies::agree(copy, taken);
    if (!answercopies::agree(taken, taken) || !answercopies::agree(copy, copy))
        std::abort();
    return 0;
}

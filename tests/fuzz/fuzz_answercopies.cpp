// Two station answers to copies of one request, compared by what the program reads from them:
// whatever their length fields and counts claim, the comparison reads nothing outside either
// frame, and an answer always agrees with itself, whatever is known of the request.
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
    // Station types of both configuration layouts; log masks unknown, of plain records, of a
    // compressed log and of a layout not read.
    const answercopies::Asked requests[] = {{0, -1}, {103, 0}, {104, 6}, {105, 5}};
    for (const answercopies::Asked &asked : requests) {
        answercopies::agree(taken, copy, asked);
        answercopies::agree(copy, taken, asked);
        if (!answercopies::agree(taken, taken, asked) || !answercopies::agree(copy, copy, asked))
            std::abort();
    }
    return 0;
}

// The record decoder of log answers (function code 0x46, record mode) on any frame, and the
// read mask that chooses the answers' layout.

#include "fuzzsupport.h"
#include "frame/logrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::setUp();
    fuzzsupport::Input in(data, size);
    logrecord::formatForMask(int(in.word()) - 0x8000);
    logrecord::walkRecords(in.rest());
    return 0;
}

// libFuzzer target for the AVI header walk: any bytes, no read outside them.
#include "video/aviheader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const pladeno::AviFileHeader h = pladeno::parseAviHeader(std::span(data, size));
    if (h.video && !h.isAvi)
        __builtin_trap();
    return 0;
}

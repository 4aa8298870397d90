// libFuzzer target for the RTF reader: any bytes must read without a crash,
// a hang or unbounded memory. Build with -DPLADENO_FUZZ=ON and clang; seed it
// with tests/rtf/data/*.rtf.
#include "rtf/rtfreader.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pladeno::RtfLimits limits;
    limits.maxCharacters = 100'000;
    limits.maxPicturePixels = 1'000'000;
    auto doc = pladeno::readRtf(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    if (doc) {
        doc->setTextWidth(200);
        (void)doc->size();
    }
    return 0;
}

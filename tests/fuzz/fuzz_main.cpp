// The libFuzzer driver of one fuzz entry, named by PLADENO_FUZZ_ENTRY.
#include "tests/fuzz/entries.h"

#include <QGuiApplication>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Damaged videos make FFmpeg talk a lot; the verdict is the sanitizers'.
    av_log_set_level(AV_LOG_QUIET);
    // Picture decoding goes through Qt's image plugins.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return pladeno::fuzz::PLADENO_FUZZ_ENTRY(data, size);
}

// libFuzzer target for the metafile reader (WMF and EMF pictures in RTF): any
// bytes must read within their bounds, without a crash, a hang or unbounded
// memory. Seeded from tests/fuzz/corpus/metafile.
#include "rtf/rtfmetafile.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qint64 budget = 1'000'000;
    const pladeno::rtf::MetafilePicture picture =
        pladeno::rtf::readMetafile(std::string_view(reinterpret_cast<const char*>(data), size), budget);
    if (budget < 0 || (!picture.image.isNull() && (picture.image.width() > 4000 || picture.image.height() > 4000)))
        std::abort();
    return 0;
}

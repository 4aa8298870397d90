// Fuzz entries for the RTF reader and the metafile pictures it draws: any
// bytes read within the limits they are given, without a crash or a hang.
#include "tests/fuzz/entries.h"

#include "rtf/rtfmetafile.h"
#include "rtf/rtfreader.h"

#include <QTextDocument>

namespace pladeno::fuzz {

int fuzzRtf(const std::uint8_t* data, std::size_t size)
{
    RtfLimits limits;
    limits.maxCharacters = 100'000;
    limits.maxPicturePixels = 1'000'000;
    const auto document = readRtf(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    if (document) {
        // Laid out, as an annotation window lays it out.
        document->setTextWidth(200);
        (void)document->size();
    }
    return 0;
}

// The pixels drawn stay within the budget, and the picture within the
// largest size a metafile may give.
int fuzzMetafile(const std::uint8_t* data, std::size_t size)
{
    qint64 budget = 1'000'000;
    const rtf::MetafilePicture picture =
        rtf::readMetafile(std::string_view(reinterpret_cast<const char*>(data), size), budget);
    FUZZ_CHECK(budget >= 0);
    FUZZ_CHECK(picture.image.isNull() || (picture.image.width() <= 4000 && picture.image.height() <= 4000));
    return 0;
}

} // namespace pladeno::fuzz

// Fuzz entries for the picture loader of the annotation files and for the
// video: its header walk over bytes, and the reader, which takes a file name
// and is handed the input as an in-memory file.
#include "tests/fuzz/entries.h"

#include "overlays/regions.h"
#include "base/errors.h"
#include "platform/picturefile.h"
#include "video/aviheader.h"
#include "video/video.h"
#include "tests/fuzz/memoryfile.h"

#include <QImage>

#include <algorithm>

namespace pladeno::fuzz {

int fuzzPicture(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    QImage picture;
    try {
        picture = loadPictureFile(file.path());
    } catch (const Error&) {
        return 0;
    }
    FUZZ_CHECK(!picture.isNull());
    // A loaded picture goes on to be shaped: its region is built the way a
    // transparent picture window builds it, on a small copy.
    const QImage canvas = picture.scaled(std::min(picture.width(), 64), std::min(picture.height(), 64))
                              .convertToFormat(QImage::Format_RGB32);
    PixelView view;
    view.pixels = reinterpret_cast<const std::uint32_t*>(canvas.constBits());
    view.width = canvas.width();
    view.height = canvas.height();
    view.stride = canvas.bytesPerLine() / 4;
    const ColorValue corner = pixelToColor(canvas.pixel(0, canvas.height() - 1));
    FUZZ_CHECK(regionFromBitmap(&view, corner, 0, nullptr).has_value());
    return 0;
}

// The walk reads nothing outside the bytes (the sanitizers see to that), and
// finds a video stream only in an AVI file.
int fuzzAviHeader(const std::uint8_t* data, std::size_t size)
{
    const AviFileHeader header = parseAviHeader(std::span(data, size));
    FUZZ_CHECK(!header.video || header.isAvi);
    return 0;
}

int fuzzVideo(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    // As FFmpeg's own decoder fuzzers do: pictures up to 4096 x 4096, since
    // clearing the buffers of a larger one alone takes seconds under the
    // sanitizers.
    static const std::unique_ptr<VideoOpener> opener = makeFfmpegVideoOpener(std::int64_t(4096) * 4096);
    std::unique_ptr<VideoStream> stream;
    try {
        stream = opener->open(file.path());
    } catch (const Error&) {
        return 0;
    }
    StreamInfoRecord info;
    if (!stream->streamInfo(info) || !stream->openDecompressor())
        return 0;
    FUZZ_CHECK(stream->decompressorOpen());

    // Frames as playback asks for them: from the start in order, then the
    // end, then back again, and numbers outside the video.
    const std::int64_t length = info.dwLength;
    const std::int64_t wanted[] = {0, 1, 2, 3, length - 1, length - 2, 2, 1, 0, -1, length, 5};
    for (const std::int64_t index : wanted) {
        if (index < -1 || index > std::int64_t(INT32_MAX))
            continue;
        const QImage* picture = stream->frame(std::int32_t(index));
        if (index < 0 || index >= length)
            FUZZ_CHECK(picture == nullptr);
        if (picture)
            FUZZ_CHECK(!picture->isNull());
    }
    stream->closeDecompressor();
    return 0;
}

} // namespace pladeno::fuzz

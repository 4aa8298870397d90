// The demonstration video over FFmpeg: the header values come from the file's
// own RIFF chunks, frames are decoded on demand (videodecoder.h) and shown in
// one QImage, in place, the way the file's kind of picture source shows them
// (picturekinds.h). Fetches are synchronous; a helper thread decodes the frame
// after the one fetched and, where the kind can, prepares showing it
// (videoprefetch.h), so that a fetch in playback costs the changed pixels
// alone.
#include "video/aviheader.h"
#include "base/errors.h"
#include "video/pictureshower.h"
#include "video/picturekinds.h"
#include "video/video.h"
#include "video/videodecoder.h"
#include "video/videoprefetch.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <system_error>
#include <utility>

namespace pladeno {
namespace {

bool sizeAcceptable(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxVideoSide && height <= kMaxVideoSide;
}

class FfmpegVideoStream : public VideoStream {
public:
    FfmpegVideoStream(FormatPtr format, int streamIndex, const AviFileHeader& header, std::int64_t maxPixels)
        : frames_(makeFrameDecoder(std::move(format), streamIndex)),
          header_(header),
          maxPixels_(maxPixels),
          codedWidth_(frames_->parameters().width),
          codedHeight_(frames_->parameters().height)
    {
    }

    ~FfmpegVideoStream() override { closeDecompressor(); }

    bool streamInfo(StreamInfoRecord& info) override
    {
        const AviStreamHeader& h = header_.video->strh;
        info.dwScale = h.dwScale;
        info.dwRate = h.dwRate;
        info.dwLength = h.dwLength;
        info.rcFrame = Rect{h.rcLeft, h.rcTop, h.rcRight, h.rcBottom};
        if (h.rcRight <= h.rcLeft || h.rcBottom <= h.rcTop) {
            // An empty frame rectangle: the picture format knows the size.
            std::int32_t width = header_.video->formatWidth;
            std::int32_t height = header_.video->formatHeight;
            if (!header_.video->hasFormat || width <= 0 || height <= 0) {
                width = codedWidth_;
                height = codedHeight_;
            }
            if (!sizeAcceptable(width, height))
                return false;
            info.rcFrame = Rect{0, 0, width, height};
        }
        return true;
    }

    bool openDecompressor() override
    {
        closeDecompressor();
        if (!frames_->open(maxPixels_) || !(shower_ = frames_->makeShower())) {
            closeDecompressor();
            return false;
        }
        try {
            prefetch_ = std::make_unique<FramePrefetch>(*frames_, shower_.get());
        } catch (const std::system_error&) {
            prefetch_.reset(); // decode on the caller's thread alone
        }
        FrameSource& source = prefetch_ ? static_cast<FrameSource&>(*prefetch_) : *frames_;
        decoder_ = std::make_unique<VideoDecoder>(source, *frames_, header_);
        return true;
    }

    bool decompressorOpen() const override { return decoder_ != nullptr; }

    const QImage* frame(std::int32_t index) override
    {
        if (!decoder_ || index < 0 || std::uint32_t(index) >= header_.video->strh.dwLength)
            return failed();
        if (index == shown_) {
            changed_ = QRegion();
            return &shower_->picture();
        }
        shown_ = -1;
        DecodedFrame* decoded = decoder_->frameAt(index);
        if (!decoded)
            return failed();
        // Playback asks for the next frame next: decode it meanwhile, and let
        // it be prepared once the picture is settled.
        const bool startFirst = shower_->decodeNextFirst(*decoded);
        const bool startNext = prefetch_ && decoder_->wantsNextFrame();
        if (startNext && startFirst)
            prefetch_->start();
        QRegion changed;
        const bool shown = shower_->show(*decoded, changed);
        if (startNext && !startFirst)
            prefetch_->start();
        if (prefetch_)
            prefetch_->allowPreparing();
        if (!shown)
            return failed();
        shown_ = index;
        if (changedKnown_)
            changed_ = std::move(changed);
        else
            changed_ = QRegion(shower_->picture().rect());
        changedKnown_ = true;
        return &shower_->picture();
    }

    std::optional<QRegion> changedByLastFetch() const override { return changed_; }

    std::optional<std::int32_t> framesHeld() const override { return decoder_ ? decoder_->framesHeld() : std::nullopt; }

    void closeDecompressor() override
    {
        decoder_.reset();
        prefetch_.reset(); // stopped before the codec and the shower go
        shower_.reset();
        frames_->close();
        shown_ = -1;
        changedKnown_ = false;
        changed_.reset();
    }

private:
    // A failed fetch leaves the picture unknown: the next one is new everywhere.
    const QImage* failed()
    {
        changedKnown_ = false;
        changed_.reset();
        return nullptr;
    }

    const std::unique_ptr<FrameDecoder> frames_;
    const AviFileHeader header_;
    const std::int64_t maxPixels_;
    // Read here once: frames_ may be busy on the prefetch thread later.
    const int codedWidth_;
    const int codedHeight_;
    std::unique_ptr<PictureShower> shower_; // while decompression is open
    std::unique_ptr<FramePrefetch> prefetch_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::int32_t shown_ = -1;
    // Whether the picture holds what the last successful fetch gave, and
    // where that differed from the fetch before it.
    bool changedKnown_ = false;
    std::optional<QRegion> changed_;
};

class FfmpegVideoOpener : public VideoOpener {
public:
    explicit FfmpegVideoOpener(std::int64_t maxPixels) : maxPixels_(maxPixels) {}

    std::unique_ptr<VideoStream> open(const std::string& path) override
    {
        const std::optional<AviFileHeader> header = readAviHeader(path);
        if (!header || !header->isAvi)
            throw Error("Failed to open AVI file");
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, path.c_str(), av_find_input_format("avi"), nullptr) < 0)
            throw Error("Failed to open AVI file");
        FormatPtr format(raw);
        if (!header->video)
            throw Error("Failed to open AVI stream");
        int index = -1;
        const unsigned wanted = unsigned(header->video->streamNumber);
        if (wanted < format->nb_streams && format->streams[wanted]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            index = int(wanted);
        for (unsigned i = 0; index < 0 && i < format->nb_streams; ++i)
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                index = int(i);
        if (index < 0)
            throw Error("Failed to open AVI stream");
        return std::make_unique<FfmpegVideoStream>(std::move(format), index, *header, maxPixels_);
    }

private:
    const std::int64_t maxPixels_;
};

} // namespace

std::unique_ptr<VideoOpener> makeFfmpegVideoOpener(std::int64_t maxPixels)
{
    return std::make_unique<FfmpegVideoOpener>(std::min(maxPixels, kMaxVideoPixels));
}

} // namespace pladeno

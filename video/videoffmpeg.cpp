// The demonstration video over FFmpeg: the header values come from the file's
// own RIFF chunks, frames are decoded on demand (videodecoder.h) and converted
// into the bits of one QImage, in place. Fetches are synchronous; a helper
// thread decodes the frame after the one fetched and prepares what its
// conversion changes (videoprefetch.h), so that a fetch in playback costs the
// changed pixels alone. Frames of the block codecs decoded here convert the
// blocks their decoder wrote instead (blockpicture.h), and 16-bit MS Video 1
// packets are written into the picture (msvideo1.h).
#include "video/aviheader.h"
#include "base/errors.h"
#include "video/frameconvert.h"
#include "video/codecs/msvideo1.h"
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

// The most pixels a conversion prepared ahead holds: a full-HD picture, so
// that full-motion video up to that size converts off the player's thread,
// while larger changes of larger pictures convert in place, on it, rather
// than hold a second whole picture.
constexpr std::size_t kMostPixelsPrepared = std::size_t(1920) * 1088;

// Frees a frame's pixels but keeps its format and size, all that the
// converter reads of the frame before for formats compared with the picture.
void keepShapeOnly(AVFrame* f)
{
    const int format = f->format, width = f->width, height = f->height;
    av_frame_unref(f);
    f->format = format;
    f->width = width;
    f->height = height;
}

class FfmpegVideoStream : public VideoStream, public FramePreparer {
public:
    FfmpegVideoStream(FormatPtr format, int streamIndex, const AviFileHeader& header, std::int64_t maxPixels)
        : frames_(std::move(format), streamIndex),
          header_(header),
          maxPixels_(maxPixels),
          codedWidth_(frames_.parameters().width),
          codedHeight_(frames_.parameters().height)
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
        shownFrame_.reset(av_frame_alloc());
        if (!shownFrame_ || !frames_.open(maxPixels_)) {
            closeDecompressor();
            return false;
        }
        try {
            prefetch_ = std::make_unique<FramePrefetch>(frames_, this);
        } catch (const std::system_error&) {
            prefetch_.reset(); // decode on the caller's thread alone
        }
        FrameSource& source = prefetch_ ? static_cast<FrameSource&>(*prefetch_) : frames_;
        decoder_ = std::make_unique<VideoDecoder>(source, frames_, header_);
        return true;
    }

    bool decompressorOpen() const override { return decoder_ != nullptr; }

    const QImage* frame(std::int32_t index) override
    {
        if (!decoder_ || index < 0 || std::uint32_t(index) >= header_.video->strh.dwLength)
            return failed();
        if (index == shown_) {
            changed_ = QRegion();
            return &image_;
        }
        shown_ = -1;
        DecodedFrame* decoded = decoder_->frameAt(index);
        if (!decoded)
            return failed();
        // Playback asks for the next frame next: decode it meanwhile, and
        // prepare its conversion once the picture is settled. A frame
        // converted here lets the next one decode beside its conversion,
        // which holds two decoded pictures for the time: for pictures up to
        // full HD, so that fetching back to back keeps near the decoder's
        // pace; larger ones convert first. A block codec's decoder writes
        // into pictures no one holds, and converting its blocks costs little;
        // MS Video 1 packets are only read there.
        const bool startFirst = decoded->blocks || !decoded->packets.empty()
            || (!quickToShow(*decoded) && decoded->picture
                && std::size_t(decoded->picture->width) * std::size_t(decoded->picture->height)
                    <= kMostPixelsPrepared);
        const bool startNext = prefetch_ && decoder_->wantsNextFrame();
        if (startNext && startFirst)
            prefetch_->start();
        QRegion changed;
        const bool converted = show(*decoded, changed);
        if (startNext && !startFirst)
            prefetch_->start();
        if (prefetch_)
            prefetch_->allowPreparing();
        if (!converted)
            return failed();
        shown_ = index;
        if (changedKnown_)
            changed_ = std::move(changed);
        else
            changed_ = QRegion(image_.rect());
        changedKnown_ = true;
        return &image_;
    }

    std::optional<QRegion> changedByLastFetch() const override { return changed_; }

    void closeDecompressor() override
    {
        decoder_.reset();
        prefetch_.reset(); // stopped before the codec goes
        frames_.close();
        shownFrame_.reset();
        spare_ = PictureChanges();
        image_ = QImage();
        shown_ = -1;
        imagePts_ = kNoTimestamp;
        imageBlocks_.reset();
        changedKnown_ = false;
        changed_.reset();
    }

private:
    // Whether `decoded` is the picture shown already, or comes with its
    // changes prepared for it.
    bool quickToShow(const DecodedFrame& decoded) const
    {
        return imagePts_ == decoded.pts
            || (decoded.changes && imagePts_ != kNoTimestamp && decoded.changesBase == imagePts_);
    }

    // Makes image_ the picture of `decoded`: from its MS Video 1 packets; from
    // the blocks its decoder wrote, when image_ holds the picture before;
    // with the prepared changes when they were made for the picture it holds;
    // else converted.
    // `changed` receives where it changed. False when it cannot be converted.
    bool show(DecodedFrame& decoded, QRegion& changed)
    {
        if (imagePts_ == decoded.pts) {
            decoded.packets.clear(); // the picture has them already
            return true;
        }
        const std::int64_t base = imagePts_;
        const bool prepared = quickToShow(decoded);
        imagePts_ = kNoTimestamp;
        bool converted = true;
        if (!decoded.packets.empty()) {
            // The picture is the codec's own: black before the first packet.
            const AVFrame& shape = *decoded.picture;
            if (image_.width() != shape.width || image_.height() != shape.height) {
                image_ = QImage(shape.width, shape.height, QImage::Format_RGB32);
                if (image_.isNull())
                    return false;
                image_.fill(0xFF000000u);
                changed = QRegion(image_.rect());
            }
            for (const PacketPtr& packet : decoded.packets) {
                RowSpans spans;
                applyMsvideo1Packet(packet->data, std::size_t(packet->size), image_, spans);
                changed += spans.region();
            }
            decoded.packets.clear();
        } else if (decoded.blocks) {
            const BlockPicture& blocks = *decoded.blocks;
            const bool follows = base != kNoTimestamp && imageBlocks_ && *imageBlocks_ + 1 == blocks.number
                && !blocks.whole && image_.width() == blocks.width && image_.height() == blocks.height;
            if (follows && convertRectsInto(*decoded.picture, blocks.changed.rects(), image_))
                changed = blocks.changed.region();
            else
                converted = converter_.convert(*decoded.picture, nullptr, image_, &changed);
            imageBlocks_ = blocks.number;
        } else if (prepared) {
            // A picture changed everywhere (full motion) is taken as it is,
            // not copied; the window then draws it whole.
            if (!decoded.changes->takeWholeInto(image_))
                decoded.changes->applyTo(image_);
            changed = decoded.changes->region();
            spare_ = std::move(*decoded.changes);
        } else {
            converted = converter_.convert(*decoded.picture, base != kNoTimestamp ? shownFrame_.get() : nullptr, image_,
                                           &changed);
        }
        decoded.changes.reset();
        // Keep the source of the picture for the next comparison, or only its
        // shape where the picture itself is compared or nothing is.
        std::swap(decoded.picture, shownFrame_);
        av_frame_unref(decoded.picture.get());
        if (FrameConverter::comparesPicture(shownFrame_->format) || decoded.blocks || !shownFrame_->data[0])
            keepShapeOnly(shownFrame_.get());
        decoded.blocks.reset(); // its memory is the decoder's again
        if (!converted) {
            av_frame_unref(shownFrame_.get());
            return false;
        }
        imagePts_ = decoded.pts;
        return true;
    }

    // On the prefetch thread. A block codec's frame will most likely be
    // shown from the blocks it changed, at less cost than a preparation,
    // and MS Video 1 packets are written into the picture itself.
    bool canPrepare(const DecodedFrame& frame) const override
    {
        return !frame.atEnd() && frame.picture && !frame.blocks && frame.packets.empty();
    }

    // On the prefetch thread, while this thread leaves the picture alone.
    void prepare(DecodedFrame& frame, const std::atomic<bool>& wanted) override
    {
        if (imagePts_ == kNoTimestamp)
            return;
        PictureChanges changes = std::move(spare_);
        if (converter_.prepare(*frame.picture, shownFrame_.get(), image_, changes, kMostPixelsPrepared, &wanted)) {
            frame.changes = std::move(changes);
            frame.changesBase = imagePts_;
        } else {
            spare_ = std::move(changes);
        }
    }

    // A failed fetch leaves the picture unknown: the next one is new everywhere.
    const QImage* failed()
    {
        changedKnown_ = false;
        changed_.reset();
        return nullptr;
    }

    FrameDecoder frames_;
    const AviFileHeader header_;
    const std::int64_t maxPixels_;
    // Read here once: frames_ may be busy on the prefetch thread later.
    const int codedWidth_;
    const int codedHeight_;
    std::unique_ptr<FramePrefetch> prefetch_;
    std::unique_ptr<VideoDecoder> decoder_;
    FramePtr shownFrame_; // the decoded frame image_ shows
    FrameConverter converter_;
    PictureChanges spare_; // memory for the next prepared conversion
    QImage image_;
    std::int64_t imagePts_ = kNoTimestamp; // the frame image_ holds
    std::optional<std::uint64_t> imageBlocks_; // the number of the ZMBV picture it shows
    std::int32_t shown_ = -1;
    // Whether image_ holds what the last successful fetch gave, and where
    // that differed from the fetch before it.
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

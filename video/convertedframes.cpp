// Frames decoded by FFmpeg's decoders and converted into the picture
// (frameconvert.h). The frame decoded ahead on the prefetch thread has its
// conversion prepared there as a list of changes, so that showing it in
// playback costs the changed pixels alone.
#include "video/picturekinds.h"

#include "video/frameconvert.h"
#include "video/pictureshower.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace pladeno {
namespace {

// The least that in-stream size changes may reach, whatever the file declares.
constexpr std::int64_t kLeastPixelCap = 1920 * 1080;

// The most pixels a conversion prepared ahead holds: a full-HD picture, so
// that full-motion video up to that size converts off the player's thread,
// while larger changes of larger pictures convert in place, on it, rather
// than hold a second whole picture.
constexpr std::size_t kMostPixelsPrepared = std::size_t(1920) * 1088;

struct CodecContextFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;

// Timestamps of AVI video count frames, drop frames included.
std::int64_t frameTimestampOf(const AVFrame& f)
{
    return f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
}

// After a seek the decoder has lost the palette that came with the first
// packet; the AVI's picture format holds it at the end of its extradata.
std::vector<std::uint8_t> paletteOf(const AVCodecParameters& par)
{
    const int bits = par.bits_per_coded_sample;
    if (bits <= 0 || bits > 8 || !par.extradata || par.extradata_size < 4)
        return {};
    const int size = std::min(4 << bits, par.extradata_size) & ~3;
    const std::uint8_t* src = par.extradata + par.extradata_size - size;
    std::vector<std::uint8_t> palette(AVPALETTE_SIZE, 0);
    for (int i = 0; i < size / 4; ++i) {
        const std::uint32_t bgr = std::uint32_t(src[4 * i]) | std::uint32_t(src[4 * i + 1]) << 8
            | std::uint32_t(src[4 * i + 2]) << 16 | 0xFF000000u;
        std::memcpy(palette.data() + 4 * i, &bgr, 4);
    }
    return palette;
}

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

struct ConvertedPicture : FramePicture {
    explicit ConvertedPicture(FramePtr decoded) : frame(std::move(decoded)) {}

    FramePtr frame;
    // Made by the prefetch thread: what converting `frame` changes in the
    // picture that shows frame `changesBase`.
    std::optional<PictureChanges> changes;
    std::int64_t changesBase = kNoTimestamp;
};

class ConvertedPictureShower : public PictureShower {
public:
    explicit ConvertedPictureShower(FramePtr shownFrame) : shownFrame_(std::move(shownFrame)) {}

    bool canPrepare(const DecodedFrame& frame) const override { return frame.picture != nullptr; }

    // While the player's thread leaves the picture alone.
    void prepare(DecodedFrame& frame, const std::atomic<bool>& wanted) override
    {
        if (shownPts() == kNoTimestamp)
            return;
        ConvertedPicture& picture = pictureOfKind<ConvertedPicture>(*frame.picture);
        PictureChanges changes = std::move(spare_);
        if (converter_.prepare(*picture.frame, shownFrame_.get(), picture_, changes, kMostPixelsPrepared, &wanted)) {
            picture.changes = std::move(changes);
            picture.changesBase = shownPts();
            // The changes are all that showing the frame needs: the picture
            // cannot change before it is shown (a seek drops it), and the
            // next frame is compared with the picture. Its pixels go back to
            // the decoder now rather than a frame later.
            if (FrameConverter::comparesPicture(picture.frame->format))
                keepShapeOnly(picture.frame.get());
        } else {
            spare_ = std::move(changes);
        }
    }

protected:
    // A frame converted here lets the next one decode beside its conversion,
    // which holds two decoded pictures for the time: for pictures up to full
    // HD, so that fetching back to back keeps near the decoder's pace; larger
    // ones convert first, as do frames whose changes are prepared.
    bool decodeNextBeside(const FramePicture& picture) const override
    {
        const ConvertedPicture& converted = pictureOfKind<ConvertedPicture>(picture);
        return !prepared(converted, shownPts())
            && std::size_t(converted.frame->width) * std::size_t(converted.frame->height) <= kMostPixelsPrepared;
    }

    // With the changes prepared for the picture it shows, else converted.
    bool draw(FramePicture& picture, std::int64_t base, QRegion& changed) override
    {
        ConvertedPicture& converted = pictureOfKind<ConvertedPicture>(picture);
        bool done = true;
        if (prepared(converted, base)) {
            // A picture changed everywhere (full motion) is taken as it is,
            // not copied; the window then draws it whole.
            if (!converted.changes->takeWholeInto(picture_))
                converted.changes->applyTo(picture_);
            changed = converted.changes->region();
            spare_ = std::move(*converted.changes);
        } else {
            done = converter_.convert(*converted.frame, base != kNoTimestamp ? shownFrame_.get() : nullptr, picture_,
                                      &changed);
        }
        converted.changes.reset();
        // Keep the source of the picture for the next comparison, or only its
        // shape where the picture itself is compared or nothing is.
        std::swap(converted.frame, shownFrame_);
        av_frame_unref(converted.frame.get());
        if (FrameConverter::comparesPicture(shownFrame_->format) || !shownFrame_->data[0])
            keepShapeOnly(shownFrame_.get());
        if (!done)
            av_frame_unref(shownFrame_.get());
        return done;
    }

private:
    static bool prepared(const ConvertedPicture& picture, std::int64_t base)
    {
        return picture.changes && base != kNoTimestamp && picture.changesBase == base;
    }

    FramePtr shownFrame_; // the decoded frame the picture shows
    FrameConverter converter_;
    PictureChanges spare_; // memory for the next prepared conversion
};

// FFmpeg's decoder of the codec, fed the stream's packets, giving its palette
// back after every seek.
class ConvertedFrameDecoder : public FrameDecoder {
public:
    ConvertedFrameDecoder(FormatPtr format, int streamIndex)
        : FrameDecoder(std::move(format), streamIndex), palette_(paletteOf(parameters()))
    {
    }

    std::unique_ptr<PictureShower> makeShower() const override
    {
        FramePtr shownFrame(av_frame_alloc());
        if (!shownFrame)
            return nullptr;
        return std::make_unique<ConvertedPictureShower>(std::move(shownFrame));
    }

protected:
    bool openDecoding(std::int64_t maxPixels) override
    {
        const AVCodecParameters& par = parameters();
        CodecContextPtr context(avcodec_alloc_context3(avcodec_find_decoder(par.codec_id)));
        if (!context || avcodec_parameters_to_context(context.get(), &par) < 0)
            return false;
        context->pkt_timebase = stream().time_base;
        // A stream may change its picture size in its own headers. Far beyond
        // the size the file declares, that is damage, not a recording: it must
        // not make the decoder allocate hundreds of megabytes a frame. Decoders
        // check their padded buffers against the limit too (a small picture's
        // padding can be many times the picture), hence the floor.
        const std::int64_t declared = std::int64_t(par.width) * par.height;
        const std::int64_t most = std::max(maxPixels, kLeastPixelCap);
        const std::int64_t limit = declared > 0 ? std::clamp(4 * declared, kLeastPixelCap, most) : most;
        context->max_pixels = limit + limit / 16;
        // Slices only: frame threading keeps a decoder context and frames in
        // flight for every core and one more (about 30 MB more at 2560x1440 on
        // two cores, growing with the cores), while the prefetch thread already
        // decodes the next frame beside the conversion, and one core decodes a
        // full-motion 1080p frame in a fraction of a 60 fps period.
        context->thread_count = 0;
        context->thread_type = FF_THREAD_SLICE;
        if (avcodec_open2(context.get(), context->codec, nullptr) < 0)
            return false;
        codec_ = std::move(context);
        return true;
    }

    void closeDecoding() override { codec_.reset(); }

    void restart() override
    {
        if (codec_)
            avcodec_flush_buffers(codec_.get());
        lastSentPts_ = kNoTimestamp;
        drained_ = sentFlush_ = false;
        attachPalette_ = everRead();
    }

    // The first frame tells whether the decoder shifts timestamps.
    FrameTiming timingFrom(const DecodedFrame& first) const override
    {
        FrameTiming timing;
        timing.reorders = codec_->has_b_frames > 0;
        if (!first.atEnd() && firstPts() != kNoTimestamp && first.pts > firstPts() && timing.reorders)
            timing.shift = first.pts - firstPts();
        return timing;
    }

    void decodeInto(DecodedFrame& out) override
    {
        FramePtr frame(av_frame_alloc());
        if (!frame)
            return;
        while (!drained_) {
            const int got = avcodec_receive_frame(codec_.get(), frame.get());
            if (got == 0) {
                std::int64_t ts = frameTimestampOf(*frame);
                if (ts == AV_NOPTS_VALUE)
                    ts = lastPts() + 1;
                frameDecoded(out, std::make_unique<ConvertedPicture>(std::move(frame)), ts);
                return;
            }
            if (got == AVERROR_EOF || sentFlush_) {
                drained_ = true;
            } else {
                if (got != AVERROR(EAGAIN))
                    noteFailure(lastSentPts_ != kNoTimestamp ? lastSentPts_ : lastPts() + 1);
                sendNextPacket();
            }
        }
        streamEnded(out);
    }

private:
    // Reads the stream's next packet into the codec; at the end of the file
    // (or where it stops making sense), tells the codec to give out what it
    // holds.
    void sendNextPacket()
    {
        for (;;) {
            if (!readPacket(EmptyPackets::Kept)) {
                sentFlush_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                return;
            }
            AVPacket* packet = this->packet();
            const std::int64_t ts = timestampOf(*packet);
            if (attachPalette_ && !palette_.empty()) {
                attachPalette_ = false;
                if (!av_packet_get_side_data(packet, AV_PKT_DATA_PALETTE, nullptr)) {
                    std::uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
                    if (side)
                        std::memcpy(side, palette_.data(), AVPALETTE_SIZE);
                }
            }
            const int sent = avcodec_send_packet(codec_.get(), packet);
            av_packet_unref(packet);
            const std::int64_t shift = timing().shift;
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                // The frame of this packet will not come out.
                if (ts != AV_NOPTS_VALUE)
                    noteFailure(ts + shift);
                continue;
            }
            lastSentPts_ = ts != AV_NOPTS_VALUE ? ts + shift : kNoTimestamp;
            return;
        }
    }

    const std::vector<std::uint8_t> palette_; // empty unless the video is palettised
    CodecContextPtr codec_;
    bool attachPalette_ = false; // to the first packet after a seek
    bool sentFlush_ = false;
    bool drained_ = false;
    std::int64_t lastSentPts_ = kNoTimestamp; // of the packet the codec got last
};

} // namespace

std::unique_ptr<FrameDecoder> makeConvertedFrames(FormatPtr format, int streamIndex)
{
    return std::make_unique<ConvertedFrameDecoder>(std::move(format), streamIndex);
}

} // namespace pladeno

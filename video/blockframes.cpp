// Frames of the codecs decoded here into block pictures (blockpicture.h):
// a frame that follows the one the picture shows converts only the blocks
// its decoder wrote.
#include "video/picturekinds.h"

#include "video/frameconvert.h"
#include "video/pictureshower.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include <optional>
#include <utility>

namespace pladeno {
namespace {

// The decoder's picture, held until it is shown: the decoder writes only
// into pictures no one holds.
struct HeldBlockPicture : FramePicture {
    explicit HeldBlockPicture(std::shared_ptr<const BlockPicture> picture) : blocks(std::move(picture)) {}

    std::shared_ptr<const BlockPicture> blocks;
};

class BlockPictureShower : public PictureShower {
public:
    explicit BlockPictureShower(FramePtr view) : view_(std::move(view)) {}

    // Shown from the blocks it changed, it costs less than a preparation.
    bool canPrepare(const DecodedFrame&) const override { return false; }
    void prepare(DecodedFrame&, const std::atomic<bool>&) override {}

protected:
    // The decoder writes into pictures no one holds, and converting the
    // blocks costs little.
    bool decodeNextBeside(const FramePicture&) const override { return true; }

    bool draw(FramePicture& picture, std::int64_t base, QRegion& changed) override
    {
        std::shared_ptr<const BlockPicture>& held = pictureOfKind<HeldBlockPicture>(picture).blocks;
        if (!held)
            return false;
        const BlockPicture& blocks = *held;
        av_frame_unref(view_.get());
        viewAsFrame(blocks, *view_);
        const bool follows = base != kNoTimestamp && shownNumber_ && *shownNumber_ + 1 == blocks.number
            && !blocks.whole && picture_.width() == blocks.width && picture_.height() == blocks.height;
        bool done = true;
        if (follows && convertRectsInto(*view_, blocks.changed.rects(), picture_))
            changed = blocks.changed.region();
        else
            done = converter_.convert(*view_, nullptr, picture_, &changed);
        shownNumber_ = blocks.number;
        av_frame_unref(view_.get());
        held.reset(); // its memory is the decoder's again
        return done;
    }

private:
    FramePtr view_; // the picture being shown, as a frame for the converter
    FrameConverter converter_;
    std::optional<std::uint64_t> shownNumber_; // of the block picture last shown
};

// The decoder keeps its picture over a seek, as FFmpeg's decoders of these
// codecs do: seeks land on keyframes.
class BlockFrameDecoder : public PacketFrameDecoder {
public:
    BlockFrameDecoder(FormatPtr format, int streamIndex, BlockDecoderMaker makeDecoder)
        : PacketFrameDecoder(std::move(format), streamIndex), makeDecoder_(makeDecoder)
    {
    }

    std::unique_ptr<PictureShower> makeShower() const override
    {
        FramePtr view(av_frame_alloc());
        if (!view)
            return nullptr;
        return std::make_unique<BlockPictureShower>(std::move(view));
    }

protected:
    bool openDecoding(std::int64_t) override
    {
        decoder_ = makeDecoder_(parameters().width, parameters().height);
        if (decoder_ && decoder_->ready())
            return true;
        decoder_.reset();
        return false;
    }

    void closeDecoding() override { decoder_.reset(); }

    std::unique_ptr<FramePicture> pictureOf(AVPacket& packet) override
    {
        std::shared_ptr<const BlockPicture> picture = decoder_->decode(packet.data, std::size_t(packet.size));
        if (!picture)
            return nullptr;
        return std::make_unique<HeldBlockPicture>(std::move(picture));
    }

private:
    const BlockDecoderMaker makeDecoder_;
    std::unique_ptr<BlockDecoder> decoder_;
};

} // namespace

std::unique_ptr<FrameDecoder> makeBlockFrames(FormatPtr format, int streamIndex, BlockDecoderMaker makeDecoder)
{
    return std::make_unique<BlockFrameDecoder>(std::move(format), streamIndex, makeDecoder);
}

} // namespace pladeno

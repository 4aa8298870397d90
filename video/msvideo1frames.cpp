// 16-bit MS Video 1 shown by writing each frame's packets into the picture
// (msvideo1.h): a frame costs the blocks its packet codes, and the picture
// is the codec's own, black before the first packet.
#include "video/picturekinds.h"

#include "video/codecs/msvideo1.h"
#include "video/pictureshower.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <iterator>
#include <utility>
#include <vector>

namespace pladeno {
namespace {

// The packets that make a frame's picture out of the one before: its own,
// after those of frames passed over since the last frame shown.
struct PacketsPicture : FramePicture {
    std::vector<PacketPtr> packets;

    void followPassed(FramePicture& passed) override
    {
        std::vector<PacketPtr>& earlier = pictureOfKind<PacketsPicture>(passed).packets;
        packets.insert(packets.begin(), std::make_move_iterator(earlier.begin()),
                       std::make_move_iterator(earlier.end()));
        earlier.clear();
    }
};

class Msvideo1Shower : public PictureShower {
public:
    Msvideo1Shower(int width, int height) : width_(width), height_(height) {}

    // The packets are written into the picture itself, which only the
    // player's thread may do.
    bool canPrepare(const DecodedFrame&) const override { return false; }
    void prepare(DecodedFrame&, const std::atomic<bool>&) override {}

protected:
    // The packets are only read there.
    bool decodeNextBeside(const FramePicture&) const override { return true; }

    // Applied in order to the picture as it is, the packets make the frame's
    // picture: seeks land on keyframes, which code every block.
    bool draw(FramePicture& picture, std::int64_t, QRegion& changed) override
    {
        std::vector<PacketPtr>& packets = pictureOfKind<PacketsPicture>(picture).packets;
        if (packets.empty())
            return false;
        if (picture_.width() != width_ || picture_.height() != height_) {
            picture_ = QImage(width_, height_, QImage::Format_RGB32);
            if (picture_.isNull())
                return false;
            picture_.fill(0xFF000000u);
            changed = QRegion(picture_.rect());
        }
        for (const PacketPtr& packet : packets) {
            RowSpans spans;
            applyMsvideo1Packet(packet->data, std::size_t(packet->size), picture_, spans);
            changed += spans.region();
        }
        packets.clear();
        return true;
    }

private:
    const int width_;
    const int height_;
};

class Msvideo1FrameDecoder : public PacketFrameDecoder {
public:
    Msvideo1FrameDecoder(FormatPtr format, int streamIndex)
        : PacketFrameDecoder(std::move(format), streamIndex), width_(parameters().width), height_(parameters().height)
    {
    }

    std::unique_ptr<PictureShower> makeShower() const override
    {
        return std::make_unique<Msvideo1Shower>(width_, height_);
    }

protected:
    bool openDecoding(std::int64_t) override { return true; }
    void closeDecoding() override {}

    // The packets FFmpeg's decoder takes, taken as they are.
    std::unique_ptr<FramePicture> pictureOf(AVPacket& packet) override
    {
        if (!msvideo1TakesPacket(std::size_t(packet.size), width_, height_))
            return nullptr;
        PacketPtr taken(av_packet_alloc());
        if (!taken)
            return nullptr;
        av_packet_move_ref(taken.get(), &packet);
        auto picture = std::make_unique<PacketsPicture>();
        picture->packets.push_back(std::move(taken));
        return picture;
    }

private:
    const int width_;
    const int height_;
};

} // namespace

std::unique_ptr<FrameDecoder> makeMsvideo1Frames(FormatPtr format, int streamIndex)
{
    return std::make_unique<Msvideo1FrameDecoder>(std::move(format), streamIndex);
}

} // namespace pladeno

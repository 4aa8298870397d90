// The ZMBV encoder against both decoders: every packet, decoded by FFmpeg's
// ZMBV decoder and by ours, gives back the picture encoded, byte for byte
// (the unused fourth byte included), for pictures that change in blocks, at
// their edges, wholly or not at all, across keyframes, and for seeded random
// pictures and changes; unchanged blocks cost nothing. The picture before is
// the encoder's own copy or the caller's kept picture, or each in turn.
#include "video/codecs/zmbvencoder.h"

#include "video/codecs/zmbv.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace pladeno {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture as the recorder hands it over: rows `stride` bytes apart.
struct Picture {
    int width = 0;
    int height = 0;
    int stride = 0;
    Bytes bytes;

    Picture(int w, int h, int padding = 0) : width(w), height(h), stride(w * 4 + padding), bytes(std::size_t(stride) * h) {}
    std::uint8_t* pixel(int x, int y) { return bytes.data() + std::size_t(y) * stride + std::size_t(x) * 4; }
    // The rows without their padding.
    Bytes rows() const
    {
        Bytes out;
        for (int y = 0; y < height; ++y)
            out.insert(out.end(), bytes.begin() + std::ptrdiff_t(y) * stride,
                       bytes.begin() + std::ptrdiff_t(y) * stride + width * 4);
        return out;
    }
};

class FfmpegZmbv {
public:
    FfmpegZmbv(int width, int height)
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ZMBV);
        context_ = avcodec_alloc_context3(codec);
        context_->width = width;
        context_->height = height;
        EXPECT_EQ(avcodec_open2(context_, codec, nullptr), 0);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    ~FfmpegZmbv()
    {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }
    // The decoded rows, or nothing when FFmpeg refused the packet.
    Bytes decode(const std::uint8_t* data, std::size_t size)
    {
        EXPECT_EQ(av_new_packet(packet_, int(size)), 0);
        std::memcpy(packet_->data, data, size);
        Bytes out;
        if (avcodec_send_packet(context_, packet_) == 0 && avcodec_receive_frame(context_, frame_) == 0) {
            EXPECT_EQ(frame_->format, AV_PIX_FMT_BGR0);
            for (int y = 0; y < frame_->height; ++y) {
                const std::uint8_t* row = frame_->data[0] + std::ptrdiff_t(y) * frame_->linesize[0];
                out.insert(out.end(), row, row + frame_->width * 4);
            }
        }
        av_packet_unref(packet_);
        av_frame_unref(frame_);
        return out;
    }

private:
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
};

struct Encoded {
    std::vector<std::size_t> sizes;
    std::vector<bool> keyframes;
};

// Who keeps each picture once encoded: the encoder (a copy), the caller, or
// each in turn.
enum class Keeping { Copied, KeptByCaller, InTurn };

const char* nameOf(Keeping k)
{
    return k == Keeping::Copied ? "copied" : k == Keeping::KeptByCaller ? "kept by the caller" : "in turn";
}

// Encodes the pictures in order and checks every packet with both decoders.
// A picture the encoder copies is handed over in a buffer that is scribbled
// over once encode() returns, as a grabber reusing it would.
Encoded expectRoundTrip(const std::vector<Picture>& pictures, int keyInterval, Keeping keeping = Keeping::Copied)
{
    Encoded encoded;
    if (pictures.empty())
        return encoded;
    const int w = pictures.front().width, h = pictures.front().height;
    ZmbvEncoder encoder(w, h, keyInterval);
    FfmpegZmbv ffmpeg(w, h);
    ZmbvDecoder ours(w, h);
    EXPECT_TRUE(ours.ready());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const Picture& picture = pictures[i];
        const bool kept = keeping == Keeping::KeptByCaller || (keeping == Keeping::InTurn && i % 3 != 1);
        if (kept) {
            EXPECT_TRUE(encoder.encode(picture.bytes.data(), picture.stride, ZmbvEncoder::Previous::KeptByCaller));
        } else {
            Bytes lent = picture.bytes;
            EXPECT_TRUE(encoder.encode(lent.data(), picture.stride, ZmbvEncoder::Previous::Copied));
            std::fill(lent.begin(), lent.end(), std::uint8_t(0xA5));
        }
        encoded.sizes.push_back(encoder.packetSize());
        encoded.keyframes.push_back(encoder.keyframe());
        EXPECT_EQ(encoder.keyframe(), (encoder.packet()[0] & 1) != 0);
        const Bytes want = picture.rows();
        const Bytes byFfmpeg = ffmpeg.decode(encoder.packet(), encoder.packetSize());
        EXPECT_TRUE(byFfmpeg == want) << "FFmpeg's decoder differs";
        const auto byUs = ours.decode(encoder.packet(), encoder.packetSize());
        EXPECT_TRUE(byUs && byUs->pixels == want) << "our decoder differs";
        if (::testing::Test::HasFailure())
            break;
    }
    return encoded;
}

// A picture whose every byte tells its place and the frame.
Picture patterned(int w, int h, int frame, int padding = 0)
{
    Picture p(w, h, padding);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                p.pixel(x, y)[c] = std::uint8_t(x * 7 + y * 13 + c * 61 + frame * 29);
    return p;
}

void fill(Picture& p, int left, int top, int w, int h, std::uint32_t value)
{
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x)
            std::memcpy(p.pixel(x, y), &value, 4);
}

struct SequenceCase {
    const char* name;
    int width;
    int height;
    int padding;      // stride bytes beyond the row
    int keyInterval;
    // Frame n made from frame n - 1 (frame 0 is patterned()).
    void (*change)(Picture& p, int n);
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncoderSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(EncoderSequence, BothDecodersGiveBackEveryPicture)
{
    const SequenceCase& c = GetParam();
    std::vector<Picture> pictures{patterned(c.width, c.height, 0, c.padding)};
    for (int n = 1; n < 24; ++n) {
        pictures.push_back(pictures.back());
        c.change(pictures.back(), n);
    }
    for (const Keeping keeping : {Keeping::Copied, Keeping::KeptByCaller, Keeping::InTurn}) {
        SCOPED_TRACE(nameOf(keeping));
        const Encoded encoded = expectRoundTrip(pictures, c.keyInterval, keeping);
        for (std::size_t i = 0; i < encoded.keyframes.size(); ++i)
            EXPECT_EQ(encoded.keyframes[i], i % std::size_t(c.keyInterval) == 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncoderSequence,
    ::testing::Values(
        SequenceCase{"SomeBlocks", 64, 48, 0, 300,
                     [](Picture& p, int n) { fill(p, (n * 16) % 48, 16, 16, 16, 0x00FF0000u + std::uint32_t(n)); }},
        // A square that straddles four blocks and moves by odd amounts.
        SequenceCase{"StraddlingBlocks", 80, 64, 0, 300,
                     [](Picture& p, int n) { fill(p, 3 * n % 60, 5 * n % 44, 9, 17, 0x01020304u * std::uint32_t(n)); }},
        // Partial blocks at the right and bottom edges, and one byte at a time.
        SequenceCase{"EdgesOfAnOddSize", 37, 21, 0, 300,
                     [](Picture& p, int n) {
                         p.pixel(36, 20)[n % 4] ^= 0x80;
                         p.pixel(36 - n % 5, 0)[1] += 1;
                         p.pixel(0, 20 - n % 5)[3] += 1;  // the unused byte too
                     }},
        SequenceCase{"SmallerThanABlock", 5, 3, 0, 300, [](Picture& p, int n) { p.pixel(n % 5, n % 3)[0] += 9; }},
        SequenceCase{"EveryPixel", 35, 19, 0, 300, [](Picture& p, int n) { p = patterned(35, 19, n); }},
        SequenceCase{"Nothing", 48, 33, 0, 300, [](Picture&, int) {}},
        SequenceCase{"PaddedRows", 40, 20, 12, 300,
                     [](Picture& p, int n) {
                         fill(p, n % 40, 0, 1, 20, 0xDEADBEEFu);
                         // Padding is not picture: its changes go unseen.
                         p.bytes[std::size_t(p.stride) - 1] = std::uint8_t(n);
                     }},
        SequenceCase{"KeyframesInBetween", 50, 40, 0, 5,
                     [](Picture& p, int n) { fill(p, n, n, 10, 10, 0x00ABCDEFu ^ std::uint32_t(n)); }},
        SequenceCase{"EveryFrameAKeyframe", 20, 20, 0, 1, [](Picture& p, int n) { fill(p, 0, 0, n % 20 + 1, 1, 7); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZmbvEncoder, UnchangedBlocksCostNothing)
{
    // 1920x1080: 8 MB of pixels; a picture that stands still or changes in one
    // block packs into the block table and that block.
    std::vector<Picture> pictures{patterned(1920, 1080, 0)};
    pictures.push_back(pictures.back());
    pictures.push_back(pictures.back());
    fill(pictures.back(), 700, 500, 3, 3, 0x00FFFFFFu);
    const Encoded encoded = expectRoundTrip(pictures, 300);
    ASSERT_EQ(encoded.sizes.size(), 3u);
    EXPECT_LT(encoded.sizes[1], 200u);
    EXPECT_LT(encoded.sizes[2], 400u);
}

// Seeded random pictures and changes: sizes, key intervals, rectangles of
// noise or of one colour, whole new pictures and none at all.
TEST(ZmbvEncoder, SeededRandomRoundTrips)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto upTo = [&](int n) { return int(random() % std::uint32_t(n)) + 1; };
        const int w = upTo(seed % 4 == 0 ? 150 : 50), h = upTo(seed % 4 == 1 ? 120 : 50);
        const int keyInterval = upTo(12);
        Picture current(w, h, random() % 2 ? 0 : 4 * upTo(3));
        for (std::uint8_t& b : current.bytes)
            b = std::uint8_t(random());
        std::vector<Picture> pictures{current};
        for (int n = 1; n < 60; ++n) {
            switch (random() % 8) {
            case 0: // a new picture
                for (std::uint8_t& b : current.bytes)
                    b = std::uint8_t(random());
                break;
            case 1: // still
                break;
            default:
                for (int r = upTo(4); r > 0; --r) {
                    const int left = upTo(w) - 1, top = upTo(h) - 1;
                    const int rw = upTo(w - left), rh = upTo(h - top);
                    const bool noise = random() % 2;
                    const std::uint32_t colour = random();
                    for (int y = top; y < top + rh; ++y)
                        for (int x = left; x < left + rw; ++x) {
                            const std::uint32_t v = noise ? std::uint32_t(random()) : colour;
                            std::memcpy(current.pixel(x, y), &v, 4);
                        }
                }
            }
            pictures.push_back(current);
        }
        expectRoundTrip(pictures, keyInterval, Keeping(seed % 3));
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
} // namespace pladeno

// ZMBV decoded here gives, packet for packet, FFmpeg's pictures and refusals:
// for moved, XORed and clipped blocks, palette changes, every pixel format,
// damaged packets and the frames of FFmpeg's own encoder; pictures held stay
// as they are while decoding goes on; and the blocks said to change hold
// every pixel that changed.
#include "video/codecs/zmbv.h"

#include "tests/video/avifixture.h"
#include "tests/video/codecs/blockdecoding.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <QRegion>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {
namespace {

using testing::Bytes;
using testing::operator+;

// Decodes the packets twice, letting go of each picture at once (the
// decoder then copies only changed blocks) and holding every one (it copies
// whole pictures), and checks each picture, converted, and each refusal
// against FFmpeg's; that pictures held stay as they were; and that the
// blocks said to change hold every pixel that changed.
void expectSameAsFfmpeg(const std::vector<Bytes>& packets, int width, int height)
{
    const std::vector<std::optional<QImage>> expected =
        testing::decodedByFfmpeg(AV_CODEC_ID_ZMBV, 0, packets, width, height);
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "holding every picture" : "letting go of each picture");
        ZmbvDecoder decoder(width, height);
        ASSERT_TRUE(decoder.ready());
        std::vector<std::shared_ptr<const BlockPicture>> held;
        std::vector<QImage> heldImages;
        std::optional<QImage> before;
        std::uint64_t beforeNumber = 0;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            SCOPED_TRACE("packet " + std::to_string(i));
            std::shared_ptr<const BlockPicture> picture = decoder.decode(packets[i].data(), packets[i].size());
            ASSERT_EQ(picture != nullptr, expected[i].has_value());
            if (!picture)
                continue;
            const QImage image = testing::converted(*picture);
            ASSERT_EQ(image, *expected[i]);
            if (before && beforeNumber + 1 == picture->number && !picture->whole) {
                const QRegion region = picture->changed.region();
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        if (image.pixel(x, y) != before->pixel(x, y)) {
                            ASSERT_TRUE(region.contains(QPoint(x, y))) << x << "," << y;
                        }
            }
            before = image;
            beforeNumber = picture->number;
            if (hold) {
                held.push_back(picture);
                heldImages.push_back(image);
            }
        }
        for (std::size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(testing::converted(*held[i]), heldImages[i]) << "held picture " << i << " changed";
    }
}

constexpr std::uint8_t kPal8 = 4, kRgb555 = 5, kRgb565 = 6, kBgr0 = 8;

// Stored (uncompressed) packets, written by hand.
Bytes keyframe(std::uint8_t format, std::uint8_t blockWidth, std::uint8_t blockHeight, const Bytes& data,
               std::uint8_t major = 0, std::uint8_t minor = 1, std::uint8_t compression = 0)
{
    return Bytes{1, major, minor, compression, format, blockWidth, blockHeight} + data;
}

// A pattern of `count` bytes that changes from byte to byte and with `seed`.
Bytes pattern(std::size_t count, unsigned seed)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = std::uint8_t(seed * 37 + i * 11 + (i >> 3) * 5);
    return bytes;
}

// A block table entry: the move, and whether XOR data follows.
Bytes block(int dx, int dy, bool xored = false)
{
    return Bytes{std::uint8_t((dx * 2) | int(xored)), std::uint8_t(dy * 2)};
}

// The block table padded to four bytes, then the XOR data.
Bytes inter(std::uint8_t flags, const Bytes& blocks, const Bytes& xorData, const Bytes& paletteXor = {})
{
    Bytes table = blocks;
    table.resize((table.size() + 3) & ~std::size_t(3), 0);
    return Bytes{flags} + paletteXor + table + xorData;
}

TEST(Zmbv, PacketsWrittenByHandDecodeAsFfmpegDecodesThem)
{
    av_log_set_level(AV_LOG_FATAL); // the damaged packets are meant
    // 10 x 7 in 4 x 4 blocks: three blocks a band, the last two pixels
    // wide; two bands, the last three rows high.
    constexpr int kWidth = 10, kHeight = 7;
    const Bytes palette = pattern(768, 1);
    const Bytes key8 = keyframe(kPal8, 4, 4, palette + pattern(70, 2));
    const Bytes still = block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0);
    struct Case {
        const char* name;
        std::vector<Bytes> packets;
        int width = kWidth, height = kHeight;
    };
    const std::vector<Case> cases = {
        {"blocks moved within the picture",
         {key8, inter(0, block(1, 0) + block(-2, 1) + block(0, 0) + block(0, -3) + block(3, -1) + block(-4, -2), {})}},
        {"blocks moved partly or wholly out of the picture",
         {key8, inter(0, block(-3, -2) + block(5, 0) + block(9, 9) + block(-40, 0) + block(0, 63) + block(-64, -64), {})}},
        {"XOR data with and without a move, the last blocks clipped",
         {key8, inter(0, block(0, 0, true) + block(0, 0) + block(2, 1, true) + block(0, 0) + block(0, 0) + block(-1, 0, true),
                      pattern(16 + 8 + 6, 3))}},
        {"one frame after another over the same blocks",
         {key8, inter(0, block(0, 0, true) + block(1, 0) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0), pattern(16, 4)),
          inter(0, block(0, 0, true) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0), pattern(16, 5)),
          inter(0, still, {}), inter(0, block(0, 0) + block(0, 0) + block(0, 0) + block(0, 1, true) + block(0, 0) + block(0, 0), pattern(12, 6))}},
        {"a palette change", {key8, inter(2, still, {}, pattern(768, 7))}},
        {"a palette change of nothing", {key8, inter(2, still, {}, Bytes(768, 0))}},
        {"refused: XOR data cut short, after a palette change that stays",
         {key8, inter(2, block(0, 0, true) + block(3, 0, true) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0), pattern(20, 8), pattern(768, 21)),
          inter(0, block(1, 1) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0), {})}},
        {"15-bit", {keyframe(kRgb555, 4, 4, pattern(140, 9)), inter(0, block(1, 1, true) + block(0, 0) + block(0, 0) + block(-1, 0) + block(0, 0) + block(0, 0, true), pattern(32 + 12, 10))}},
        {"16-bit", {keyframe(kRgb565, 4, 4, pattern(140, 11)), inter(0, block(0, 0, true) + block(0, 0) + block(2, 2) + block(0, 0) + block(0, 0) + block(0, 0), pattern(32, 12))}},
        {"32-bit, a palette change flag ignored",
         {keyframe(kBgr0, 4, 4, pattern(280, 13)), inter(2, block(0, 0) + block(0, 0, true) + block(0, 0) + block(0, 0) + block(-3, -3) + block(0, 0), pattern(64, 14))}},
        {"a format change at a keyframe", {key8, keyframe(kBgr0, 5, 3, pattern(280, 15)), inter(0, block(1, 0) + block(0, 0, true) + Bytes(2 * 4, 0), pattern(60, 16))}},
        {"blocks of one pixel", {keyframe(kPal8, 1, 1, palette + pattern(70, 17)), inter(0, pattern(140, 18), pattern(70, 19))}},
        {"refused: an empty packet and a short keyframe header", {key8, {}, Bytes{1, 0, 1, 0}, inter(0, still, {})}},
        {"refused: version, block size, compression, 24-bit and 4-bit formats",
         {key8, keyframe(kPal8, 4, 4, palette + pattern(70, 2), 0, 2), inter(0, still, {}),
          keyframe(kPal8, 0, 4, palette + pattern(70, 2)), keyframe(kPal8, 4, 4, palette + pattern(70, 2), 0, 1, 2),
          keyframe(7, 4, 4, pattern(210, 2)), keyframe(3, 4, 4, pattern(35, 2)), inter(0, still, {})}},
        {"refused: frames before the first keyframe", {inter(0, still, {}), key8, inter(0, still, {})}},
        {"refused: keyframes of the wrong size clear the picture for the frames after",
         {key8, keyframe(kPal8, 4, 4, palette + pattern(69, 2)),
          inter(0, block(0, 0, true) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0) + block(0, 0), pattern(16, 20)),
          key8, keyframe(kPal8, 4, 4, palette + pattern(71, 2)), inter(0, still, {})}},
        {"refused: a block table cut short", {key8, inter(0, block(0, 0) + block(0, 0), {}), inter(0, still, {})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsFfmpeg(c.packets, c.width, c.height);
    }
}

TEST(Zmbv, FramesOfFfmpegsEncoderComeOutAsItDecodesThem)
{
    QTemporaryDir dir;
    for (const char* pixelFormat : {"pal8", "rgb555le", "rgb565le", "bgr0"}) {
        SCOPED_TRACE(pixelFormat);
        const std::string path = dir.filePath(QString("%1.avi").arg(pixelFormat)).toStdString();
        testing::AviRecipe recipe;
        recipe.codec = "zmbv";
        recipe.pixelFormat = pixelFormat;
        recipe.width = 70; // blocks cut at the right and at the bottom
        recipe.height = 38;
        recipe.frames = 24;
        testing::writeTestAvi(path, recipe);

        const std::vector<Bytes> packets = testing::packetsOf(path);
        ASSERT_EQ(packets.size(), 24u);
        expectSameAsFfmpeg(packets, 70, 38);
    }
}

} // namespace
} // namespace pladeno

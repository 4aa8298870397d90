// MS Video 1 packets applied to the converted picture give, pixel for pixel,
// FFmpeg's decoded frames converted whole, and FFmpeg takes the packets the
// reader takes: for every kind of block code, packets that end early or are
// too small for the picture, and the frames of FFmpeg's own encoder; and the
// changed runs hold every pixel a packet changed.
#include "video/codecs/msvideo1.h"

#include "tests/video/avifixture.h"
#include "tests/video/codecs/blockdecoding.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {
namespace {

using testing::Bytes;
using testing::operator+;

// Applies each packet FFmpeg takes to a black picture, as the reader does,
// against FFmpeg's pictures.
void expectSameAsFfmpeg(const std::vector<Bytes>& packets, int width, int height)
{
    const std::vector<std::optional<QImage>> expected =
        testing::decodedByFfmpeg(AV_CODEC_ID_MSVIDEO1, 16, packets, width, height);
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(0xFF000000u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        ASSERT_EQ(msvideo1TakesPacket(packets[i].size(), width, height), expected[i].has_value());
        if (!expected[i])
            continue;
        const QImage before = picture.copy();
        RowSpans changed;
        applyMsvideo1Packet(packets[i].data(), packets[i].size(), picture, changed);
        ASSERT_EQ(picture, *expected[i]);
        const QRegion region = changed.region();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (picture.pixel(x, y) != before.pixel(x, y)) {
                    ASSERT_TRUE(region.contains(QPoint(x, y))) << x << "," << y;
                }
    }
}

// Little-endian 16-bit words, for writing packets by hand.
Bytes words(std::initializer_list<unsigned> values)
{
    Bytes bytes;
    for (unsigned v : values) {
        bytes.push_back(std::uint8_t(v));
        bytes.push_back(std::uint8_t(v >> 8));
    }
    return bytes;
}

// One-colour codes have the top bit set (and are not 0x84xx to 0x87xx).
Bytes fill(unsigned colour) { return words({0x8000 | colour}); }
Bytes skip(unsigned count) { return words({0x8400 + count}); }
Bytes twoColours(unsigned flags, unsigned a, unsigned b) { return words({flags, a, b}); }
Bytes eightColours(unsigned flags, std::initializer_list<unsigned> colours)
{
    Bytes bytes = words({flags});
    bool first = true;
    for (unsigned c : colours) {
        bytes = bytes + words({first ? (c | 0x8000) : c});
        first = false;
    }
    return bytes;
}

TEST(Msvideo1, EveryBlockCodeWritesWhatFfmpegWrites)
{
    av_log_set_level(AV_LOG_FATAL); // the packets that end early are meant
    // 12 x 8: three blocks a band, two bands, coded bottom band first.
    const Bytes eight = eightColours(0x6A5C, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4210, 0x2108, 0x1CE7, 0x6318});
    struct Case {
        const char* name;
        int width, height;
        Bytes packet;
    };
    const Case cases[] = {
        {"two colours by their flags", 12, 8, twoColours(0x1E69, 0x7FFF, 0x0000) + skip(5)},
        {"eight colours, a pair each quarter", 12, 8, eight + skip(5)},
        {"a skip over the end of a band", 12, 8, fill(0x2222) + skip(3) + fill(0x3333) + skip(1)},
        {"a skip count of zero passes over the rest", 12, 8, skip(2) + fill(0x4444) + skip(0) + fill(0x5555)},
        {"the last block only", 12, 8, skip(5) + twoColours(0x0001, 0x1111, 0x2222)},
        {"nothing but skips", 12, 8, skip(6)},
        {"an empty packet", 12, 8, {}},
        {"ends inside a code", 12, 8, fill(0x0101) + Bytes{0x33}},
        {"ends inside two colours", 12, 8, fill(0x0202) + words({0x1234, 0x0F0F})},
        {"ends inside eight colours", 12, 8, fill(0x0303) + Bytes(eight.begin(), eight.begin() + 14)},
        {"columns and rows past the last block", 10, 6, fill(0x0404) + twoColours(0x0FF0, 0x7000, 0x000F)},
        // 128 x 128: FFmpeg refuses packets under two bytes.
        {"too small for the picture", 128, 128, Bytes{0x01}},
        {"just large enough", 128, 128, skip(1000) + Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // First a picture of one colour a block, then the case over it.
        Bytes first;
        for (int i = 0; i < (c.width / 4) * (c.height / 4); ++i)
            first = first + fill(0x0C3F + 0x0421 * unsigned(i));
        expectSameAsFfmpeg({c.packet, first, c.packet, {}}, c.width, c.height);
    }
}

TEST(Msvideo1, FramesOfFfmpegsEncoderComeOutAsItDecodesThem)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("clip.avi").toStdString();
    testing::AviRecipe recipe;
    recipe.codec = "msvideo1";
    recipe.width = 64;
    recipe.height = 36; // a row of pixels past the last band
    recipe.frames = 24;
    testing::writeTestAvi(path, recipe);

    const std::vector<Bytes> packets = testing::packetsOf(path);
    ASSERT_EQ(packets.size(), 24u);
    expectSameAsFfmpeg(packets, 64, 36);
}

} // namespace
} // namespace pladeno

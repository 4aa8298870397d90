// The recorder's AVI: the stream header states the rate exactly, the player's
// own decoder plays every frame (the lossless codecs pixel for pixel), and a
// file cut off where a killed recorder leaves it still plays up to its last
// complete frame.
#include "video/aviheader.h"
#include "video/video.h"
#include "record/aviwriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <vector>

using namespace pladeno;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 36;

// Frame n: a dark background with a block whose place and colour tell n.
std::vector<std::uint8_t> picture(int n)
{
    std::vector<std::uint8_t> bgr0(std::size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &bgr0[(std::size_t(y) * kWidth + x) * 4];
            const bool block = x >= 4 * (n % 12) && x < 4 * (n % 12) + 8 && y >= 10 && y < 26;
            p[0] = block ? std::uint8_t(40 * (n % 6)) : 20;  // B
            p[1] = block ? 200 : 30;                        // G
            p[2] = std::uint8_t(x * 3);                     // R: tells left from right
            p[3] = 0;
        }
    return bgr0;
}

QRgb pixelOf(const std::vector<std::uint8_t>& bgr0, int x, int y)
{
    const std::uint8_t* p = &bgr0[(std::size_t(y) * kWidth + x) * 4];
    return qRgb(p[2], p[1], p[0]);
}

struct CodecCase {
    const char* codec;
    int tolerance;  // per channel
};

class RecordedAvi : public ::testing::TestWithParam<CodecCase> {};

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

void expectFrames(VideoStream& video, int frames, int tolerance)
{
    for (int n = 0; n < frames; ++n) {
        const QImage* image = video.frame(n);
        ASSERT_NE(image, nullptr) << n;
        ASSERT_EQ(image->size(), QSize(kWidth, kHeight));
        const std::vector<std::uint8_t> want = picture(n);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                worst = std::max(worst, channelDistance(image->pixel(x, y), pixelOf(want, x, y)));
        EXPECT_LE(worst, tolerance) << "frame " << n;
    }
}

TEST_P(RecordedAvi, StatesTheRateExactlyAndPlaysInThePlayer)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("1.avi").toStdString();
    constexpr int kFrames = 25;
    {
        AviWriter writer(path, kWidth, kHeight, 30, 1, GetParam().codec);
        for (int n = 0; n < kFrames; ++n)
            writer.writeFrame(picture(n).data(), kWidth * 4, n);
        writer.finish();
        EXPECT_EQ(writer.framesWritten(), kFrames);
    }
    const auto header = readAviHeader(path);
    ASSERT_TRUE(header && header->video);
    EXPECT_EQ(header->video->strh.dwScale, 1u);
    EXPECT_EQ(header->video->strh.dwRate, 30u);
    EXPECT_EQ(header->video->strh.dwLength, std::uint32_t(kFrames));
    EXPECT_TRUE(header->hasIndex);
    EXPECT_FALSE(header->truncated);

    auto video = makeFfmpegVideoOpener()->open(path);
    StreamInfoRecord info;
    ASSERT_TRUE(video->streamInfo(info));
    EXPECT_EQ(info.dwScale, 1u);
    EXPECT_EQ(info.dwRate, 30u);
    ASSERT_TRUE(video->openDecompressor());
    expectFrames(*video, kFrames, GetParam().tolerance);
}

// What kill -9 leaves: the bytes on disk after frame k, without index or
// trailer. The player plays frames 0..k.
TEST_P(RecordedAvi, KilledMidwayStillPlaysUpToTheLastCompleteFrame)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("1.avi").toStdString();
    const std::string cut = dir.filePath("cut.avi").toStdString();
    constexpr int kWritten = 14;
    {
        AviWriter writer(path, kWidth, kHeight, 10, 1, GetParam().codec);
        for (int n = 0; n < kWritten; ++n)
            writer.writeFrame(picture(n).data(), kWidth * 4, n);
        std::filesystem::copy_file(path, cut);
    }
    const auto header = readAviHeader(cut);
    ASSERT_TRUE(header && header->video);
    EXPECT_FALSE(header->hasIndex);
    auto video = makeFfmpegVideoOpener()->open(cut);
    StreamInfoRecord info;
    ASSERT_TRUE(video->streamInfo(info));
    EXPECT_EQ(info.dwRate, 10u);
    ASSERT_TRUE(video->openDecompressor());
    expectFrames(*video, kWritten, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordedAvi,
                         ::testing::Values(CodecCase{"zmbv", 0}, CodecCase{"rawvideo", 0},
                                           // Lossy: two colours per 4x4 block smear the
                                           // red ramp; a wrong frame is 170 off in green.
                                           CodecCase{"msvideo1", 48}),
                         [](const auto& info) { return std::string(info.param.codec); });

TEST(RecordedAviSize, MicrosoftVideo1TakesMultiplesOfFour)
{
    int w = 1023, h = 767;
    AviWriter::codecSize("msvideo1", w, h);
    EXPECT_EQ(w, 1020);
    EXPECT_EQ(h, 764);
    w = 1023, h = 767;
    AviWriter::codecSize("zmbv", w, h);
    EXPECT_EQ(w, 1023);
    EXPECT_EQ(h, 767);
}

} // namespace

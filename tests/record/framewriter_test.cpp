// The recorder's writer thread: frames reach the script and the video whole
// and in order however far the writer lags, a picture shared by repeated
// frames stays intact until the last of them is written, each picture (a
// grabber's buffer) is let go once written but for the last, which the video
// keeps until it is finished, and a failed write ends the recording instead
// of hanging it.
#include "base/errors.h"
#include "record/aviwriter.h"
#include "record/framewriter.h"
#include "video/video.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace pladeno;

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr std::size_t kBytes = std::size_t(kWidth) * kHeight * 4;

// Picture k is one colour that tells k.
std::vector<std::uint8_t> plain(int k)
{
    std::vector<std::uint8_t> bgr0(kBytes);
    for (std::size_t i = 0; i < kBytes; i += 4) {
        bgr0[i] = std::uint8_t(20 * k);
        bgr0[i + 1] = std::uint8_t(255 - 20 * k);
        bgr0[i + 2] = 90;
    }
    return bgr0;
}

// Picture k as a grabber lends it: counted in `held` while anyone holds it,
// and scribbled over when let go, as a buffer the grabber reuses would be.
Picture grabbed(int k, std::atomic<int>* held = nullptr)
{
    auto* bytes = new std::vector<std::uint8_t>(plain(k));
    if (held)
        ++*held;
    return Picture(bytes->data(), [bytes, held](const std::uint8_t*) {
        std::fill(bytes->begin(), bytes->end(), std::uint8_t(0xA5));
        delete bytes;
        if (held)
            --*held;
    });
}

std::string lineFor(int n)
{
    return "frame " + std::to_string(n) + "\r\n";
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FrameWriter, WritesEveryFrameInOrderAndKeepsSharedPicturesIntact)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // Frame n shows picture pictureOf[n] (-1: black); runs are frames
    // repeated for late periods.
    const std::vector<int> pictureOf = {-1, -1, 0, 0, 1, 2, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8};
    std::string wantScript;
    {
        AviWriter video((folder / "1.avi").string(), kWidth, kHeight, 10, 1, "zmbv");
        TextFile script(folder / "1.dat");
        {
            // A queue of two: the capture side keeps catching up with the writer.
            FrameWriter writer(video, script, kWidth * 4, 2);
            Picture picture;
            for (std::size_t n = 0; n < pictureOf.size(); ++n) {
                if (n == 0 || pictureOf[n] != pictureOf[n - 1])
                    picture = pictureOf[n] < 0 ? blackPicture(kBytes) : grabbed(pictureOf[n]);
                writer.push(lineFor(int(n)), picture, std::int64_t(n));
                wantScript += lineFor(int(n));
            }
            writer.finish();
        }
        video.finish();
        script.close();
    }
    EXPECT_EQ(fileText(folder / "1.dat"), wantScript);
    auto video = makeFfmpegVideoOpener()->open((folder / "1.avi").string());
    ASSERT_TRUE(video->openDecompressor());
    for (std::size_t n = 0; n < pictureOf.size(); ++n) {
        const QImage* image = video->frame(std::int64_t(n));
        ASSERT_NE(image, nullptr) << n;
        const std::vector<std::uint8_t> want = pictureOf[n] < 0 ? std::vector<std::uint8_t>(kBytes) : plain(pictureOf[n]);
        EXPECT_EQ(image->pixel(kWidth - 1, kHeight - 1), qRgb(want[2], want[1], want[0])) << "frame " << n;
    }
}

TEST(FrameWriter, DestroyedUnfinishedStopsAfterAPrefixOfTheFrames)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::string all;
    {
        AviWriter video((folder / "1.avi").string(), kWidth, kHeight, 10, 1, "zmbv");
        TextFile script(folder / "1.dat");
        FrameWriter writer(video, script, kWidth * 4, 8);
        const Picture picture = grabbed(1);
        for (int n = 0; n < 8; ++n) {
            writer.push(lineFor(n), picture, n);
            all += lineFor(n);
        }
    }
    const std::string written = fileText(folder / "1.dat");
    EXPECT_EQ(all.substr(0, written.size()), written);
}

TEST(FrameWriter, AFailedWriteEndsTheRecordingAtTheNextCall)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    AviWriter video((folder / "1.avi").string(), kWidth, kHeight, 10, 1, "zmbv");
    TextFile script("/dev/full");
    FrameWriter writer(video, script, kWidth * 4, 1);
    const Picture picture = grabbed(0);
    // The failure surfaces in a push once the writer has met it, or at the
    // latest in finish(); every call after it fails the same way.
    std::string failure;
    try {
        for (int n = 0; n < 50; ++n)
            writer.push(lineFor(n), picture, n);
        writer.finish();
    } catch (const Error& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, "Cannot write /dev/full: No space left on device");
    EXPECT_THROW(writer.push(lineFor(50), picture, 50), Error);
    EXPECT_THROW(writer.finish(), Error);
}

// The disk filling up: every file this process writes stops growing at
// `bytes`, the write past it failing (EFBIG) instead of a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = std::min(bytes, old_.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

struct FullDiskCase {
    const char* name;
    std::size_t lineBytes; // each script line, CR LF included
    std::size_t roomAfterHeader; // what the files may grow by once the video's header is written
    const char* fullFile; // the file that fills up first
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// However the disk fills, the script keeps exactly one whole line for each
// frame the video keeps, and each kept frame plays.
TEST_P(FullDisk, KeepsAsManyScriptLinesAsFrames)
{
    const FullDiskCase& c = GetParam();
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const auto lineOf = [&](int n) {
        std::string line = lineFor(n);
        line.insert(0, c.lineBytes - line.size(), '.');
        return line;
    };
    std::string failure;
    {
        // Raw video: every frame takes the same room, a partly written one
        // is likely.
        AviWriter video((folder / "1.avi").string(), kWidth, kHeight, 10, 1, "rawvideo");
        TextFile script(folder / "1.dat");
        const auto header = std::filesystem::file_size(folder / "1.avi");
        FileSizeLimit full(rlim_t(header + c.roomAfterHeader));
        FrameWriter writer(video, script, kWidth * 4, 4);
        try {
            for (int n = 0; n < 1000; ++n)
                writer.push(lineOf(n), grabbed(n % 10), n);
            writer.finish();
        } catch (const Error& error) {
            failure = error.what();
        }
        // Then left to their destructors, as a recording that fails is.
    }
    const std::string full = (folder / c.fullFile).string();
    EXPECT_EQ(failure.rfind("Cannot write " + full + ": ", 0), 0u) << failure;

    const std::string script = fileText(folder / "1.dat");
    ASSERT_EQ(script.size() % c.lineBytes, 0u) << "a line was cut in the middle";
    const auto lines = std::int64_t(script.size() / c.lineBytes);
    ASSERT_GT(lines, 0);
    for (int n = 0; n < lines; ++n)
        ASSERT_EQ(script.substr(std::size_t(n) * c.lineBytes, c.lineBytes), lineOf(n));
    auto video = makeFfmpegVideoOpener()->open((folder / "1.avi").string());
    StreamInfoRecord info;
    ASSERT_TRUE(video->streamInfo(info));
    EXPECT_EQ(std::int64_t(info.dwLength), lines);
    ASSERT_TRUE(video->openDecompressor());
    for (int n = 0; n < lines; ++n) {
        const QImage* image = video->frame(n);
        ASSERT_NE(image, nullptr) << n;
        const std::vector<std::uint8_t> want = plain(n % 10);
        EXPECT_EQ(image->pixel(0, 0), qRgb(want[2], want[1], want[0])) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Record, FullDisk,
    ::testing::Values(
        // 392 bytes a frame against 40 a line, the last frame cut midway.
        FullDiskCase{"VideoFillsFirst", 40, 10 * 392 + 100, "1.avi"},
        // 2,000 bytes a line against 392 a frame: the video's header takes
        // its room at the start, and the script still outgrows it.
        FullDiskCase{"ScriptFillsFirst", 2000, 12 * 392, "1.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LettingGoCase {
    const char* codec;
    int heldAfterTheLastWrite; // the video compares the next frame with it
};

class LettingGo : public ::testing::TestWithParam<LettingGoCase> {};

// However far the writer lags, what it holds once the frames are written is
// at most the picture the video compares the next frame with, and nothing
// once the video is finished: the grabber gets its buffers back.
TEST_P(LettingGo, EachPictureIsLetGoOnceWritten)
{
    const LettingGoCase& c = GetParam();
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::atomic<int> held = 0;
    {
        AviWriter video((folder / "1.avi").string(), kWidth, kHeight, 10, 1, c.codec);
        TextFile script(folder / "1.dat");
        {
            FrameWriter writer(video, script, kWidth * 4, 3);
            for (int n = 0; n < 30; ++n) {
                writer.push(lineFor(n), grabbed(n % 7, &held), n);
                EXPECT_LE(held.load(), 3 + 2) << "queued, being written, kept by the video";
            }
            writer.finish();
            EXPECT_EQ(held.load(), c.heldAfterTheLastWrite);
        }
        EXPECT_EQ(held.load(), c.heldAfterTheLastWrite);
        video.finish();
        EXPECT_EQ(held.load(), 0);
        script.close();
    }
    auto video = makeFfmpegVideoOpener()->open((folder / "1.avi").string());
    ASSERT_TRUE(video->openDecompressor());
    for (int n = 0; n < 30; ++n) {
        const QImage* image = video->frame(n);
        ASSERT_NE(image, nullptr) << n;
        const std::vector<std::uint8_t> want = plain(n % 7);
        EXPECT_EQ(image->pixel(3, 2), qRgb(want[2], want[1], want[0])) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Record, LettingGo,
                         ::testing::Values(LettingGoCase{"zmbv", 1}, LettingGoCase{"rawvideo", 0}),
                         [](const auto& info) { return std::string(info.param.codec); });

} // namespace

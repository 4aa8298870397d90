// The FFmpeg video reader against AVIs made in the test: open failures, raw
// header values, and frames fetched in order, backwards and by jumps, with drop
// frames, without an index, palettised and with B-frames.
#include "video/aviheader.h"
#include "base/errors.h"
#include "video/video.h"
#include "tests/video/avifixture.h"

extern "C" {
#include <libavutil/log.h>
}

#include <sys/stat.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace pladeno {
namespace {

using testing::AviRecipe;
using testing::frameNumberShown;

// The name serves as file stem and as trace label. With stripIndex set, the file is written with
// its index and then loses it, so a "_noindex" sample differs from its twin in nothing else.
struct Sample {
    const char* name;
    AviRecipe recipe;
    bool stripIndex = false;
};

// The avi muxer writes a zero-length chunk for every frame number skipped.
const std::set<int> kDrops = {5, 6, 17};

// The defaults give 30 frames, a keyframe interval of 10, no drops and no B-frames. The string and
// set parameters are taken by value and moved on, so a braced list or a temporary costs no second
// copy.
AviRecipe makeRecipe(std::string codec, std::string pixelFormat, std::set<int> drops = {}, int keyInterval = 10,
                     bool bFrames = false, int frames = 30)
{
    AviRecipe s;
    s.codec = std::move(codec);
    s.pixelFormat = std::move(pixelFormat);
    s.drops = std::move(drops);
    s.keyInterval = keyInterval;
    s.bFrames = bFrames;
    s.frames = frames;
    return s;
}

std::vector<Sample> samples()
{
    // Two samples are shorter than the usual 30 frames, rawvideo_bgr24 with 8 and cinepak with 12,
    // so a test must take its frame numbers from the recipe or filter them against it.
    return {
        {"msvideo1", makeRecipe("msvideo1", "", kDrops)},
        {"msvideo1_noindex", makeRecipe("msvideo1", "", kDrops), true},
        {"zmbv_pal8", makeRecipe("zmbv", "pal8", kDrops)},
        {"zmbv_pal8_noindex", makeRecipe("zmbv", "pal8", kDrops), true},
        {"zmbv_bgr0", makeRecipe("zmbv", "bgr0", {}, 7)},
        {"rawvideo_pal8", makeRecipe("rawvideo", "pal8", kDrops)},
        {"mpeg4", makeRecipe("mpeg4", "yuv420p", kDrops)},
        {"mpeg4_bframes", makeRecipe("mpeg4", "yuv420p", {}, 10, true)},
        {"zmbv_rgb565", makeRecipe("zmbv", "rgb565le", {}, 10)},
        {"rawvideo_bgr24", makeRecipe("rawvideo", "bgr24", {}, 1, false, 8)},
        {"cinepak", makeRecipe("cinepak", "rgb24", {}, 5, false, 12)},
        {"h264_bframes", makeRecipe("libx264", "yuv420p", {}, 10, true)},
    };
}

// The sample files are written once for the suite and shared by its tests. A test that needs a
// damaged or patched file reads a sample into memory and writes the result under a name of its
// own; changing a sample in place would make the other tests depend on the order they run in.
class VideoFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_FATAL); // damaged files are made on purpose
        dir_ = new QTemporaryDir;
        for (const Sample& s : samples()) {
            const std::string path = pathOf(s.name);
            testing::writeTestAvi(path, s.recipe);
            if (s.stripIndex)
                testing::stripIndex(path);
        }
    }
    static void TearDownTestSuite()
    {
        // QTemporaryDir removes its directory when destroyed, and with it the samples and whatever
        // the tests wrote there.
        delete dir_;
        dir_ = nullptr;
    }
    static std::string pathOf(const std::string& name) { return dir_->filePath(QString::fromStdString(name + ".avi")).toStdString(); }

    // Opens a file that is expected to be good and takes it to the point where frame() can give
    // pictures. The checks are EXPECT, not ASSERT, because an ASSERT can't return from a function
    // that has a result.
    static std::unique_ptr<VideoStream> openReady(const std::string& path)
    {
        std::unique_ptr<VideoStream> s = makeFfmpegVideoOpener()->open(path);
        StreamInfoRecord info;
        EXPECT_TRUE(s->streamInfo(info));
        EXPECT_TRUE(s->openDecompressor());
        return s;
    }

    // The number frame n shows: the last frame written at or before it.
    static int expectedNumber(const AviRecipe& recipe, int n)
    {
        // Walks back over a run of drops. With drops 5, 6 and 17, frame 6 steps to 5 and then to
        // 4, and frame 17 steps to 16. The walk ends at frame 0 at the latest.
        while (n > 0 && recipe.drops.count(n))
            --n;
        return n;
    }

    static QTemporaryDir* dir_;
};

QTemporaryDir* VideoFiles::dir_ = nullptr;

TEST_F(VideoFiles, EveryFrameShowsItsPictureInOrderBackwardsAndByJumps)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<VideoStream> video = openReady(pathOf(s.name));
        StreamInfoRecord info;
        ASSERT_TRUE(video->streamInfo(info));
        // Drop frames count towards the length: a recipe of 30 frames with three drops still has a
        // length of 30.
        ASSERT_EQ(info.dwLength, std::uint32_t(s.recipe.frames));

        std::vector<int> order;
        for (int n = 0; n < s.recipe.frames; ++n)
            order.push_back(n);
        for (int n = s.recipe.frames - 1; n >= 0; --n)
            order.push_back(n);
        // Jumps forwards and backwards over varying distances, ending at the start. The filter
        // keeps the list usable for short samples: with 8 frames only 6, 3, 1 and 0 remain.
        for (int n : {s.recipe.frames - 2, 3, 14, 8, 9, 27, 1, 22, 21, 0})
            if (n >= 0 && n < s.recipe.frames)
                order.push_back(n);
        for (int n : order) {
            const QImage* image = video->frame(n);
            ASSERT_NE(image, nullptr) << "frame " << n;
            EXPECT_EQ(image->format(), QImage::Format_RGB32);
            EXPECT_EQ(image->size(), QSize(s.recipe.width, s.recipe.height));
            EXPECT_EQ(frameNumberShown(*image), expectedNumber(s.recipe, n)) << "frame " << n;
            // This pixel is compared with the background colour. The margin of 10 a channel leaves
            // room for lossy codecs and for the conversion from YUV.
            const QRgb corner = image->pixel(2, 2);
            EXPECT_NEAR(qRed(corner), qRed(testing::kBackground), 10);
            EXPECT_NEAR(qGreen(corner), qGreen(testing::kBackground), 10);
            // The column moves with the frame number, so the frames together test the top byte at
            // many places of the row.
            EXPECT_NEAR(qBlue(corner), qBlue(testing::kBackground), 10);
            // pixel() makes RGB32 opaque itself; the bits must be opaque too.
            EXPECT_EQ(reinterpret_cast<const quint32*>(image->constScanLine(1))[n % s.recipe.width] >> 24, 0xFFu);
        }
    }
}

// The player sends the X server only what changed since the frame drawn
// before: what the reader says changed must hold every pixel that did, after
// seeks, drop frames, repeats and failed fetches alike, and whether a frame
// was converted at the fetch or prepared meanwhile (fetches paced like
// playback leave the prefetch thread the time to prepare most of them).
TEST_F(VideoFiles, TheChangedRegionHoldsEveryPixelThatDiffersFromTheFetchBefore)
{
    // The same fetches run twice, first as fast as possible and then with a pause before each.
    for (const bool paced : {false, true}) {
        for (const Sample& s : samples()) {
            SCOPED_TRACE(std::string(s.name) + (paced ? ", paced" : ""));
            std::unique_ptr<VideoStream> video = openReady(pathOf(s.name));
            std::vector<int> order;
            for (int n = 0; n < s.recipe.frames; ++n)
                order.push_back(n);
            // -1 and the length fail; the fetch after a failure knows nothing.
            for (int n : {4, 4, 25, 3, -1, 7, 12, s.recipe.frames, 13, 18, 16, 0, 1})
                order.push_back(n);
            // The picture of the last successful fetch, which the next reported region is measured
            // against. It means something only while known is true.
            QImage before;
            bool known = false;
            int partial = 0;
            for (int n : order) {
                if (paced)
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                const QImage* image = video->frame(n);
                if (!image) {
                    // A missing picture is accepted only for a number outside the stream. In the
                    // 8-frame sample that also covers 25, 12, 13, 18 and 16 from the fixed list.
                    ASSERT_TRUE(n < 0 || n >= s.recipe.frames) << "frame " << n;
                    known = false;
                    continue;
                }
                const std::optional<QRegion> changed = video->changedByLastFetch();
                // After a successful fetch there must be an answer, even if nothing changed: that
                // is an empty region, not an empty optional.
                ASSERT_TRUE(changed) << "frame " << n;
                if (!known) {
                    // The exclusive-or of two regions is empty exactly when they are equal. With
                    // no picture before to compare with, the report must be the whole picture and
                    // not merely some part of it.
                    EXPECT_TRUE((*changed ^ QRegion(image->rect())).isEmpty()) << "frame " << n << ": not the whole picture";
                } else {
                    // Counts the fetches whose region is smaller than the picture. Without this
                    // count, a reader that reported the whole picture every time would pass the
                    // pixel checks below.
                    partial += changed->boundingRect() != image->rect();
                    for (int y = 0; y < image->height(); ++y)
                        for (int x = 0; x < image->width(); ++x) {
                            // The check goes one way: a pixel that differs must lie in the region,
                            // but the region may also hold pixels that stayed the same.
                            if (image->pixel(x, y) != before.pixel(x, y)) {
                                ASSERT_TRUE(changed->contains(QPoint(x, y))) << "frame " << n << " at " << x << "," << y;
                            }
                        }
                }
                // A deep copy, so the comparison keeps its own pixels whatever the reader does
                // with its picture at the next fetch.
                before = image->copy();
                known = true;
            }
            // Only a few pixels change from one numbered frame to the next.
            EXPECT_GT(partial, 0);
        }
    }
}

TEST_F(VideoFiles, FetchingTheSameFrameAgainGivesTheSamePicture)
{
    std::unique_ptr<VideoStream> video = openReady(pathOf("msvideo1"));
    const QImage* first = video->frame(12);
    ASSERT_NE(first, nullptr);
    // The key has to be read before the second fetch, because both fetches are expected to return
    // the same object. QImage changes its cache key when its pixels are modified, so an equal key
    // shows the picture was not written again.
    const qint64 key = first->cacheKey();
    const QImage* again = video->frame(12);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->cacheKey(), key);
    EXPECT_EQ(frameNumberShown(*again), 12);
}

TEST_F(VideoFiles, PicturesAboveTheOpenersLimitDoNotStartDecompression)
{
    StreamInfoRecord info;
    std::unique_ptr<VideoStream> video = makeFfmpegVideoOpener()->open(pathOf("zmbv_bgr0"));
    ASSERT_TRUE(video->streamInfo(info));
    // Right times bottom is the pixel count because the rectangle starts at 0,0. Widening the
    // first factor makes the product 64-bit.
    const std::int64_t pixels = std::int64_t(info.rcFrame.right) * info.rcFrame.bottom;
    // The limit is inclusive: one pixel less than the picture has refuses decompression, exactly
    // its pixel count allows it. The refusal comes from openDecompressor(), while open() itself
    // still succeeds.
    EXPECT_FALSE(makeFfmpegVideoOpener(pixels - 1)->open(pathOf("zmbv_bgr0"))->openDecompressor());
    video = makeFfmpegVideoOpener(pixels)->open(pathOf("zmbv_bgr0"));
    ASSERT_TRUE(video->openDecompressor());
    EXPECT_NE(video->frame(0), nullptr);
}

TEST_F(VideoFiles, FramesOutsideTheStreamGiveNothing)
{
    // Palettised: a decoder opened again must still get the palette.
    std::unique_ptr<VideoStream> video = makeFfmpegVideoOpener()->open(pathOf("rawvideo_pal8"));
    // Opening the file does not start the decompressor, and until it is started even a valid frame
    // number gives nothing.
    EXPECT_FALSE(video->decompressorOpen());
    EXPECT_EQ(video->frame(0), nullptr);
    ASSERT_TRUE(video->openDecompressor());
    EXPECT_TRUE(video->decompressorOpen());
    // 30 is the first number past the end. The two extremes would expose arithmetic on the frame
    // number that overflows before the range is checked.
    for (std::int32_t n : {-1, 30, 31, INT32_MAX, INT32_MIN})
        EXPECT_EQ(video->frame(n), nullptr) << n;
    ASSERT_NE(video->frame(6), nullptr);
    // Frame 6 is a drop, and so is 5, so the picture is still that of frame 4.
    EXPECT_EQ(frameNumberShown(*video->frame(6)), 4);
    // Closing must stop the frames without ending the stream: the same object can be opened again
    // and then decodes as before.
    video->closeDecompressor();
    EXPECT_FALSE(video->decompressorOpen());
    EXPECT_EQ(video->frame(3), nullptr);
    ASSERT_TRUE(video->openDecompressor());
    ASSERT_NE(video->frame(3), nullptr);
    EXPECT_EQ(frameNumberShown(*video->frame(3)), 3);
}

TEST_F(VideoFiles, OpenFailuresCarryTheirMessages)
{
    const std::string text = pathOf("text");
    std::ofstream(text) << "this is not a video\r\n";
    const std::string audio = pathOf("audio");
    testing::writeAudioOnlyAvi(audio);
    std::vector<std::uint8_t> bytes = testing::readBytes(pathOf("msvideo1"));
    const std::string headerCut = pathOf("headercut");
    // Forty bytes reach just into the main AVI header, so the file starts like an AVI but
    // describes no stream.
    testing::writeBytes(headerCut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40));
    // Opening a FIFO waits for a writer that never comes.
    const std::string fifo = pathOf("fifo");
    // An opener that does not check for a regular file would hang here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::map<std::string, std::string> cases = {
        {pathOf("missing"), "Failed to open AVI file"},
        {dir_->path().toStdString(), "Failed to open AVI file"},
        {text, "Failed to open AVI file"},
        {headerCut, "Failed to open AVI file"},
        {fifo, "Failed to open AVI file"},
        {audio, "Failed to open AVI stream"},
    };
    // A file that can't be read as an AVI and an AVI that has no video stream carry different
    // messages, and the text must match exactly.
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        try {
            makeFfmpegVideoOpener()->open(path);
            // Reached only when open() returned instead of throwing. An exception of another type
            // is not caught here and fails the test through the framework.
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(VideoFiles, TruncatedFilePlaysTheFramesBeforeTheDamage)
{
    std::vector<std::uint8_t> bytes = testing::readBytes(pathOf("msvideo1"));
    const std::size_t movi = testing::findFourCC(bytes, "movi");
    // Cut in the middle of the chunk of frame 20 (frames 5, 6, 17 are empty).
    std::size_t chunk = movi + 4;
    int frame = 0;
    for (;;) {
        // Checking the tag at every step stops the walk as soon as it loses its place, before a
        // wrong size can lead it astray.
        ASSERT_EQ(std::memcmp(bytes.data() + chunk, "00dc", 4), 0);
        if (frame == 20)
            break;
        // A chunk is an 8-byte header and its data, padded to an even length. A size of 5 advances
        // by 8 + 6 = 14, and an empty drop chunk by 8. Three of the four size bytes are enough for
        // chunks below 16 MB.
        chunk += 8 + ((bytes[chunk + 4] | bytes[chunk + 5] << 8 | bytes[chunk + 6] << 16) + 1) / 2 * 2;
        ++frame;
    }
    // Keeps the header of frame 20 and the first 20 bytes of its data. Everything after that goes,
    // the index at the end of the file included.
    bytes.resize(chunk + 8 + 20);
    const std::string path = pathOf("truncated");
    testing::writeBytes(path, bytes);

    std::unique_ptr<VideoStream> video = openReady(path);
    for (int n = 0; n < 20; ++n) {
        const QImage* image = video->frame(n);
        ASSERT_NE(image, nullptr) << n;
        EXPECT_EQ(frameNumberShown(*image), expectedNumber(makeRecipe("msvideo1", "", kDrops), n));
    }
    for (int n : {29, 22, 20, 10, 25})
        video->frame(n); // whatever they give, they must not crash or hang
    // Reading in and past the damage must not spoil the stream for the frames before it.
    const QImage* again = video->frame(19);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(frameNumberShown(*again), 19);
    // The header still promises 30 frames, but the data of this one is gone.
    EXPECT_EQ(video->frame(29), nullptr);
}

TEST_F(VideoFiles, AnUndecodableFrameGivesNothingUntilTheNextKeyframe)
{
    // Garble the compressed data of frame 12 of a ZMBV file: its inter frames
    // share one zlib stream up to the next keyframe, which the index names.
    std::vector<std::uint8_t> bytes = testing::readBytes(pathOf("zmbv_pal8"));
    std::size_t chunk = testing::findFourCC(bytes, "movi") + 4;
    // Steps over the chunks of frames 0 to 11, each with its 8-byte header and its data rounded up
    // to an even length, which leaves chunk at frame 12.
    for (int frame = 0; frame < 12; ++frame)
        chunk += 8 + (testing::readLe32(bytes, chunk + 4) + 1) / 2 * 2;
    ASSERT_EQ(std::memcmp(bytes.data() + chunk, "00dc", 4), 0);
    const std::uint32_t size = testing::readLe32(bytes, chunk + 4);
    ASSERT_GT(size, 8u);
    // The first two bytes stay as they were. The first holds the keyframe bit, so frame 12 still
    // passes for the kind of frame it was, and the damage lies in the data after it.
    for (std::uint32_t i = 2; i < size; ++i)
        bytes[chunk + 8 + i] = std::uint8_t(0xA5 ^ i);
    const std::string path = pathOf("garbled");
    testing::writeBytes(path, bytes);
    const std::size_t idx1 = testing::findFourCC(bytes, "idx1");
    int nextKey = 13;
    // An index entry is 16 bytes, with its flags 4 bytes in and 0x10 marking a keyframe. The 8
    // skips the tag and size of the index chunk itself, so the flags of frame 13 are at idx1 + 8 +
    // 208 + 4.
    while (!(testing::readLe32(bytes, idx1 + 8 + 16 * std::size_t(nextKey) + 4) & 0x10))
        ++nextKey;
    // Without a keyframe before the end there would be no recovery to test.
    ASSERT_LT(nextKey, 30);
    const AviRecipe written = makeRecipe("zmbv", "pal8", kDrops);

    std::unique_ptr<VideoStream> video = openReady(path);
    for (int n = 0; n < 30; ++n) {
        SCOPED_TRACE(n);
        const QImage* image = video->frame(n);
        // The frames after 12 are intact themselves, but they build on it, so they must give
        // nothing rather than a wrong picture.
        if (n >= 12 && n < nextKey) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(frameNumberShown(*image), expectedNumber(written, n));
        }
    }
    ASSERT_NE(video->frame(11), nullptr); // back across the damage
    EXPECT_EQ(frameNumberShown(*video->frame(11)), 11);
    // A jump into the damaged stretch must fail as well, even straight after a good frame, while
    // the keyframe that ends the stretch decodes without what came before it.
    EXPECT_EQ(video->frame(13), nullptr);
    ASSERT_NE(video->frame(nextKey), nullptr);
}

// One set of values written into the stream header, and the frame rectangle the reader must then
// report. Scale, rate and length have no expected counterpart because they must come back
// unchanged.
struct HeaderPatch {
    const char* name;
    std::uint32_t scale, rate;
    Rect writtenFrame;
    Rect expectedFrame;
    std::uint32_t start = 0;
};

TEST_F(VideoFiles, StreamInfoHoldsTheHeaderAsWritten)
{
    // The rate is neither reduced nor repaired: 30 over 2 stays so, and zeros come through. Only a
    // rectangle that is empty or inverted is replaced, by the picture size 128x48; one with
    // negative corners but a positive extent is kept.
    const std::vector<HeaderPatch> patches = {
        {"unreduced rate", 2, 30, {0, 0, 128, 48}, {0, 0, 128, 48}},
        {"zero rate", 250, 0, {0, 0, 128, 48}, {0, 0, 128, 48}},
        {"zero scale", 0, 15, {0, 0, 128, 48}, {0, 0, 128, 48}},
        {"empty frame rectangle", 1, 15, {0, 0, 0, 0}, {0, 0, 128, 48}},
        {"inverted frame rectangle", 1, 15, {10, 10, 5, 40}, {0, 0, 128, 48}},
        {"frame rectangle kept", 1, 15, {2, 3, 100, 40}, {2, 3, 100, 40}},
        {"negative rectangle kept", 1, 15, {-4, -2, 120, 46}, {-4, -2, 120, 46}},
        // Frame 0 is the stream's first frame wherever the stream starts.
        {"stream starts later", 1, 15, {0, 0, 128, 48}, {0, 0, 128, 48}, 5},
    };
    const std::vector<std::uint8_t> original = testing::readBytes(pathOf("zmbv_pal8"));
    for (const HeaderPatch& p : patches) {
        SCOPED_TRACE(p.name);
        std::vector<std::uint8_t> bytes = original;
        const std::size_t strh = testing::findFourCC(bytes, "strh");
        // The first strh found must be that of the video stream, or the patches below would go
        // into another stream's header.
        ASSERT_EQ(std::memcmp(bytes.data() + strh + 8, "vids", 4), 0);
        // The stream header's data begins 8 bytes after its tag. Within it the scale is at 20, the
        // rate at 24, the start at 28 and the rectangle at 48.
        testing::putLe32(bytes, strh + 8 + 20, p.scale);
        testing::putLe32(bytes, strh + 8 + 24, p.rate);
        testing::putLe32(bytes, strh + 8 + 28, p.start);
        // The file holds the rectangle as four 16-bit numbers, so the corners are narrowed before
        // they are copied in.
        const std::int16_t rc[4] = {std::int16_t(p.writtenFrame.left), std::int16_t(p.writtenFrame.top),
                                    std::int16_t(p.writtenFrame.right), std::int16_t(p.writtenFrame.bottom)};
        std::memcpy(bytes.data() + strh + 8 + 48, rc, sizeof rc);
        const std::string path = pathOf("patched");
        testing::writeBytes(path, bytes);

        std::unique_ptr<VideoStream> video = makeFfmpegVideoOpener()->open(path);
        StreamInfoRecord info;
        ASSERT_TRUE(video->streamInfo(info));
        EXPECT_EQ(info.dwScale, p.scale);
        EXPECT_EQ(info.dwRate, p.rate);
        EXPECT_EQ(info.dwLength, 30u);
        EXPECT_EQ(info.rcFrame, p.expectedFrame);
        ASSERT_TRUE(video->openDecompressor());
        // None of these frames is a drop, so each must show its own number, also when the header
        // gives a start of 5.
        for (int n : {0, 9, 3}) {
            const QImage* image = video->frame(n);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(frameNumberShown(*image), n);
        }
    }
}

TEST_F(VideoFiles, HugeDimensionsAreRefusedWithoutCrashing)
{
    std::vector<std::uint8_t> bytes = testing::readBytes(pathOf("msvideo1"));
    const std::size_t strh = testing::findFourCC(bytes, "strh");
    std::memset(bytes.data() + strh + 8 + 48, 0, 8); // empty rcFrame: the size comes from strf
    const std::size_t strf = testing::findFourCC(bytes, "strf");
    // A width far too large, the largest signed 32-bit value, and one that turns negative when
    // read as signed.
    for (std::uint32_t width : {100000u, 0x7FFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(width);
        testing::putLe32(bytes, strf + 8 + 4, width);
        const std::string path = pathOf("huge");
        testing::writeBytes(path, bytes);
        std::unique_ptr<VideoStream> video;
        try {
            video = makeFfmpegVideoOpener()->open(path);
        } catch (const Error&) {
            continue; // refusing the file is fine too
        }
        StreamInfoRecord info;
        // Once the file has opened, the information must be refused. The decompressor may still
        // start, but then no frame may give a picture.
        EXPECT_FALSE(video->streamInfo(info));
        if (video->openDecompressor()) {
            for (int n : {0, 1, 15})
                EXPECT_EQ(video->frame(n), nullptr);
        }
    }
}

TEST_F(VideoFiles, DamagedFilesFailWithTheirMessagesOrGiveBoundedPictures)
{
    // Run under the sanitizers this also shows the reads stay in bounds.
    const std::set<std::string> messages = {"Failed to open AVI file", "Failed to open AVI stream"};
    // The fixed seed makes the damage the same on every run, so a failing round can be repeated.
    std::mt19937 random(5);
    for (const char* name : {"msvideo1", "zmbv_pal8", "mpeg4_bframes", "rawvideo_pal8"}) {
        const std::vector<std::uint8_t> original = testing::readBytes(pathOf(name));
        int picturesGiven = 0;
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            std::vector<std::uint8_t> bytes = original;
            // Every fourth round may hit anything after the 12-byte RIFF header. The others spare
            // the first quarter of the file, so its headers survive and the damage falls on frames
            // and index.
            const std::size_t from = round % 4 == 0 ? 12 : original.size() / 4;
            // The damage grows with the rounds, from one byte written to twenty. A byte may be hit
            // twice or get the value it already had.
            for (int i = 0; i < 1 + round; ++i)
                bytes[from + random() % (bytes.size() - from)] = std::uint8_t(random());
            const std::string path = pathOf("damaged");
            testing::writeBytes(path, bytes);
            std::unique_ptr<VideoStream> video;
            try {
                video = makeFfmpegVideoOpener()->open(path);
            } catch (const Error& e) {
                EXPECT_TRUE(messages.count(e.what())) << e.what();
                continue;
            }
            StreamInfoRecord info;
            if (!video->streamInfo(info) || !video->openDecompressor())
                continue;
            // The length is the header's, as written.
            const std::optional<AviFileHeader> header = readAviHeader(path);
            ASSERT_TRUE(header && header->video);
            EXPECT_EQ(info.dwLength, header->video->strh.dwLength);
            // A damaged length can run into billions, so at most 1000 frames are fetched. Taking
            // the minimum before the cast also keeps the number from turning negative.
            const std::int32_t length = std::int32_t(std::min<std::uint32_t>(info.dwLength, 1000));
            std::vector<std::int32_t> order;
            for (std::int32_t n = 0; n < length; ++n)
                order.push_back(n);
            // Steps of 7 backwards make the reader seek through the damage instead of only running
            // over it in order.
            for (std::int32_t n = length - 1; n >= 0; n -= 7)
                order.push_back(n);
            for (std::int32_t n : order) {
                const QImage* image = video->frame(n);
                if (!image)
                    continue;
                ++picturesGiven;
                EXPECT_EQ(image->format(), QImage::Format_RGB32) << "frame " << n;
                EXPECT_TRUE(image->width() > 0 && image->width() <= kMaxVideoSide && image->height() > 0
                            && image->height() <= kMaxVideoSide)
                    << "frame " << n << ": " << image->width() << "x" << image->height();
                // Fetching a frame again must return the same image object, in a damaged file too.
                EXPECT_EQ(video->frame(n), image) << "frame " << n;
            }
            if (info.dwLength <= 1000) {
                EXPECT_EQ(video->frame(std::int32_t(info.dwLength)), nullptr);
            }
        }
        // Light damage leaves most pictures readable: the rounds test frames.
        EXPECT_GT(picturesGiven, 0) << name;
    }
}

// Layouts of a small hand-made AVI: an audio stream, then a video stream.
struct Layout {
    const char* name;
    int junkBefore = -1; // size of a JUNK chunk before the header list; -1: none
    bool junkPadded = true;
    bool index = true;
    int avix = 0; // a further RIFF AVIX chunk: 0 none, 1 complete, 2 cut short
    // 56 bytes is the full stream header. 48 leaves out the frame rectangle at its end, and 40 is
    // too short to be accepted.
    std::uint32_t strhSize = 56;
    // expected
    bool video = true;
    bool hasIndex = true;
    bool truncated = false;
};

// Builds the file in memory, chunk by chunk. Sizes known beforehand are written directly, and that
// of the outer RIFF is filled in once its contents are there.
std::vector<std::uint8_t> buildAvi(const Layout& l)
{
    std::vector<std::uint8_t> f;
    auto put = [&f](const char* s) { for (int i = 0; i < 4; ++i) f.push_back(std::uint8_t(s[i])); };
    auto put32 = [&f](std::uint32_t v) { for (int i = 0; i < 4; ++i) f.push_back(std::uint8_t(v >> (8 * i))); };
    auto put16 = [&f](std::uint16_t v) { f.push_back(std::uint8_t(v)); f.push_back(std::uint8_t(v >> 8)); };
    // The list's own tag, then the header and data of strh and of strf. With a full stream header
    // that is 4 + 8 + 56 + 8 + 40 = 116.
    const std::uint32_t strlSize = 4 + 8 + l.strhSize + 8 + 40;
    auto strl = [&](const char* type, std::uint32_t scale) {
        put("LIST"); put32(strlSize); put("strl");
        put("strh"); put32(l.strhSize); put(type); put("CRAM"); put32(0); put16(0); put16(0); put32(0);
        put32(scale); put32(15); put32(0); put32(77); put32(0); put32(0); put32(0);
        put16(0); put16(0); put16(0); put16(40);
        // The 56 bytes are written in full and then cut back to the size announced: 48 loses the
        // rectangle, 40 also the two 32-bit fields before it.
        f.resize(f.size() - (56 - l.strhSize));
        // A negative height marks a bitmap stored top row first. The parser is expected to report
        // it as 200.
        put("strf"); put32(40); put32(40); put32(320); put32(std::uint32_t(-200)); for (int i = 0; i < 7; ++i) put32(0);
    };
    put("RIFF"); put32(0); put("AVI ");
    if (l.junkBefore >= 0) {
        put("JUNK"); put32(std::uint32_t(l.junkBefore));
        // A chunk of odd size should be followed by a pad byte. Without it, a JUNK of 3 puts the
        // header list at an odd offset, where a parser that always skips the pad would miss it.
        f.resize(f.size() + std::size_t(l.junkBefore) + (l.junkPadded ? std::size_t(l.junkBefore) % 2 : 0), 0);
    }
    put("LIST"); put32(4 + 2 * (8 + strlSize)); put("hdrl");
    strl("auds", 1);
    strl("vids", 3);
    put("LIST"); put32(4 + 12); put("movi"); put("00dc"); put32(4); put32(0);
    if (l.index) {
        put("idx1"); put32(16); put("00dc"); put32(0x10); put32(4); put32(4);
    }
    // Done before the AVIX part is added, so the first RIFF ends where the continuation begins.
    testing::putLe32(f, 4, std::uint32_t(f.size() - 8));
    if (l.avix) {
        // 16 is exactly what follows the size field: two tags, a size and the list type. 1000
        // promises far more than the file holds, which the parser must report as truncated.
        put("RIFF"); put32(l.avix == 1 ? 16 : 1000); put("AVIX"); put("LIST"); put32(4); put("movi");
    }
    return f;
}

TEST(AviHeader, ReadsTheFirstVideoStreamOfEachLayout)
{
    const std::vector<Layout> layouts = {
        {"plain"},
        {"without index", -1, true, false, 0, 56, true, false},
        {"odd chunk padded", 3, true},
        {"odd chunk without its pad byte", 3, false},
        {"OpenDML continuation", -1, true, true, 1},
        {"OpenDML continuation cut short", -1, true, true, 2, 56, true, true, true},
        {"stream header too short", -1, true, true, 0, 40, false},
        {"stream header without frame rectangle", -1, true, true, 0, 48},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::vector<std::uint8_t> f = buildAvi(l);
        const AviFileHeader h = parseAviHeader(f);
        EXPECT_TRUE(h.isAvi);
        EXPECT_EQ(h.hasIndex, l.hasIndex);
        EXPECT_EQ(h.truncated, l.truncated);
        ASSERT_EQ(h.video.has_value(), l.video);
        if (!l.video)
            continue;
        // The audio stream comes first as number 0, and its scale is 1. Number 1 with scale 3
        // shows that the values come from the video stream.
        EXPECT_EQ(h.video->streamNumber, 1);
        EXPECT_EQ(h.video->strh.fccType, fourCC("vids"));
        EXPECT_EQ(h.video->strh.dwScale, 3u);
        EXPECT_EQ(h.video->strh.dwRate, 15u);
        EXPECT_EQ(h.video->strh.dwLength, 77u);
        // A field the shorter header does not reach must read as 0, not as the bytes of the chunk
        // that follows.
        EXPECT_EQ(h.video->strh.rcBottom, l.strhSize >= 56 ? 40 : 0);
        EXPECT_TRUE(h.video->hasFormat);
        EXPECT_EQ(h.video->formatWidth, 320);
        EXPECT_EQ(h.video->formatHeight, 200);
    }
}

TEST(AviHeader, DamagedBytesStayInBounds)
{
    // Every prefix and every single-byte corruption (run under the
    // sanitizers) is read without leaving the buffer or inventing values.
    const std::vector<std::uint8_t> f = buildAvi({"plain", -1, true, true, 1});
    // A prefix may end before the video stream is complete, and then none need be reported. If one
    // is, its length must be the real 77, and from 12 bytes on the file must be known as an AVI.
    for (std::size_t n = 0; n < f.size(); ++n) {
        const AviFileHeader cut = parseAviHeader(std::span(f.data(), n));
        if (cut.video) {
            EXPECT_EQ(cut.video->strh.dwLength, 77u);
        }
        EXPECT_TRUE(n < 12 || cut.isAvi);
    }
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Values at the edges of the signed and unsigned byte. Put into a size field, they make
        // chunks shrink to nothing or reach far past the end.
        for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::vector<std::uint8_t> g = f;
            g[i] = v;
            parseAviHeader(g);
        }
    }
}

TEST(AviHeader, ReadsFromAFileAsFromMemory)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("1.avi").toStdString();
    // Combines an odd chunk without its pad byte and a continuation that is cut short, so both
    // ways of reading face the same irregular layout.
    const std::vector<std::uint8_t> f = buildAvi({"cut", 3, false, true, 2, 56, true, true, true});
    testing::writeBytes(path, f);
    const std::optional<AviFileHeader> fromFile = readAviHeader(path);
    ASSERT_TRUE(fromFile);
    const AviFileHeader fromMemory = parseAviHeader(f);
    EXPECT_EQ(fromFile->truncated, fromMemory.truncated);
    EXPECT_EQ(fromFile->hasIndex, fromMemory.hasIndex);
    ASSERT_TRUE(fromFile->video);
    EXPECT_EQ(fromFile->video->strh.dwLength, 77u);
}

TEST(AviHeader, TellsWhatIsMissing)
{
    const std::vector<std::uint8_t> notAvi = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(parseAviHeader(notAvi).isAvi);
    // The size bytes are little-endian, so this header promises 0x01000000 bytes, about 16
    // million, in a file of 12. It is still an AVI, but a truncated one with neither stream nor
    // index.
    const std::vector<std::uint8_t> bigRiff = {'R', 'I', 'F', 'F', 0, 0, 0, 1, 'A', 'V', 'I', ' '};
    const AviFileHeader h = parseAviHeader(bigRiff);
    EXPECT_TRUE(h.isAvi);
    EXPECT_TRUE(h.truncated);
    EXPECT_FALSE(h.video);
    EXPECT_FALSE(h.hasIndex);
    EXPECT_FALSE(readAviHeader("/nonexistent/1.avi"));
}

} // namespace
} // namespace pladeno

// The single-threaded video decoding below the reader: which decoded frame a
// frame number lands on, how much a fetch decodes and where it seeks, and the
// prefetch giving the same frames as decoding in place, and preparing them
// only when allowed and not yet wanted.
#include "video/aviheader.h"
#include "video/pictureshower.h"
#include "video/picturekinds.h"
#include "video/videodecoder.h"
#include "video/videoprefetch.h"
#include "tests/video/avifixture.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace pladeno {
namespace {

using testing::AviRecipe;

// Counts what VideoDecoder asks of its source.
class CountingSource : public FrameSource {
public:
    explicit CountingSource(FrameSource& frames) : frames_(frames) {}

    DecodedFrame next() override
    {
        ++taken;
        return frames_.next();
    }
    std::optional<std::int64_t> seek(std::int64_t key) override
    {
        seeks.push_back(key);
        return frames_.seek(key);
    }
    std::int64_t keyframeAtOrBefore(std::int64_t ts) override { return frames_.keyframeAtOrBefore(ts); }

    int taken = 0;
    std::vector<std::int64_t> seeks;

private:
    FrameSource& frames_;
};

// A file's frames opened for decoding, with a counter or the prefetch
// between VideoDecoder and FrameDecoder.
struct OpenedVideo {
    explicit OpenedVideo(const std::string& path, bool prefetching = false)
    {
        header = readAviHeader(path).value();
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
            throw std::runtime_error("cannot open " + path);
        frames = makeFrameDecoder(FormatPtr(raw), 0);
        if (!frames->open(std::int64_t(1) << 30))
            throw std::runtime_error("no decoder for " + path);
        counter = std::make_unique<CountingSource>(*frames);
        if (prefetching)
            prefetch = std::make_unique<FramePrefetch>(*frames);
        decoder = std::make_unique<VideoDecoder>(prefetching ? static_cast<FrameSource&>(*prefetch) : *counter, *frames,
                                                 header);
    }

    // The frame number the decoded frame for `index` stands for.
    std::int64_t numberAt(std::int32_t index)
    {
        const DecodedFrame* frame = decoder->frameAt(index);
        return frame ? frame->pts - frames->timing().shift : -1;
    }

    AviFileHeader header;
    std::unique_ptr<FrameDecoder> frames;
    std::unique_ptr<CountingSource> counter;
    std::unique_ptr<FramePrefetch> prefetch;
    std::unique_ptr<VideoDecoder> decoder;
};

class VideoDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_FATAL);
        dir_ = new QTemporaryDir;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    static std::string write(const std::string& name, const AviRecipe& recipe, bool withIndex = true)
    {
        const std::string path = dir_->filePath(QString::fromStdString(name + ".avi")).toStdString();
        testing::writeTestAvi(path, recipe);
        if (!withIndex)
            testing::stripIndex(path);
        return path;
    }

    static QTemporaryDir* dir_;
};

QTemporaryDir* VideoDecoderTest::dir_ = nullptr;

AviRecipe recipeOf(std::string codec, std::string pixelFormat, std::set<int> drops, int keyInterval, bool bFrames)
{
    AviRecipe r;
    r.codec = std::move(codec);
    r.pixelFormat = std::move(pixelFormat);
    r.drops = std::move(drops);
    r.keyInterval = keyInterval;
    r.bFrames = bFrames;
    return r;
}

TEST_F(VideoDecoderTest, AFrameNumberLandsOnTheLastDecodedFrameAtOrBeforeIt)
{
    struct Case {
        const char* name;
        AviRecipe recipe;
        bool withIndex;
    };
    const std::set<int> drops = {5, 6, 17, 28};
    const std::vector<Case> cases = {
        {"drop frames", recipeOf("msvideo1", "", drops, 10, false), true},
        {"drop frames without index", recipeOf("msvideo1", "", drops, 10, false), false},
        {"palettised drop frames", recipeOf("zmbv", "pal8", drops, 10, false), true},
        {"B-frames, timestamps shifted", recipeOf("mpeg4", "yuv420p", {}, 10, true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedVideo video(write("landing", c.recipe, c.withIndex));
        std::vector<int> order;
        for (int n = 0; n < c.recipe.frames; ++n)
            order.push_back(n);
        for (int n = c.recipe.frames - 1; n >= 0; --n)
            order.push_back(n);
        for (int n : {18, 4, 7, 29, 16, 6, 11})
            order.push_back(n);
        for (int n : order) {
            int expected = n;
            while (c.recipe.drops.count(expected))
                --expected;
            EXPECT_EQ(video.numberAt(n), expected) << "frame " << n;
        }
        EXPECT_EQ(video.decoder->frameAt(c.recipe.frames), nullptr);
        EXPECT_EQ(video.decoder->frameAt(-1), nullptr);
    }
}

TEST_F(VideoDecoderTest, AFetchDecodesOnlyFromTheKeyframeItNeeds)
{
    // Keyframes every 7 frames: 0, 7, 14, 21, 28.
    const AviRecipe recipe = recipeOf("zmbv", "bgr0", {}, 7, false);
    const std::string indexed = write("keyframes", recipe);
    const std::string unindexed = write("keyframes_noindex", recipe, false);
    struct Move {
        const char* name;
        bool withIndex;
        int from, to;
        std::vector<std::int64_t> seeks;
        int decoded;
    };
    const std::vector<Move> moves = {
        {"the same frame", true, 12, 12, {}, 0},
        {"the next frame", true, 12, 13, {}, 1},
        {"a few ahead", true, 3, 6, {}, 3},
        {"ahead onto the next keyframe", true, 6, 7, {}, 1},
        {"ahead past a keyframe", true, 3, 20, {14}, 7},
        {"back within a group", true, 12, 9, {7}, 3},
        {"back onto a keyframe", true, 12, 7, {7}, 1},
        {"back to the start", true, 12, 0, {0}, 1},
        {"to the last frame", true, 0, 29, {28}, 2},
        {"ahead without index", false, 3, 20, {}, 17},
        {"back without index", false, 12, 9, {kNoTimestamp}, 10},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        OpenedVideo video(m.withIndex ? indexed : unindexed);
        ASSERT_EQ(video.numberAt(m.from), m.from);
        video.counter->taken = 0;
        video.counter->seeks.clear();
        ASSERT_EQ(video.numberAt(m.to), m.to);
        EXPECT_EQ(video.counter->seeks, m.seeks);
        EXPECT_EQ(video.counter->taken, m.decoded);
    }
}

TEST_F(VideoDecoderTest, PlaybackFromTheStartNeverSeeks)
{
    const AviRecipe recipe = recipeOf("msvideo1", "", {5, 6, 17}, 10, false);
    OpenedVideo video(write("playback", recipe));
    for (int n = 0; n < recipe.frames; ++n)
        ASSERT_NE(video.decoder->frameAt(n), nullptr);
    EXPECT_TRUE(video.counter->seeks.empty());
    // Each frame written decoded once; the last needs no look past it.
    EXPECT_EQ(video.counter->taken, recipe.frames - 3);
}

TEST_F(VideoDecoderTest, PrefetchGivesTheFramesOfDecodingInPlace)
{
    const AviRecipe recipe = recipeOf("zmbv", "pal8", {5, 6, 17}, 10, false);
    const std::string path = write("prefetch", recipe);
    OpenedVideo inPlace(path);
    OpenedVideo ahead(path, true);
    const std::unique_ptr<PictureShower> shower = ahead.frames->makeShower();
    ASSERT_NE(shower, nullptr);
    std::vector<int> order;
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < recipe.frames; ++n)
            order.push_back(n);
        for (int n : {29, 12, 3, 4, 18, 17, 25, 0, 1})
            order.push_back(n);
    }
    for (int n : order) {
        SCOPED_TRACE(n);
        const DecodedFrame* expected = inPlace.decoder->frameAt(n);
        DecodedFrame* got = ahead.decoder->frameAt(n);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->pts, expected->pts);
        if (ahead.decoder->wantsNextFrame())
            ahead.prefetch->start();
        // Shown while the next frame is decoded, as the reader does.
        QRegion changed;
        ASSERT_TRUE(shower->show(*got, changed));
        EXPECT_EQ(testing::frameNumberShown(shower->picture()), expected->pts);
    }
}

// A picture that only says whether it was prepared.
struct MarkedPicture : FramePicture {
    bool prepared = false;
};

bool prepared(const DecodedFrame& frame)
{
    return static_cast<const MarkedPicture&>(*frame.picture).prepared;
}

// Frames numbered 0, 1, 2 ... without pictures worth decoding.
class NumberedSource : public FrameSource {
public:
    DecodedFrame next() override
    {
        DecodedFrame frame;
        frame.picture = std::make_unique<MarkedPicture>();
        frame.pts = next_++;
        return frame;
    }
    std::optional<std::int64_t> seek(std::int64_t) override { return next_ = 0; }
    std::int64_t keyframeAtOrBefore(std::int64_t) override { return 0; }

private:
    std::int64_t next_ = 0;
};

// Marks each frame it prepares; when told to, holds the preparation until
// the frame is wanted, and then leaves it unmarked. It cannot prepare frame
// `refused`.
class MarkingPreparer : public FramePreparer {
public:
    bool canPrepare(const DecodedFrame& frame) const override { return frame.pts != refused; }
    void prepare(DecodedFrame& frame, const std::atomic<bool>& wanted) override
    {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        if (holdUntilWanted) {
            // Polls the flag as a conversion does between rows.
            while (!wanted)
                changed_.wait_for(lock, std::chrono::milliseconds(1));
            return;
        }
        static_cast<MarkedPicture&>(*frame.picture).prepared = true;
    }
    // Whether a preparation began within a generous time.
    bool waitEntered(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return entered_ >= count; });
    }
    int entered()
    {
        std::lock_guard lock(mutex_);
        return entered_;
    }

    bool holdUntilWanted = false;
    std::int64_t refused = -1;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
};

TEST(FramePrefetchTest, AFrameIsPreparedOnlyWhenAllowedAndNotYetWanted)
{
    NumberedSource source;
    MarkingPreparer preparer;
    FramePrefetch prefetch(source, &preparer);

    // Allowed, and taken once prepared: the frame carries its preparation.
    prefetch.start();
    prefetch.allowPreparing();
    ASSERT_TRUE(preparer.waitEntered(1));
    DecodedFrame frame = prefetch.next();
    EXPECT_EQ(frame.pts, 0);
    EXPECT_TRUE(prepared(frame));

    // Never allowed: the frame comes as decoded, unprepared.
    prefetch.start();
    frame = prefetch.next();
    EXPECT_EQ(frame.pts, 1);
    EXPECT_FALSE(prepared(frame));
    EXPECT_EQ(preparer.entered(), 1);

    // Wanted while being prepared: the preparation ends and the frame comes
    // unprepared rather than late.
    preparer.holdUntilWanted = true;
    prefetch.start();
    prefetch.allowPreparing();
    ASSERT_TRUE(preparer.waitEntered(2));
    frame = prefetch.next();
    EXPECT_EQ(frame.pts, 2);
    EXPECT_FALSE(prepared(frame));

    // Allowed, but one the preparer cannot prepare: it comes as decoded.
    preparer.holdUntilWanted = false;
    preparer.refused = 3;
    prefetch.start();
    prefetch.allowPreparing();
    frame = prefetch.next();
    EXPECT_EQ(frame.pts, 3);
    EXPECT_FALSE(prepared(frame));
    EXPECT_EQ(preparer.entered(), 2);
}

} // namespace
} // namespace pladeno

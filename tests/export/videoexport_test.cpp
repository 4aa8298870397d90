// Watched videos of demo folders made on the spot: their length is the
// player's frame periods, glides and reading times; a message's picture is
// the player's own windows over the player's frame; chapters and subtitles
// read back with FFmpeg; the pointer stands where the script puts it at the
// end of a frame; a folder the player stops on, or an export cut short,
// leaves nothing behind.
#include "export/readingtime.h"
#include "export/stagerenderer.h"
#include "export/subtitles.h"
#include "export/videoexport.h"
#include "export/watchtimeline.h"
#include "annotations/annotationloader.h"
#include "annotations/infowindow.h"
#include "base/errors.h"
#include "overlays/arrowwindow.h"
#include "player/playstate.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/widgettest.h"
#include "tests/video/avifixture.h"
#include "video/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace pladeno;
using namespace pladeno::web;

namespace {

// Binary mode keeps the "\r\n" pairs of the scripts as given. The stream is a temporary, so it is
// flushed and closed by the end of the statement and the bytes are on disk when the function
// returns.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads raw bytes, so line endings compare exactly. A file that can't be opened reads as an empty
// string, which then fails the caller's comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Times are in seconds, already converted from the container's own time base.
struct Chapter {
    double start = 0;
    double end = 0;
    std::string title;
};

// frames and seconds grow together: seconds[i] is when frames[i] is shown. A default Movie, with
// no frames and a duration of 0, is also what decodeMovie gives for a file it can't open.
struct Movie {
    std::vector<QImage> frames;
    std::vector<double> seconds;
    std::vector<Chapter> chapters;
    double duration = 0;
    std::string codec;
};

// Every picture of the file, as RGB, with the container's chapters.
Movie decodeMovie(const std::string& path)
{
    Movie out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    // FFmpeg counts the container's duration in AV_TIME_BASE units, microseconds. An unknown
    // duration is a negative marker value, which becomes 0 here instead of a huge negative time.
    out.duration = format->duration > 0 ? format->duration / double(AV_TIME_BASE) : 0;
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* c = format->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0);
        // Chapter times are ticks of the chapter's own time base: with a base of 1/1000, a start
        // of 400 becomes 0.4 seconds. A chapter without a title gets an empty one.
        out.chapters.push_back(Chapter{c->start * av_q2d(c->time_base), c->end * av_q2d(c->time_base),
                                       title ? title->value : ""});
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    out.codec = codec->name;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains the pictures the decoder has ready. One packet may yield none, one or several,
    // because a decoder can hold pictures back to put them in display order, so this loops until
    // no more come and is called again after the flush below.
    const auto take = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            QImage image(frame->width, frame->height, QImage::Format_RGB32);
            // BGRA in bytes is how Format_RGB32 lies in memory on a little-endian machine, so the
            // scaler can write straight into the QImage. Width and height stay the same: this
            // converts colour and does not resize.
            SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                             frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND
                                                 | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
            // The matrix follows the frame's own tag. Decoding BT.709 video with the default
            // matrix would shift the colours and spoil the comparison with the expected picture.
            const int* coefficients = sws_getCoefficients(frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
            // The source range is full when the frame is tagged so, otherwise limited; the output
            // is full-range RGB. Brightness 0 and contrast and saturation of 1 << 16, which is 1.0
            // in fixed point, leave the picture unadjusted.
            sws_setColorspaceDetails(sws, coefficients, frame->color_range == AVCOL_RANGE_JPEG, coefficients, 1, 0,
                                     1 << 16, 1 << 16);
            std::uint8_t* planes[1] = {image.bits()};
            // QImage pads its rows to whole 32-bit words, so the row length comes from the image
            // and is not worked out from the width.
            const int strides[1] = {static_cast<int>(image.bytesPerLine())};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sws_freeContext(sws);
            out.frames.push_back(image);
            out.seconds.push_back(double(frame->best_effort_timestamp) * av_q2d(stream->time_base));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        // The file may hold other streams besides the video; their packets must not reach this
        // decoder.
        if (packet->stream_index == index)
            avcodec_send_packet(context, packet);
        // The decoder keeps its own reference to what it needs, so the packet can be released
        // before the pictures are taken. av_read_frame needs it released before it is filled
        // again.
        av_packet_unref(packet);
        take();
    }
    // A null packet tells the decoder that the input has ended. Without it, pictures still held
    // back would never come out, and the frame counts and the last picture would be wrong.
    avcodec_send_packet(context, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return out;
}

double psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    std::int64_t n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += d * d;
                ++n;
            }
        }
    // With no shared pixel n is 0, and the maximum keeps the division defined. An error of 0 would
    // make the logarithm infinite, so equal pictures score a fixed 99.
    const double mse = sum / double(std::max<std::int64_t>(1, n));
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The picture as 4:2:0 video holds it (BT.709, limited range), before any
// encoder's loss: what a perfect H.264 rendition of it would decode to.
QImage through420(const QImage& picture)
{
    // The scaler reads the picture's bytes as BGRA, so any other pixel format must be converted
    // first.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    AVFrame* yuv = av_frame_alloc();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = w;
    yuv->height = h;
    // An alignment of 0 lets FFmpeg choose the padding, so a row may be longer than the picture is
    // wide; the scaler calls below take the lengths from linesize for that reason.
    av_frame_get_buffer(yuv, 0);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    SwsContext* to = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    // Full-range RGB goes in and limited-range YUV comes out, so white 255 is stored as luma 235.
    // Halving the chroma in both directions happens here, and that is the loss this function is
    // meant to reproduce.
    sws_setColorspaceDetails(to, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    const std::uint8_t* in[1] = {rgb.constBits()};
    const int inStride[1] = {static_cast<int>(rgb.bytesPerLine())};
    sws_scale(to, in, inStride, 0, h, yuv->data, yuv->linesize);
    QImage back(w, h, QImage::Format_RGB32);
    SwsContext* from = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA,
                                      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    // The mirror of the first conversion: limited range in, full range out, with the same matrix.
    // If the ranges did not match, the whole picture would come back lighter or darker.
    sws_setColorspaceDetails(from, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    std::uint8_t* out[1] = {back.bits()};
    const int outStride[1] = {static_cast<int>(back.bytesPerLine())};
    sws_scale(from, yuv->data, yuv->linesize, 0, h, out, outStride);
    sws_freeContext(to);
    sws_freeContext(from);
    av_frame_free(&yuv);
    return back;
}

// What the mover's 5 ms steps of 1.5 pixels take for a straight move,
// counted here from the distance alone (a step more or less than the
// mover's rounding gives is within the test's tolerance).
double glideMs(Point from, Point to)
{
    // A move of 10 pixels needs 6.67 steps, rounded up to 7, so 35 ms. A move of no distance still
    // costs one step, 5 ms.
    const double d = std::hypot(double(to.x - from.x), double(to.y - from.y));
    return 5.0 * std::max(1.0, std::ceil(d / 1.5));
}

constexpr Size kScreen{1024, 768};
constexpr Size kVideo{200, 120};
// The video is centred on the screen, which puts its top left corner at (412, 324). Recorded
// positions count from the video's corner, so the tests add this before comparing them with screen
// positions.
constexpr Point kOrigin{(1024 - 200) / 2, (768 - 120) / 2};
constexpr int kFrames = 12;
// Frames count from 0, so this is the fourth frame; its number also names the annotation file,
// "3.rtf".
constexpr int kMessageFrame = 3;
// The window manager's frame the exporter draws around the information window.
constexpr QPoint kClientOffset{3, 21};

// Each test gets a fresh temporary folder with the demo in a subfolder and the exports beside it.
// Anything an export leaves behind therefore shows up in entries() without the demo's own files.
class VideoFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The trailing slash is part of the value: file names are appended to it directly.
        demo_ = dir_.filePath("demo").toStdString() + "/";
        QDir(dir_.path()).mkpath("demo");
        recipe_.codec = "zmbv";
        recipe_.width = kVideo.width;
        recipe_.height = kVideo.height;
        recipe_.frames = kFrames;
        // Ten frames a second make each frame period 100 ms, the figure the duration checks are
        // built on.
        recipe_.rate = 10;
        pladeno::testing::writeTestAvi(demo_ + "1.avi", recipe_);
        std::string script = "recorded\r\n";
        for (int i = 0; i < kFrames; ++i) {
            // The pointer moves 4 pixels to the right per frame, from x 100 to x 144. Every x has
            // three digits, so the single "0" put before it in the script makes the four-digit
            // field that Y has too.
            recorded_.push_back(Point{100 + 4 * i, 90});
            script += "Mouse X=0" + std::to_string(recorded_.back().x) + " Y=0090\r\n";
        }
        writeFile(demo_ + "1.dat", script);
        // The rich text comes first, then names and values on lines of their own. The checks below
        // rely on these values: the window at (6, 5) and 150 by 90, the arrow at (160, 40), the
        // title "First" as a chapter name, and a text of three words, short enough for the
        // shortest hold of 2500 ms.
        writeFile(demo_ + std::to_string(kMessageFrame) + ".rtf",
                  "{\\rtf1\\ansi {\\b Hello} world, {\\cf1 again}\\par}\r\nEDCOLOR\r\nclYellow\r\nEDTITLE\r\nFirst\r\n"
                  "TOP\r\n5\r\nLEFT\r\n6\r\nHEIGHT\r\n90\r\nWIDTH\r\n150\r\nGraphicName\r\nAU\r\n"
                  "GraphicLeft\r\n160\r\nGraphicTop\r\n40\r\nGraphicColor\r\nR\r\n\r\n");
    }

    VideoExportRequest request(const std::string& out, MovieFormat format = MovieFormat::Mp4H264) const
    {
        VideoExportRequest r;
        r.demoPrefix = demo_;
        r.out = out;
        r.format = format;
        // The fixture never creates this folder, so the exports here run without any files in it.
        r.programFolder = dir_.filePath("program").toStdString() + "/";
        r.subtitles = true;
        return r;
    }

    // The stage as the exporter lays it out by default: the video and the
    // arrow beside it, on the screen the windows are placed for.
    QRect stage() const { return QRect(kOrigin.x, kOrigin.y, 208, kVideo.height); }

    QStringList entries() const
    {
        // Hidden files are listed as well, so a temporary file left under a dotted name would be
        // noticed. QDir sorts by name by default, which lets the tests compare whole lists.
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
    std::string demo_;
    pladeno::testing::AviRecipe recipe_;
    // One position per frame, indexed by frame number and measured from the video's top left
    // corner.
    std::vector<Point> recorded_;
};

} // namespace

TEST(ReadingTime, WordsAtTheirPaceAndNeverUnderTheShortestHold)
{
    struct Case {
        const char* text;
        int wpm;
        std::int64_t ms;
    };
    // At 180 words a minute a word takes 333.3 ms, so up to seven words stay under the 2500 ms
    // floor and eight would pass it. The third text has four words, parted by runs of spaces, a
    // tab and a line break.
    const Case cases[] = {
        {"", 180, 2500},
        {"one", 180, 2500},
        {"  several\twords\r\non lines  ", 180, 2500},
        {"a b c d e f g h i j", 180, 3334},  // 10 words: 3333.3 rounded up
        {"a b c d e f g h i j", 60, 10000},
        {"a b c", 0, 180000},                // a pace below 1 reads one word a minute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readingTimeMs(c.text, c.wpm), c.ms);
    }
}

TEST(Subtitles, BothFormatsKeepTheirCuesWhole)
{
    // The first cue has a blank line inside, which would end the cue early in both formats, and
    // characters that are markup in WebVTT. The second lasts no time and the third is only white
    // space, so neither may be written.
    const std::vector<Cue> cues{{1500, 4000, "First line\n\nsecond <b> & --> on"}, {5000, 5000, "empty span"},
                                {3723004, 3725000, "  \n "}, {6000, 7000, "last"}};
    // The last cue is number 2, not 4: numbers count the cues written, not those given. "-->" is
    // shortened to "->" so that no text line can pass for a time line, while the other characters
    // stay as they are.
    EXPECT_EQ(subtitleFile(cues, SubtitleFormat::SubRip),
              "1\n00:00:01,500 --> 00:00:04,000\nFirst line\nsecond <b> & -> on\n\n"
              "2\n00:00:06,000 --> 00:00:07,000\nlast\n\n");
    // WebVTT escapes the same characters instead, has a point before the milliseconds and carries
    // no cue numbers here.
    EXPECT_EQ(subtitleFile(cues, SubtitleFormat::WebVtt),
              "WEBVTT\n\n00:00:01.500 --> 00:00:04.000\nFirst line\nsecond &lt;b&gt; &amp; --&gt; on\n\n"
              "00:00:06.000 --> 00:00:07.000\nlast\n\n");
    // 3723004 ms is 3600000 + 120000 + 3000 + 4: one hour, two minutes, three seconds and four
    // milliseconds.
    EXPECT_EQ(cueTime(3723004, SubtitleFormat::SubRip), "01:02:03,004");
}

TEST(WatchTimeline, ThePointerStandsOnTheRecordedSpotAtTheEndOfEachFrame)
{
    FrameVisit key;
    key.frame = 2;
    key.action = ViewerAction::Key;
    key.key = 'A';
    FrameVisit click;
    click.frame = 4;
    click.annotationFile = "4.rtf";
    click.text = "Click the button";
    click.action = ViewerAction::Click;
    click.spot = Point{30, 40};
    // Frame 1 has no recorded position, so the pointer has to stay where frame 0 left it. Frames 2
    // and 3 share a spot, which covers a frame without any movement.
    const std::vector<std::optional<Point>> pointer{Point{10, 10}, std::nullopt, Point{20, 10}, Point{20, 10},
                                                    Point{50, 60}, Point{50, 61}};
    WatchOptions options;
    options.screen = kScreen;
    options.video = kVideo;
    options.periodMs = 100;
    // Away from the recorded pace the pointer glides between spots and the glides add to the
    // running time.
    options.recordedPace = false;
    const WatchTimeline t = watchTimeline({key, click}, pointer, 6, options);

    EXPECT_EQ(t.pointer.front().atMs, 0);
    EXPECT_EQ(t.pointer.front().at, (Point{kScreen.width - 25, kScreen.height - 25})) << "where calibration parks it";
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        // The frame's last moment: just before the next frame is drawn.
        std::int64_t end = t.durationMs;
        // A frame may have several scenes; the first scene of the next frame marks the end of this
        // one. The last frame has no successor and keeps the end of the whole timeline.
        for (const Scene& s : t.scenes)
            if (s.frame == frame + 1) {
                end = s.startMs;
                break;
            }
        // Stepping back one frame is enough, since frame 1 is the single gap and frame 0 has a
        // position. Frame 4 matters most: its click is at (30, 40), yet by its end the pointer
        // must have gone on to the recorded (50, 60).
        const std::optional<Point> expected = pointer[std::size_t(frame)] ? pointer[std::size_t(frame)] : pointer[std::size_t(frame - 1)];
        EXPECT_EQ(t.pointerAt(end), (Point{expected->x + kOrigin.x, expected->y + kOrigin.y}));
    }
    ASSERT_EQ(t.marks.size(), 2u);
    EXPECT_EQ(t.marks[0].kind, StepMark::Kind::Key);
    EXPECT_EQ(t.marks[0].label, "A");
    EXPECT_EQ(t.marks[0].endMs - t.marks[0].startMs, kKeyShownMs);
    EXPECT_EQ(t.marks[1].kind, StepMark::Kind::Click);
    EXPECT_EQ(t.marks[1].at, (Point{30 + kOrigin.x, 40 + kOrigin.y})) << "the pointer glided to the spot";
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0].endMs, t.marks[1].endMs) << "the message goes with the click";
    // The glides run at the player's 300 pixels a second.
    const Point spot{30 + kOrigin.x, 40 + kOrigin.y};
    // Frame 3's spot, where the pointer waits while the message is read. From there to the click
    // is 31.6 pixels, so 22 steps or 110 ms after the 2500 ms of reading; the tolerance is one
    // step.
    const Point before{20 + kOrigin.x, 10 + kOrigin.y};
    EXPECT_NEAR(double(t.marks[1].startMs - (t.messages[0].startMs + 2500)), glideMs(before, spot), 5.0);
    // Back to back from 0 to the end.
    std::int64_t at = 0;
    // Any gap or overlap between two scenes would break this chain, and a gap would be time with
    // nothing to draw.
    for (const Scene& s : t.scenes) {
        EXPECT_EQ(s.startMs, at);
        at = s.endMs;
    }
    EXPECT_EQ(at, t.durationMs);
}

TEST(WatchTimeline, AtTheRecordedPaceEachFrameLastsItsExactPeriodWithThePointerAsRecorded)
{
    FrameVisit message;
    message.frame = 3;
    message.annotationFile = "3.rtf";
    message.text = "Read me";
    // Frames 1 and 2 lie 190 pixels apart, which would take a glide of 635 ms. A frame here lasts
    // about 33 ms, so a glide left in by mistake could not go unnoticed.
    const std::vector<std::optional<Point>> pointer{std::nullopt, Point{10, 10}, Point{200, 10},
                                                    std::nullopt, Point{20, 90},  Point{21, 90}};
    WatchOptions options;
    options.screen = kScreen;
    options.video = kVideo;
    options.periodMs = 30;               // the player's whole-millisecond wait at 30 fps
    options.recordedPeriodMs = 100.0 / 3; // the recording's own
    const WatchTimeline t = watchTimeline({message}, pointer, 6, options);

    EXPECT_EQ(t.pointer.front().at, (Point{10 + kOrigin.x, 10 + kOrigin.y})) << "no calibration park";
    // Six periods of 33.3 ms, not of 30 or 34, and the message's 2.5 s.
    EXPECT_EQ(t.durationMs, 2500 + 200);
    std::map<std::int32_t, std::int64_t> startOf;
    // emplace keeps the first entry for a frame, so a frame with several scenes is recorded at the
    // start of its earliest one.
    for (const Scene& s : t.scenes)
        startOf.emplace(s.frame, s.startMs);
    // Starts are the exact multiples of 33.33 ms rounded up: 33.33 gives 34 and 66.67 gives 67.
    // Adding up rounded periods would give 68 for frame 2 and drift further with every frame. From
    // frame 4 on, the message's 2500 ms come on top.
    EXPECT_EQ(startOf[1], 34);
    EXPECT_EQ(startOf[2], 67);
    EXPECT_EQ(startOf[4], 2500 + 134);
    EXPECT_EQ(startOf[5], 2500 + 167);
    // Frame 0 is left out because it has no position of its own and no earlier frame to take one
    // from.
    for (int frame = 1; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        const std::optional<Point> expected = pointer[std::size_t(frame)] ? pointer[std::size_t(frame)]
                                                                          : pointer[std::size_t(frame - 1)];
        // From the frame's first moment to its last, with no glide between.
        EXPECT_EQ(t.pointerAt(startOf[frame]), (Point{expected->x + kOrigin.x, expected->y + kOrigin.y}));
        // One millisecond before the next frame starts is still this frame; at the start itself
        // the pointer already stands on the next spot.
        const std::int64_t end = frame == 5 ? t.durationMs - 1 : startOf[frame + 1] - 1;
        EXPECT_EQ(t.pointerAt(end), (Point{expected->x + kOrigin.x, expected->y + kOrigin.y}));
    }
}

TEST_F(VideoFolder, AtTheRecordedPaceTheVideoLastsTheRecordingAndTheMessages)
{
    const std::string out = dir_.filePath("recorded.mp4").toStdString();
    const pladeno::testing::OffscreenNoticesAllowed shapesAndRaising;
    // The recorded pace is left as the request's default, unlike in the next test, which turns it
    // off.
    VideoExportRequest r = request(out);
    r.subtitles = false;
    exportVideo(r);
    const Movie movie = decodeMovie(out);
    // Twelve periods of 100 ms and one hold of 2500 ms make 3.7 seconds. The tolerance is one
    // frame.
    EXPECT_NEAR(movie.duration, (kFrames * 100.0 + 2500.0) / 1000.0, 0.1);
    ASSERT_EQ(movie.chapters.size(), 2u);
    EXPECT_NEAR(movie.chapters[1].start, 0.4, 0.02) << "four frame periods before the message";
}

TEST_F(VideoFolder, TheVideoIsThePlaythroughInThePlayersWindows)
{
    const std::string out = dir_.filePath("watch.mp4").toStdString();
    const pladeno::testing::OffscreenNoticesAllowed shapesAndRaising;
    VideoExportRequest glide = request(out);
    glide.recordedPace = false;
    const VideoExportResult result = exportVideo(glide);
    // The stage is 8 pixels wider than the video because the arrow, placed at 160, reaches past
    // the video's right edge.
    EXPECT_EQ(result.size, (Size{208, 120}));
    EXPECT_EQ(result.rateNumerator, 10);
    EXPECT_EQ(result.subtitles, dir_.filePath("watch.srt").toStdString());
    EXPECT_EQ(entries(), QStringList({"demo", "watch.mp4", "watch.srt"}));

    // Frame periods (10 fps: 100 ms each), the message's reading time and
    // the glides from the calibration's parking place on.
    double expectedMs = kFrames * 100.0 + 2500.0;
    // The first glide, from the corner of the screen to (512, 414), covers about 588 pixels and
    // takes 1960 ms. The eleven after it cover 4 pixels each and take 15 ms, so the total comes to
    // 5825 ms, about 58 pictures.
    Point at{kScreen.width - 25, kScreen.height - 25};
    for (const Point& p : recorded_) {
        const Point next{p.x + kOrigin.x, p.y + kOrigin.y};
        expectedMs += glideMs(at, next);
        at = next;
    }
    const Movie movie = decodeMovie(out);
    EXPECT_EQ(movie.codec, "h264");
    EXPECT_NEAR(double(movie.frames.size()), expectedMs / 100.0, 1.0);
    EXPECT_NEAR(movie.duration, expectedMs / 1000.0, 0.1);

    // Before the message, a chapter named for the folder.
    ASSERT_EQ(movie.chapters.size(), 2u);
    EXPECT_EQ(movie.chapters[0].title, "demo");
    EXPECT_EQ(movie.chapters[0].start, 0.0);
    EXPECT_EQ(movie.chapters[1].title, "First");
    // The later checks use this measured start, not the computed one, so the small tolerance on
    // the glides does not carry over into the subtitle times and the choice of picture.
    const double holdStart = movie.chapters[1].start;
    EXPECT_NEAR(movie.chapters[1].end, movie.duration, 0.1);
    // Four frame periods and the glides of frames 0..2 come before it.
    double before = 4 * 100.0;
    at = Point{kScreen.width - 25, kScreen.height - 25};
    // Frame 3's own glide is not counted, because the message comes up before it. With the figures
    // above this gives 400 + 1960 + 15 + 15 = 2390 ms.
    for (int i = 0; i < kMessageFrame; ++i) {
        const Point next{recorded_[std::size_t(i)].x + kOrigin.x, recorded_[std::size_t(i)].y + kOrigin.y};
        before += glideMs(at, next);
        at = next;
    }
    EXPECT_NEAR(holdStart, before / 1000.0, 0.02);
    // The start time is put together by hand, so cueTime is not checked against itself there. One
    // digit for the seconds will do because the message starts well before ten seconds; for 2.39
    // it reads 00:00:02,390, and the cue ends 2500 ms later.
    EXPECT_EQ(readFile(result.subtitles), "1\n00:00:0" + std::to_string(int(holdStart)) + "," + [&] {
        char ms[8];
        std::snprintf(ms, sizeof ms, "%03d", int(std::lround(holdStart * 1000)) % 1000);
        return std::string(ms);
    }() + " --> " + cueTime(std::lround(holdStart * 1000) + 2500, SubtitleFormat::SubRip) + "\nHello world, again\n\n");

    // The middle of the hold against the desktop player's picture of the
    // frame: the annotation loader styling the player's own windows.
    const std::size_t middle = std::size_t(std::lround((holdStart + 1.25) * 10));
    ASSERT_LT(middle, movie.frames.size());
    const QImage shown = movie.frames[middle];

    std::unique_ptr<VideoStream> player = makeFfmpegVideoOpener()->open(demo_ + "1.avi");
    ASSERT_TRUE(player->openDecompressor());
    const QImage frame = player->frame(kMessageFrame)->copy();

    PlayState state;
    pladeno::testing::FakeDesktop desktop;
    InfoWindow info(state, desktop);
    ArrowWindow arrow;
    QWidget playerWindow;
    AnnotationLoader loader(state, desktop, info, arrow, playerWindow);
    loader.showAnnotation(FrameContext{kMessageFrame, kOrigin, nullptr, demo_});
    // The window draws its own frame and caption in its outer size.
    info.resize(150, 90);
    const QImage window = info.grab().toImage();

    QImage expected(shown.size(), QImage::Format_RGB32);
    // The strip to the right of the video has no frame behind it and stays black where the arrow
    // does not cover it.
    expected.fill(Qt::black);
    QPainter painter(&expected);
    // Moves the screen's coordinates onto the picture, so everything below is drawn at its place
    // on the screen. The order matters too: frame first, then the message, then the arrow on top.
    painter.translate(-stage().topLeft());
    painter.drawImage(kOrigin.x, kOrigin.y, frame);
    const QRect outer(kOrigin.x + 6, kOrigin.y + 5, 150, 90);
    painter.drawImage(outer.topLeft(), window);
    // grab() gives the arrow's whole rectangle, so its mask must cut it to shape. The clip is set
    // after the frame and the message are drawn, or it would cut those as well.
    painter.setClipRegion(arrow.mask().translated(arrow.pos()));
    painter.drawImage(arrow.pos(), arrow.grab().toImage());
    // The painter has to let go of the picture before the renderer draws the pointer into it.
    painter.end();
    // The pointer where frame 2's glide left it.
    StageRenderer(stage(), kOrigin, Size{208, 120})
        .drawPointer(expected, Point{recorded_[kMessageFrame - 1].x + kOrigin.x, recorded_[kMessageFrame - 1].y + kOrigin.y});
    EXPECT_EQ(arrow.pos(), QPoint(kOrigin.x + 160, kOrigin.y + 40));
    // Red on black and yellow edges lose their colour's detail to 4:2:0
    // chroma in any H.264 file: the picture is compared as such a file holds it.
    EXPECT_GE(psnr(shown, through420(expected)), 40.0);

    // And the windows are really there: the message's yellow, the arrow's red.
    const QRgb yellow = shown.pixel(outer.translated(-stage().topLeft()).topLeft() + kClientOffset + QPoint(140, 60));
    EXPECT_GT(qRed(yellow), 200);
    EXPECT_GT(qGreen(yellow), 200);
    EXPECT_LT(qBlue(yellow), 60);

    // The pointer's white body just below its tip where the frame before
    // the last left it (the last glide ends with the video).
    const QImage last = movie.frames.back();
    // Frame 10's spot, (140, 90) in the picture. The sample taken from it at (142, 98) lies below
    // the message window, whose last row is 94, so the window can't be mistaken for the pointer.
    const QPoint end = QPoint(recorded_[kFrames - 2].x + kOrigin.x, recorded_[kFrames - 2].y + kOrigin.y) - stage().topLeft();
    EXPECT_GT(qGray(last.pixel(end + QPoint(2, 8))), 180);
    // Twenty pictures before the middle of the hold is about 1.6 seconds in, while the first
    // glide, 1960 ms long, is still under way. The same spot must be dark then, which shows that
    // the bright pixel above is the pointer and not part of the video.
    EXPECT_LT(qGray(movie.frames[middle - 20].pixel(end + QPoint(2, 8))), 120) << "no pointer there before";
}

TEST_F(VideoFolder, WebmAndGifAreWrittenToo)
{
    const std::string webm = dir_.filePath("watch.webm").toStdString();
    const pladeno::testing::OffscreenNoticesAllowed shapesAndRaising;
    VideoExportRequest r = request(webm, MovieFormat::WebmVp9);
    // A box with a different shape from the stage: the width allows a scale of one half and the
    // height would allow more, so the width decides and 208 by 120 becomes 104 by 60.
    r.size = Size{104, 200};
    const VideoExportResult result = exportVideo(r);
    EXPECT_EQ(result.size, (Size{104, 60})) << "fitted, the stage's shape kept";
    const Movie movie = decodeMovie(webm);
    EXPECT_EQ(movie.codec, "vp9");
    ASSERT_FALSE(movie.frames.empty());
    EXPECT_EQ(movie.frames[0].size(), QSize(104, 60));
    ASSERT_EQ(movie.chapters.size(), 2u);
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // the file begins with this text.
    EXPECT_EQ(readFile(dir_.filePath("watch.vtt").toStdString()).rfind("WEBVTT\n\n00:00:0", 0), 0u);

    const std::string gif = dir_.filePath("watch.gif").toStdString();
    VideoExportRequest g = request(gif, MovieFormat::Gif);
    g.maxWidth = 100;
    const VideoExportResult clip = exportVideo(g);
    EXPECT_EQ(clip.size.width, 100);
    const Movie picture = decodeMovie(gif);
    EXPECT_EQ(picture.codec, "gif");
    ASSERT_GT(picture.frames.size(), 2u);
    // The result counts the pictures of the playthrough, while the file has fewer because
    // unchanged ones are merged. The duration check below makes sure the merged time is not lost.
    EXPECT_LT(picture.frames.size(), std::size_t(clip.pictures)) << "a still picture is one longer frame";
    EXPECT_NEAR(picture.duration, double(clip.durationMs) / 1000.0, 0.15);
    // The request asks for subtitles as the others do, but a GIF export writes no SubRip file
    // beside it.
    EXPECT_FALSE(QFile::exists(dir_.filePath("watch.srt")));
}

TEST_F(VideoFolder, AFolderThePlayerStopsOnOrAnInterruptedExportLeavesNothing)
{
    const pladeno::testing::OffscreenNoticesAllowed shapesAndRaising;
    VideoExportRequest cut = request(dir_.filePath("watch.mp4").toStdString());
    // Returning false stops the export. It does so from the fifth unit on, when work has already
    // begun, so there may be something to clear away.
    cut.progress = [](std::int64_t done, std::int64_t) { return done < 5; };
    EXPECT_THROW(exportVideo(cut), Error);
    EXPECT_EQ(entries(), QStringList({"demo"}));

    // Frame 7 is within the twelve frames, and its TOP value is a word where a number is needed.
    writeFile(demo_ + "7.rtf", "Message\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nx\r\nTOP\r\nten\r\n");
    try {
        exportVideo(request(dir_.filePath("watch.mp4").toStdString()));
        FAIL() << "exported a folder the player stops on";
    } catch (const ExportRefused& refused) {
        // The refusal carries its errors as a list. The good annotation on frame 3 must add
        // nothing to it, so the bad value stands there alone.
        ASSERT_EQ(refused.errors().size(), 1u);
        EXPECT_EQ(refused.errors()[0].message, "'ten' is not a valid integer value");
    }
    // The refused export used the same output name as the interrupted one, and neither may leave a
    // video or a subtitle file.
    EXPECT_EQ(entries(), QStringList({"demo"}));
}

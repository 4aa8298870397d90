// Whole exports of demo folders made on the spot: both renditions decoded
// again with FFmpeg hold the player's frames, one for one, at the
// recording's rate and close to the source; a folder the player would stop
// on writes nothing; the program's usage and exit statuses.
#include "export/webexport.h"
#include "export/webpackage.h"
#include "base/errors.h"
#include "check/output.h"
#include "tests/video/avifixture.h"
#include "video/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

using namespace pladeno;
using namespace pladeno::web;

namespace {

// Drives the exporter end to end against a small recording that carries a known number in each
// picture. The fixture writes the demo folder and hands out a matching request; a test changes the
// folder or the request, exports, then looks at the returned result, at the files on disk, or at
// both. Decoding the videos again and measuring their distance from the player's pictures is done
// by the helpers here, without the exporter's code. The command line program is run as a separate
// process, found under the directory named by an environment variable. Several tests end by
// listing the temporary folder, so a stray file or folder beside the output fails them too.
void writeFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the CR LF line ends as written. An existing file is replaced, which lets a
    // test overwrite what SetUp wrote, and the temporary stream closes at the end of the
    // statement, so the bytes are on disk before an export starts.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string binaryDir()
{
    // Without the variable the programs are looked for under the current directory, as ./bin.
    const char* dir = std::getenv("PLADENO_BINARY_DIR");
    return dir ? dir : ".";
}

// The two lists run in parallel: seconds[i] belongs to frames[i]. A file that can't be opened
// leaves both empty and the codec blank.
struct Decoded {
    std::vector<QImage> frames;
    std::vector<double> seconds; // presentation time of each
    // The name of the decoder FFmpeg picked, not of the format: AV1 reads back as "libdav1d" here.
    std::string codec;
};

// Every frame of the file's video stream as RGB, in presentation order.
Decoded decodeAll(const std::string& path)
{
    Decoded out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    out.codec = codec->name;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes what the decoder has ready, which may be no frame or several for one packet, because
    // frames can be held back for reordering. It runs after every packet and once more after the
    // flush.
    const auto take = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            QImage image(frame->width, frame->height, QImage::Format_RGB32);
            SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                             frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr,
                                             nullptr, nullptr);
            // The matrix and the range must match what the frame declares. With the wrong ones the
            // colours shift, and the comparison with the source would fail although the encoding
            // is good.
            const int* coefficients = sws_getCoefficients(frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
            sws_setColorspaceDetails(sws, coefficients, frame->color_range == AVCOL_RANGE_JPEG, coefficients, 1, 0,
                                     1 << 16, 1 << 16);
            // Format_RGB32 lies in memory as B, G, R and a filler byte on a little-endian machine,
            // so BGRA output can go straight into the image.
            std::uint8_t* planes[1] = {image.bits()};
            const int strides[1] = {static_cast<int>(image.bytesPerLine())};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sws_freeContext(sws);
            out.frames.push_back(image);
            // The timestamp counts units of the stream's time base; multiplying by it gives
            // seconds.
            out.seconds.push_back(static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index)
            avcodec_send_packet(context, packet);
        // av_read_frame hands over a reference with each packet, of other streams too, so it is
        // released whether or not the packet was decoded.
        av_packet_unref(packet);
        take();
    }
    // A null packet tells the decoder that the input is over, so it gives out the frames it still
    // holds. Without it the last ones would be missing and the frame count would be short.
    avcodec_send_packet(context, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return out;
}

// Peak signal to noise ratio in decibels over all three colour channels; higher is closer. The
// limit of 35 used below allows a mean square error of about 20.6, or some 4.5 levels per channel.
double psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    std::int64_t n = 0;
    // Only the area both pictures share counts, so a 160 x 64 rendition is compared with the 160 x
    // 63 source without its added row.
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += d * d;
                ++n;
            }
        }
    // The count is raised to at least 1, so pictures with no shared area don't divide by zero.
    const double mse = sum / static_cast<double>(std::max<std::int64_t>(1, n));
    // Equal pictures would divide by zero; 99 stands for a perfect match and passes any limit used
    // here.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Each test gets a fresh temporary folder with a recording, its pointer script and one annotation.
// The folder goes away with the fixture.
class ExportFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // File names are appended directly to this string, so the slash at its end is needed.
        demo_ = dir_.filePath("demo").toStdString() + "/";
        QDir(dir_.path()).mkpath("demo");
        recipe_.codec = "zmbv";
        recipe_.width = 160;
        recipe_.height = 63; // odd: the renditions are raised to 64
        recipe_.frames = 24;
        recipe_.keyInterval = 8;
        // Frames 5, 6 and 13 carry no picture of their own, so the exporter has to repeat the one
        // before. Frames 5 and 6 both show number 4, which covers two drops in a row.
        recipe_.drops = {5, 6, 13};
        recipe_.rate = 15;
        pladeno::testing::writeTestAvi(demo_ + "1.avi", recipe_);
        std::string script = "recorded\r\n";
        // One line for each frame, with X equal to the frame's number, so pointer[12] must have x
        // 12. The zeros pad X to four digits: 7 becomes 0007 and 12 becomes 0012.
        for (int i = 0; i < recipe_.frames; ++i)
            script += "Mouse X=" + std::string(i < 10 ? "000" : "00") + std::to_string(i) + " Y=0020\r\n";
        writeFile(demo_ + "1.dat", script);
        // A message with a window and an arrow. The arrow's name AU and colour R together give the
        // file name arrow-AUR.png that the tests look for.
        writeFile(demo_ + "3.rtf", "{\\rtf1\\ansi {\\b Hello} world\\par}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\n"
                                   "First\r\nTOP\r\n5\r\nLEFT\r\n6\r\nHEIGHT\r\n90\r\nWIDTH\r\n150\r\nGraphicName\r\nAU\r\n"
                                   "GraphicLeft\r\n10\r\nGraphicTop\r\n20\r\nGraphicColor\r\nR\r\n\r\n");
    }

    ExportRequest request(const std::string& out) const
    {
        ExportRequest r;
        r.demoPrefix = demo_;
        r.out = out;
        r.screen = {1024, 768};
        r.programFolder = dir_.filePath("program").toStdString() + "/";
        // The page is the only player file given, so a package made from this request holds no
        // other scripts or styles than lesson.js.
        r.playerFiles = {{"index.html", "<html><head></head><body><script src=\"lesson.js\"></script></body></html>"}};
        return r;
    }

    QTemporaryDir dir_;
    std::string demo_;
    pladeno::testing::AviRecipe recipe_;
};

} // namespace

TEST_F(ExportFolder, BothRenditionsHoldThePlayersFramesOneForOne)
{
    const std::string out = dir_.filePath("web").toStdString();
    std::vector<std::int32_t> told;
    ExportRequest r = request(out);
    // Returning true lets the export go on. The callback has to come once for each frame, with the
    // same total each time.
    r.progress = [&](std::int32_t done, std::int32_t total) {
        EXPECT_EQ(total, recipe_.frames);
        told.push_back(done);
        return true;
    };
    const ExportResult result = exportWeb(r);
    EXPECT_EQ(told.size(), std::size_t(recipe_.frames));
    // The checks below index into the renditions, so a wrong count must end the test here.
    ASSERT_EQ(result.renditions.size(), 2u);
    EXPECT_EQ(result.lesson.frames, recipe_.frames);
    EXPECT_EQ(result.lesson.periodMs, 70) << "15 fps: the player waits 7 x 10 ms";
    EXPECT_EQ(result.lesson.video, (Size{160, 64}));
    ASSERT_EQ(result.lesson.visits.size(), 1u);
    EXPECT_EQ(result.lesson.visits[0].caption, "First");
    // Arrow is optional and is dereferenced on the next line, so its absence has to stop the test.
    ASSERT_TRUE(result.lesson.visits[0].arrow);
    EXPECT_EQ(result.lesson.visits[0].arrow->place.left, 10);
    EXPECT_TRUE(QFile::exists(dir_.filePath("web/media/arrow-AUR.png")));
    EXPECT_EQ(result.lesson.pointer.size(), std::size_t(recipe_.frames));
    EXPECT_EQ(result.lesson.pointer[12]->x, 12);

    // The player's own frames, drop frames repeating the picture before.
    std::unique_ptr<VideoStream> player = makeFfmpegVideoOpener()->open(demo_ + "1.avi");
    StreamInfoRecord info;
    ASSERT_TRUE(player->streamInfo(info));
    ASSERT_TRUE(player->openDecompressor());
    std::vector<QImage> expected;
    for (int i = 0; i < recipe_.frames; ++i)
        expected.push_back(player->frame(i)->copy());
    EXPECT_EQ(pladeno::testing::frameNumberShown(expected[6]), 4);

    for (const char* name : {"video-av1.mp4", "video-h264.mp4"}) {
        SCOPED_TRACE(name);
        const Decoded decoded = decodeAll(dir_.filePath(QStringLiteral("web/media/") + name).toStdString());
        EXPECT_EQ(decoded.codec, std::string(name) == "video-av1.mp4" ? "libdav1d" : "h264");
        ASSERT_EQ(decoded.frames.size(), std::size_t(recipe_.frames));
        for (int i = 0; i < recipe_.frames; ++i) {
            SCOPED_TRACE(i);
            // The files keep the recording's true rate and not the rounded 70 ms period: frame 15
            // is due at 1.0 s, where 15 periods would make 1.05 s.
            EXPECT_NEAR(decoded.seconds[std::size_t(i)], i / 15.0, 1e-6);
            // The number drawn in the picture shows a frame that was shifted, lost or repeated;
            // the distance measured next shows poor quality.
            EXPECT_EQ(pladeno::testing::frameNumberShown(decoded.frames[std::size_t(i)]),
                      pladeno::testing::frameNumberShown(expected[std::size_t(i)]));
            EXPECT_GE(psnr(decoded.frames[std::size_t(i)], expected[std::size_t(i)]), 35.0);
        }
    }
    for (const EncodedRendition& rendition : result.renditions)
        EXPECT_EQ(rendition.frames, recipe_.frames);
    // rfind from position 0 can only match at the start, so this tests a prefix and leaves the
    // rest of the codec string open.
    EXPECT_EQ(result.lesson.renditions[0].type.rfind("video/mp4; codecs=\"av01.0.", 0), 0u);
    EXPECT_EQ(result.lesson.renditions[1].type.rfind("video/mp4; codecs=\"avc1.64", 0), 0u);
    // Hidden entries are listed too, so a temporary folder left behind under a dotted name would
    // show up.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"demo", "web"}));
}

TEST_F(ExportFolder, AFolderWithAnErrorWritesNothing)
{
    // The bad number stands on the seventh line: the message, EDCOLOR and its value, EDTITLE and
    // its value, TOP, then "ten".
    writeFile(demo_ + "7.rtf", "Message\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nx\r\nTOP\r\nten\r\n");
    const std::string out = dir_.filePath("web").toStdString();
    // Caught by hand because the test looks into the exception's list of errors, not just at its
    // type.
    try {
        exportWeb(request(out));
        FAIL() << "exported a folder the player stops on";
    } catch (const ExportRefused& refused) {
        ASSERT_EQ(refused.errors().size(), 1u);
        EXPECT_EQ(refused.errors()[0].line, 7);
        EXPECT_EQ(refused.errors()[0].message, "'ten' is not a valid integer value");
    }
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"demo"}));

    // The program says so as pladeno-check does, and exits 1; a package for
    // a learning platform is refused the same way.
    for (const QStringList& form : {QStringList{"--web"}, QStringList{"--scorm", "1.2"}}) {
        SCOPED_TRACE(form.join(' ').toStdString());
        QProcess program;
        program.start(QString::fromStdString(binaryDir() + "/bin/pladeno-export"),
                      form + QStringList{"--quiet", QString::fromStdString(demo_), QString::fromStdString(out)});
        // The exit code means something only once the process has ended, so a timeout stops the
        // test.
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 1);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        // The line must be the first thing on standard error: file, line number, severity and
        // code, then the text.
        EXPECT_TRUE(errors.startsWith(QString::fromStdString(demo_ + "7.rtf:7: error: number: ")))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("'ten' is not a valid integer value"))) << errors.toStdString();
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"demo"}));
    }
}

TEST_F(ExportFolder, APlatformsPackageIsOneZipWithTheLessonsSettings)
{
    ExportRequest r = request(dir_.filePath("lesson.zip").toStdString());
    r.lms = LmsFormat::Cmi5;
    r.lmsFiles = {{"cmi5.xml", "<au id=\"{{ACTIVITY_ID}}\" moveOn=\"{{MOVE_ON}}\">{{TITLE}}</au>"}};
    // The angle brackets have to come out escaped in the XML file but unchanged in the lesson's
    // own title.
    r.settings.title = "Saving <files>";
    r.settings.mode = "test";
    r.settings.tries = 5;
    const ExportResult result = exportWeb(r);
    EXPECT_EQ(result.lesson.title, "Saving <files>");
    EXPECT_EQ(result.lesson.mode, "test");
    EXPECT_EQ(result.lesson.tries, 5);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"demo", "lesson.zip"}));
    QProcess unzip;
    // Python's zipfile reads the archive independently of the exporter. testzip returns None when
    // every checksum holds; otherwise the assert gives a non-zero exit code. The names are printed
    // in archive order, so that order is checked as well.
    unzip.start("python3", {"-c",
                            "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                            "print(' '.join(z.namelist()))\nprint(z.read('cmi5.xml').decode())\n",
                            dir_.filePath("lesson.zip")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    if (unzip.error() == QProcess::FailedToStart)
        GTEST_SKIP() << "python3 is missing";
    EXPECT_EQ(unzip.exitCode(), 0);
    // The request gives no activity id, so the expected one is what the exporter fills in by
    // itself; it ends in the demo folder's name.
    EXPECT_EQ(unzip.readAllStandardOutput().toStdString(),
              "cmi5.xml index.html lesson.js media/arrow-AUR.png media/video-av1.mp4 media/video-h264.mp4\n"
              "<au id=\"https://example.com/lessons/demo\" moveOn=\"Passed\">Saving &lt;files&gt;</au>\n");
}

TEST_F(ExportFolder, AnInterruptedExportLeavesNothing)
{
    ExportRequest r = request(dir_.filePath("web").toStdString());
    // Returning false asks the exporter to stop; this happens when it reports the fifth frame,
    // with part of the work already done.
    r.progress = [](std::int32_t done, std::int32_t) { return done < 5; };
    EXPECT_THROW(exportWeb(r), Error);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"demo"}));
}

TEST_F(ExportFolder, StageHoldsWhatShowsOrTheWholeScreenAsked)
{
    ExportRequest r = request(dir_.filePath("web").toStdString());
    const ExportResult shown = exportWeb(r);
    // The window at 6, 5, 150 x 90 reaches below the 160 x 64 video.
    EXPECT_EQ(shown.lesson.stage, (LessonRect{0, 0, 160, 95}));
    r.wholeScreen = true;
    // The second export goes to the same folder and replaces the first package there.
    const ExportResult screen = exportWeb(r);
    // 160 x 63 centred on 1024 x 768.
    EXPECT_EQ(screen.lesson.stage, (LessonRect{-432, -352, 1024, 768}));
}

TEST_F(ExportFolder, WarnsOfAKeyStepTheBrowserKeepsTheKeyOf)
{
    std::string script = "recorded\r\n";
    for (int i = 0; i < recipe_.frames; ++i)
        script += "Mouse X=0001 Y=0020" + std::string(i == 3 ? " KeyCode=23" : "") + "\r\n";
    writeFile(demo_ + "1.dat", script);
    writeFile(demo_ + "3.rtf", "Close it\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nKeys\r\nTOP\r\n5\r\nLEFT\r\n6\r\n"
                               "HEIGHT\r\n90\r\nWIDTH\r\n150\r\n\r\n\r\n\r\n\r\nIM\r\n\r\n");
    const ExportResult result = exportWeb(request(dir_.filePath("web").toStdString()));
    ASSERT_EQ(result.lesson.visits.size(), 1u);
    EXPECT_EQ(result.lesson.visits[0].action, VisitAction::Key);
    std::vector<std::string> lines;
    // Other warnings may be present and are left out; exactly one of this code must remain.
    for (const Problem& p : result.warnings)
        if (p.code == "browser-key")
            lines.push_back(check::problemLine(p));
    EXPECT_EQ(lines, std::vector<std::string>{demo_ + "1.dat:5: warning: browser-key: frame 3 waits for Ctrl+W, which "
                                                      "the web player never receives: Chromium and Firefox close the "
                                                      "tab instead"});
}

// Needs no demo folder: the faulty command lines must be turned down for their arguments alone,
// with status 2, which keeps them apart from status 1 for a folder with errors.
TEST(ExportProgram, UsageAndExitStatus)
{
    struct Case {
        QStringList arguments;
        int status;
        // A piece of text that must appear somewhere in the output, so the full wording stays
        // free.
        const char* says;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: pladeno-export --web"},
        {{"--version"}, 0, "pladeno-export "},
        {{}, 2, "--web"},
        {{"--web", "only-one"}, 2, "DEMO-FOLDER OUT"},
        {{"--web", "--pace", "fast", "a", "b"}, 2, "not a pace"},
        {{"--web", "--screen", "big", "a", "b"}, 2, "not a screen size"},
        {{"--web", "--bogus", "a", "b"}, 2, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        program.start(QString::fromStdString(binaryDir() + "/bin/pladeno-export"), c.arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), c.status);
        // Both streams are joined, so the test doesn't settle which of them carries the text.
        const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << said.toStdString();
    }
}

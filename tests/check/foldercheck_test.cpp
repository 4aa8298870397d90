// Demo folders made on the spot and checked as the player would read them:
// the set-up's failures, the files beside the demo files, pictures where the
// player looks for them, the bundled sample, and the program's command line,
// exit status and JSON.
#include "check/foldercheck.h"
#include "check/output.h"
#include "base/errors.h"
#include "base/files.h"
#include "tests/video/avifixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace pladeno;
using namespace pladeno::check;

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string crlf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A block that names a picture line and places it at the screen's corner.
std::string pictureAnnotation(const std::string& pictureLine)
{
    return crlf({"Picture.", "EDCOLOR", "clWhite", "", "", "", "", "", "", "", "", "", pictureLine, "0", "0", "16",
                 "16", ""});
}

std::string sourceDir()
{
    const char* dir = std::getenv("PLADENO_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string binaryDir()
{
    const char* dir = std::getenv("PLADENO_BINARY_DIR");
    return dir ? dir : ".";
}

class DemoFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        demo_ = dir_.filePath("demo").toStdString() + "/";
        program_ = dir_.filePath("program").toStdString() + "/";
        ::mkdir(demo_.c_str(), 0700);
        ::mkdir(program_.c_str(), 0700);
        pladeno::testing::AviRecipe recipe;
        recipe.frames = 6;
        pladeno::testing::writeTestAvi(demo_ + "1.avi", recipe);
    }

    Report check(const std::string& prefix) const
    {
        CheckOptions options;
        options.programFolder = program_;
        return checkFolder(prefix, options);
    }
    Report check() const { return check(demo_); }

    static std::vector<std::string> codes(const Report& report)
    {
        std::vector<std::string> out;
        for (const Problem& p : report.problems)
            out.push_back(p.code);
        return out;
    }

    QTemporaryDir dir_;
    std::string demo_;
    std::string program_;
};

TEST_F(DemoFolder, GoodFolderIsClean)
{
    writeFile(demo_ + "1.dat", crlf({"Mouse X=0001 Y=0001", "Mouse X=0002 Y=0002", "Mouse X=0003 Y=0003",
                                     "Mouse X=0004 Y=0004", "Mouse X=0005 Y=0005", "Mouse X=0006 Y=0006"}));
    writeFile(demo_ + "2.rtf", crlf({"{\\rtf1\\ansi Hello.\\par}", "EDCOLOR", "clCream", "EDTITLE", "Hi"}));
    const Report report = check();
    EXPECT_EQ(report.frames, 6);
    EXPECT_TRUE(report.problems.empty()) << problemLine(report.problems.front());
    EXPECT_FALSE(report.setUpFails);
    ASSERT_EQ(report.walk.size(), 1u);
    EXPECT_EQ(report.walk[0].caption, "Hi");
}

TEST_F(DemoFolder, BundledSampleChecksClean)
{
    const Report report = check(sourceDir() + "/samples/");
    EXPECT_EQ(report.frames, 169);
    for (const Problem& p : report.problems)
        ADD_FAILURE() << problemLine(p);
}

struct VideoCase {
    const char* name;
    const char* message;
};

class BrokenVideo : public DemoFolder, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(BrokenVideo, FailsTheSetUpWithThePlayersMessage)
{
    const std::string name = GetParam().name;
    const std::string video = demo_ + "1.avi";
    if (name == "missing")
        std::remove(video.c_str());
    else if (name == "empty")
        writeFile(video, "");
    else if (name == "text")
        writeFile(video, "This is not a video.\r\n");
    else if (name == "fifo")
        std::remove(video.c_str()), ::mkfifo(video.c_str(), 0600);
    else if (name == "audio")
        pladeno::testing::writeAudioOnlyAvi(video);
    const Report report = check();
    ASSERT_EQ(codes(report), (std::vector<std::string>{"video"}));
    EXPECT_EQ(report.problems[0].message, GetParam().message);
    EXPECT_EQ(report.problems[0].file, video);
    EXPECT_FALSE(report.problems[0].frame);
    EXPECT_TRUE(report.setUpFails);
    EXPECT_TRUE(report.hasErrors());
}

INSTANTIATE_TEST_SUITE_P(Videos, BrokenVideo,
                         ::testing::Values(VideoCase{"missing", "Failed to open AVI file"},
                                           VideoCase{"empty", "Failed to open AVI file"},
                                           VideoCase{"text", "Failed to open AVI file"},
                                           VideoCase{"fifo", "Failed to open AVI file"},
                                           VideoCase{"audio", "Failed to open AVI stream"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoFactsTest, EmptyFrameRectangleTakesTheFormatsSizeOrFails)
{
    AviFileHeader header;
    header.isAvi = true;
    header.video = AviVideoHeader{};
    header.video->strh.dwLength = 0x80000000u;  // negative to the loop's signed test: no frame plays
    header.video->hasFormat = true;
    header.video->formatWidth = 320;
    header.video->formatHeight = 200;
    VideoFacts facts = videoFacts(header);
    EXPECT_FALSE(facts.error);
    EXPECT_EQ(facts.size, (Size{320, 200}));
    EXPECT_EQ(facts.frames, 0);

    header.video->hasFormat = false;
    EXPECT_EQ(videoFacts(header).error, "Failed to get AVI stream info");

    header.video->strh.rcRight = 64;
    header.video->strh.rcBottom = 48;
    header.video->strh.dwLength = 12;
    facts = videoFacts(header);
    EXPECT_FALSE(facts.error);
    EXPECT_EQ(facts.size, (Size{64, 48}));
    EXPECT_EQ(facts.frames, 12);
}

TEST_F(DemoFolder, UnreadableFrameScriptFailsTheSetUp)
{
    ::mkfifo((demo_ + "1.dat").c_str(), 0600);
    const Report report = check();
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].code, "frame-script");
    EXPECT_EQ(report.problems[0].message, IoError::fromErrno(EINVAL).what());
    EXPECT_TRUE(report.setUpFails);
}

TEST_F(DemoFolder, PrefixThatIsNoFolderCannotBecomeTheCurrentOne)
{
    // "intro-" is a prefix of the file names; with a frame script the set-up
    // makes it the current folder, which it is not.
    std::rename((demo_ + "1.avi").c_str(), (demo_ + "intro-1.avi").c_str());
    writeFile(demo_ + "intro-1.dat", crlf({"Mouse X=0001 Y=0001"}));
    const Report report = check(demo_ + "intro-");
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].code, "io");
    EXPECT_EQ(report.problems[0].message, "File not found");
    EXPECT_EQ(report.frames, 6);
}

TEST_F(DemoFolder, PrefixWithoutFrameScriptPlays)
{
    std::rename((demo_ + "1.avi").c_str(), (demo_ + "intro-1.avi").c_str());
    writeFile(demo_ + "intro-2.rtf", "A message.\r\n");
    writeFile(demo_ + "2.rtf", crlf({"Not this one.", "EDCOLOR", "clRed "}));
    const Report report = check(demo_ + "intro-");
    EXPECT_TRUE(report.problems.empty()) << problemLine(report.problems.front());
    ASSERT_EQ(report.walk.size(), 1u);
    EXPECT_EQ(report.walk[0].frame, 2);
}

TEST_F(DemoFolder, FolderNamedWithoutItsSeparator)
{
    std::string folder = demo_;
    folder.pop_back();
    EXPECT_EQ(withFolderSeparator(folder), demo_);
    EXPECT_EQ(withFolderSeparator(demo_), demo_);
    EXPECT_EQ(withFolderSeparator(demo_ + "intro-"), demo_ + "intro-");
    EXPECT_EQ(check(withFolderSeparator(folder)).frames, 6);
}

TEST_F(DemoFolder, FilesTheVideoAndScriptDoNotFit)
{
    writeFile(demo_ + "1.dat", crlf({"Mouse X=0001 Y=0001", "a dropped line", "KeyCode=65"}));
    writeFile(demo_ + "5.rtf", "The last frame.\r\n");
    writeFile(demo_ + "6.rtf", "One past the last.\r\n");
    writeFile(demo_ + "40.rtf", crlf({"Far past.", "EDCOLOR", "clRed "}));
    const Report report = check();
    EXPECT_EQ(codes(report), (std::vector<std::string>{"annotation-beyond-video", "annotation-beyond-video",
                                                       "script-length"}));
    EXPECT_EQ(report.problems[0].file, demo_ + "40.rtf");
    EXPECT_EQ(report.problems[1].file, demo_ + "6.rtf");
    EXPECT_NE(report.problems[2].message.find("2 lines"), std::string::npos);
    EXPECT_FALSE(report.hasErrors());
}

TEST_F(DemoFolder, MisnamedDemoFiles)
{
    for (const char* name : {"1.AVI", "01.rtf", "3.RTF", "1.dat.txt", "007.rtf", "notes.txt", "2.avi", "star.bmp"})
        writeFile(demo_ + name, "x");
    const Report report = check();
    std::vector<std::string> names;
    for (const Problem& p : report.problems) {
        EXPECT_EQ(p.code, "unused-file");
        names.push_back(p.file.substr(demo_.size()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"007.rtf", "01.rtf", "1.AVI", "1.dat.txt", "3.RTF"}));
}

TEST_F(DemoFolder, PicturesWhereThePlayerLooks)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(demo_ + "a.bmp"), "BMP"));
    // Beside the program first: a bad file there wins over a good one in the demo.
    ASSERT_TRUE(picture.save(QString::fromStdString(demo_ + "b.bmp"), "BMP"));
    writeFile(program_ + "b.bmp", "BM but no bitmap");
    writeFile(demo_ + "1.rtf", pictureAnnotation("C:\\pictures\\a.bmp"));
    writeFile(demo_ + "2.rtf", pictureAnnotation("missing.png"));
    writeFile(demo_ + "3.rtf", pictureAnnotation("b.bmp"));
    const Report report = check();
    EXPECT_EQ(codes(report), (std::vector<std::string>{"picture-folder", "picture-missing", "picture"}));
    EXPECT_EQ(report.problems[0].line, 13);
    EXPECT_EQ(report.problems[2].message, "Bitmap image is not valid");
    EXPECT_EQ(report.problems[2].frame, 3);
    EXPECT_EQ(report.stopFrame, 3);
    ASSERT_EQ(report.walk.size(), 2u);
    EXPECT_EQ(report.walk[0].pictures.size(), 1u);
}

// The player moves the arrow only when a block loads one: a place given
// without a GraphicColor shows nothing.
TEST_F(DemoFolder, ArrowPlacedWithoutLoadingAnArrow)
{
    const auto file = [](const char* left, bool load) {
        std::string bytes = "{\\rtf1 x}\r\nEDCOLOR\r\nclCream\r\n\r\n\r\n\r\n\r\n\r\nGraphicName\r\nAR\r\n"
                            "GraphicLeft\r\n";
        return bytes + left + "\r\nGraphicTop\r\n7\r\n" + (load ? "GraphicColor\r\nR\r\n" : "\r\n");
    };
    writeFile(demo_ + "1.rtf", file("5", true));
    writeFile(demo_ + "3.rtf", file("40", false));
    const Report report = check();
    ASSERT_EQ(codes(report), (std::vector<std::string>{"arrow-not-loaded"}));
    EXPECT_EQ(report.problems[0].file, demo_ + "3.rtf");
    EXPECT_EQ(report.problems[0].line, 12);
    EXPECT_EQ(report.problems[0].frame, 3);
}

TEST_F(DemoFolder, AnnotationTooLargeFailsToLoad)
{
    std::ofstream(demo_ + "1.rtf").seekp(static_cast<std::streamoff>(kMaxAnnotationBytes)) << 'x';
    const Report report = check();
    ASSERT_EQ(codes(report), (std::vector<std::string>{"message"}));
    EXPECT_EQ(report.problems[0].message, "Failed to Load Stream");
    EXPECT_EQ(report.stopFrame, 1);
}

TEST_F(DemoFolder, OffScreenAndCoveredClickOnTheScreensAskedFor)
{
    writeFile(demo_ + "1.dat", crlf({"Mouse X=0001 Y=0001", "Mouse X=0010 Y=0010"}));
    // Interactive, its window over the recorded spot and reaching far right.
    writeFile(demo_ + "1.rtf", crlf({"Click it.", "EDCOLOR", "clWhite", "", "TOP", "0", "LEFT", "0", "HEIGHT", "100",
                                     "WIDTH", "2000", "", "", "", "", "IM", ""}));
    CheckOptions options;
    options.programFolder = program_;
    options.screens = {{1024, 768}};
    const Report report = checkFolder(demo_, options);
    std::vector<std::string> found = codes(report);
    EXPECT_EQ(found, (std::vector<std::string>{"off-screen", "click-covered", "script-length"}));
}

// ---- the program ------------------------------------------------------------

struct CheckerRun {
    int status;
    std::string out;
    std::string err;
};

CheckerRun runChecker(const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromStdString(binaryDir() + "/bin/pladeno-check"), arguments);
    if (!process.waitForFinished(60000))
        return {-1, {}, {}};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

TEST_F(DemoFolder, ExitStatusAndStrict)
{
    const QString demo = QString::fromStdString(demo_);
    EXPECT_EQ(runChecker({demo}).status, 0);
    writeFile(demo_ + "01.rtf", "x");
    EXPECT_EQ(runChecker({demo}).status, 0);
    EXPECT_EQ(runChecker({"--strict", demo}).status, 1);
    writeFile(demo_ + "1.rtf", crlf({"x", "EDCOLOR", "clRed "}));
    const CheckerRun failed = runChecker({demo});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find(demo_ + "1.rtf:3: error: colour: frame 1: 'clRed ' is not a valid integer value\n"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("playback stops at frame 1"), std::string::npos);
}

TEST(CheckerCommandLine, WrongUsageExitsWithTwo)
{
    for (const QStringList& arguments :
         {QStringList{"--frobnicate"}, QStringList{"a", "b"}, QStringList{"--screen"}, QStringList{"--screen", "1024"},
          QStringList{"--screen=0x768"}, QStringList{"--screen", "-5x5"}}) {
        const CheckerRun run = runChecker(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_NE(run.err.find("Try 'pladeno-check --help'"), std::string::npos);
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(CheckerCommandLine, HelpAndVersion)
{
    const CheckerRun help = runChecker({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: pladeno-check", 0), 0u);
    const CheckerRun version = runChecker({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("pladeno-check ", 0), 0u);
}

TEST_F(DemoFolder, JsonListsEveryProblemWithItsFields)
{
    writeFile(demo_ + "1.dat", crlf({"Mouse X=0001 Y=0001", "Mouse X=412 Y=318"}));
    writeFile(demo_ + "3.RTF", "x");
    writeFile(demo_ + "2.rtf", crlf({"Caf\xe9.", "EDCOLOR", "clWhite", "EDTITLE", "\xc0 la carte"}));
    const CheckerRun run = runChecker({"--json", "--walk", "--screen", "800x600", QString::fromStdString(demo_)});
    EXPECT_EQ(run.status, 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    const QJsonObject root = document.object();
    EXPECT_EQ(root["folder"].toString().toStdString(), demo_);
    EXPECT_EQ(root["frames"].toInt(), 6);
    const QJsonArray problems = root["problems"].toArray();
    // The message keeps the information window's first place, which an
    // 800x600 screen does not hold.
    std::vector<std::string> found;
    for (const QJsonValue& problem : problems)
        found.push_back(problem.toObject()["code"].toString().toStdString());
    ASSERT_EQ(found, (std::vector<std::string>{"number", "off-screen", "script-length", "unused-file"}));
    const QJsonObject first = problems[0].toObject();
    EXPECT_EQ(first["file"].toString().toStdString(), demo_ + "1.dat");
    EXPECT_EQ(first["line"].toInt(), 2);
    EXPECT_EQ(first["frame"].toInt(), 1);
    EXPECT_EQ(first["severity"].toString(), "error");
    EXPECT_EQ(first["code"].toString(), "number");
    EXPECT_EQ(first["message"].toString(), "'412 ' is not a valid integer value");
    EXPECT_EQ(problems[1].toObject()["frame"].toInt(), 2);
    EXPECT_EQ(problems[1].toObject()["severity"].toString(), "warning");
    EXPECT_TRUE(problems[2].toObject()["frame"].isNull());
    EXPECT_TRUE(problems[2].toObject()["line"].isNull());
    const QJsonArray walk = root["walk"].toArray();
    ASSERT_EQ(walk.size(), 1);
    EXPECT_EQ(walk[0].toObject()["caption"].toString(), QString::fromUtf8("\xc3\x80 la carte"));
    EXPECT_EQ(walk[0].toObject()["action"].toString(), "press Space");
}

} // namespace

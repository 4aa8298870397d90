// Demo folders made on the spot and checked as the player would read them:
// the set-up's failures, the files beside the demo files, pictures where the
// player looks for them, the bundled sample, and the program's command line,
// exit status and JSON.
#include "check/browserkeys.h"
#include "check/foldercheck.h"
#include "demo/demofolder.h"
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

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>

using namespace pladeno;
using namespace pladeno::check;

namespace {

// Replaces the file if it exists. Binary mode keeps the bytes as given, and the temporary stream
// closes at the end of the statement, so the file is complete before a check reads it.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The last line gets its CR LF too, so a trailing "" in the list adds an empty line to the file.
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
    // Falls back to the current directory, so without the variable the bundled sample is found
    // only when the tests run from the source folder.
    const char* dir = std::getenv("PLADENO_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string binaryDir()
{
    // The checker program is looked for under bin/ in this folder.
    const char* dir = std::getenv("PLADENO_BINARY_DIR");
    return dir ? dir : ".";
}

// Gives each test its own temporary folder with a demo/ that holds a playable video of six frames
// (0 to 5) and an empty program/. Tests add or replace files and then call check(). Nothing
// carries over from one test to the next.
class DemoFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // in a folder that was not made.
        ASSERT_TRUE(dir_.isValid());
        // The checker takes a prefix and puts file names directly after it, so the slash at the
        // end matters: the prefix "x/demo" would name "x/demo1.avi".
        demo_ = dir_.filePath("demo").toStdString() + "/";
        program_ = dir_.filePath("program").toStdString() + "/";
        ::mkdir(demo_.c_str(), 0700);
        ::mkdir(program_.c_str(), 0700);
        pladeno::testing::AviRecipe recipe;
        recipe.frames = 6;
        pladeno::testing::writeTestAvi(demo_ + "1.avi", recipe);
    }

    // Points the checker at this test's own program folder, which is empty unless the test fills
    // it, so the pictures found depend on the test's files alone.
    Report check(const std::string& prefix) const
    {
        CheckOptions options;
        options.programFolder = program_;
        return checkFolder(prefix, options);
    }
    Report check() const { return check(demo_); }

    // Keeps the report's order and its duplicates, so comparing with a list checks which problems
    // there are, how many, and in what order.
    static std::vector<std::string> codes(const Report& report)
    {
        std::vector<std::string> out;
        for (const Problem& p : report.problems)
            out.push_back(p.code);
        return out;
    }

    // Deletes the whole tree when the test ends; the two paths below point into it.
    QTemporaryDir dir_;
    std::string demo_;
    std::string program_;
};

TEST_F(DemoFolder, GoodFolderIsClean)
{
    // One mouse line for each of the six frames, so the script's length fits the video.
    writeFile(demo_ + "1.dat", crlf({"Mouse X=0001 Y=0001", "Mouse X=0002 Y=0002", "Mouse X=0003 Y=0003",
                                     "Mouse X=0004 Y=0004", "Mouse X=0005 Y=0005", "Mouse X=0006 Y=0006"}));
    writeFile(demo_ + "2.rtf", crlf({"{\\rtf1\\ansi Hello.\\par}", "EDCOLOR", "clCream", "EDTITLE", "Hi"}));
    const Report report = check();
    EXPECT_EQ(report.frames, 6);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(report.problems.empty()) << problemLine(report.problems.front());
    EXPECT_FALSE(report.setUpFails);
    ASSERT_EQ(report.walk.size(), 1u);
    EXPECT_EQ(report.walk[0].caption, "Hi");
}

TEST_F(DemoFolder, AFolderWithoutStepsIsWarnedAboutOnlyForATest)
{
    // A message without a 1.dat has no click to score. The same folder is checked twice, and only
    // test mode makes the difference.
    writeFile(demo_ + "2.rtf", crlf({"{\\rtf1\\ansi Hello.\\par}"}));
    CheckOptions options;
    options.programFolder = program_;
    EXPECT_TRUE(checkFolder(demo_, options).problems.empty());
    options.testMode = true;
    EXPECT_EQ(codes(checkFolder(demo_, options)), std::vector<std::string>{"test-without-steps"});

    // One click step is enough to score.
    writeFile(demo_ + "1.dat", crlf({"Mouse X=0001 Y=0001", "Mouse X=0002 Y=0002", "Mouse X=0003 Y=0003",
                                     "Mouse X=0004 Y=0004", "Mouse X=0005 Y=0005", "Mouse X=0006 Y=0006"}));
    // The IM near the end makes the block interactive. Together with the recorded mouse positions
    // in 1.dat, that gives the test its step.
    writeFile(demo_ + "2.rtf", crlf({"Click here.", "EDCOLOR", "clWhite", "", "TOP", "0", "LEFT", "0", "HEIGHT",
                                     "100", "WIDTH", "100", "", "", "", "", "IM", ""}));
    const Report stepped = checkFolder(demo_, options);
    // Looks for the one code instead of an empty list, so other warnings about this folder do not
    // fail the test.
    for (const Problem& p : stepped.problems)
        EXPECT_NE(p.code, "test-without-steps") << problemLine(p);
}

TEST_F(DemoFolder, BundledSampleChecksClean)
{
    // The samples folder is read in place, and its path must end in a slash like any other folder
    // prefix.
    const Report report = check(sourceDir() + "/samples/");
    EXPECT_EQ(report.frames, 169);
    // Adds a failure for each problem, so a broken sample shows its whole list in one run.
    for (const Problem& p : report.problems)
        ADD_FAILURE() << problemLine(p);
}

// The name does two jobs: it picks the damage in the test body and names the test.
struct VideoCase {
    const char* name;
    const char* message;
};

// DemoFolder is a plain fixture, so WithParamInterface adds the parameter without a second Test
// base.
class BrokenVideo : public DemoFolder, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(BrokenVideo, FailsTheSetUpWithThePlayersMessage)
{
    const std::string name = GetParam().name;
    const std::string video = demo_ + "1.avi";
    // The fixture has already written a good 1.avi. The fifo case removes it first because mkfifo
    // fails on a name that exists. With no writer at the other end, a plain blocking open of that
    // FIFO would hang the test.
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
    // An ASSERT, because the lines below index the first problem.
    ASSERT_EQ(codes(report), (std::vector<std::string>{"video"}));
    EXPECT_EQ(report.problems[0].message, GetParam().message);
    EXPECT_EQ(report.problems[0].file, video);
    // A failure in the set-up comes before any frame, so the problem carries no frame number.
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

// Videos whose header the old header-only reading took for sound: the
// player's own reader stops on each, at its set-up (frame -1) or at a frame
// of the loop, with its own message.
struct DamagedVideo {
    const char* name;
    // Edits the whole file in memory after the recipe has written it. It may also shorten the
    // vector, as the two cut_ rows do.
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* message;
    int frame;  // -1: the set-up
    const char* codec = "msvideo1";
    // Frame numbers handed to the recipe's drops. The all_frames_empty row lists 0 to 5, the whole
    // video, and needs no damage of its own.
    std::set<int> drops = {};
};

class QuietFfmpeg : public ::testing::Environment {
public:
    void SetUp() override { av_log_set_level(AV_LOG_FATAL); } // the damage is meant
};
// The initializer registers the environment while statics are set up, before the tests run.
// GoogleTest owns the object from then on, so it must not be deleted here.
const auto* const kQuietFfmpeg = ::testing::AddGlobalTestEnvironment(new QuietFfmpeg);

using Bytes = std::vector<std::uint8_t>;

// The 8 steps over the chunk's four-character code and its 32-bit size to the first byte of its
// data. Offsets added to the result are fields of the AVI stream header: 4 is the codec handler
// and 32 the number of frames.
std::size_t strhData(const Bytes& b) { return pladeno::testing::findFourCC(b, "strh") + 8; }
// The data is a bitmap header, with the width at offset 4 and the compression code at 16.
std::size_t strfData(const Bytes& b) { return pladeno::testing::findFourCC(b, "strf") + 8; }
// Takes the raw 32 bits, so a negative width goes in as two's complement: -801 is stored as
// 0xFFFFFCDF.
void setFormatWidth(Bytes& b, std::uint32_t width) { pladeno::testing::putLe32(b, strfData(b) + 4, width); }

// The data of the stream's `n`th frame chunk.
std::size_t frameChunk(const Bytes& b, int n)
{
    // Starting at "movi" skips the headers. Each search begins 4 bytes past the last tag found, or
    // it would find the same one again. For n = 3 the loop runs four times and stops at the fourth
    // chunk. A frame whose own data held the bytes "00dc" would throw off the count.
    std::size_t at = pladeno::testing::findFourCC(b, "movi");
    for (int i = 0; i <= n; ++i)
        at = pladeno::testing::findFourCC(b, "00dc", at + 4);
    return at + 8;
}

// Each row names the message and the frame where playback ends. Rows with -1 must fail in the
// set-up; only zmbv_bits_flipped gets as far as the loop. cut_format ends the file 20 bytes into a
// 40-byte bitmap header.
const DamagedVideo kDamagedVideos[] = {
    {"unknown_codec",
     [](Bytes& b) {
         // The codec is named in both the stream header and the format, so both are overwritten;
         // one left intact could still identify the decoder.
         for (const std::size_t at : {strhData(b) + 4, strfData(b) + 16})
             std::copy_n("XXXX", 4, b.begin() + static_cast<std::ptrdiff_t>(at));
     },
     "Failed to start AVI decompression", -1},
    {"cut_header", [](Bytes& b) { b.resize(strhData(b) + 40); }, "Failed to open AVI file", -1},
    {"cut_format", [](Bytes& b) { b.resize(strfData(b) + 20); }, "Failed to open AVI file", -1},
    {"zero_frames", [](Bytes& b) { pladeno::testing::putLe32(b, strhData(b) + 32, 0); },
     "Failed to decompress AVI frame", -1},
    {"all_frames_empty", [](Bytes&) {}, "Failed to decompress AVI frame", -1, "msvideo1", {0, 1, 2, 3, 4, 5}},
    {"width_65535", [](Bytes& b) { setFormatWidth(b, 65535); }, "Failed to start AVI decompression", -1},
    {"width_0x7fffffff", [](Bytes& b) { setFormatWidth(b, 0x7fffffff); }, "Failed to start AVI decompression", -1},
    {"width_minus_801", [](Bytes& b) { setFormatWidth(b, std::uint32_t(-801)); },
     "Failed to start AVI decompression", -1},
    {"width_0", [](Bytes& b) { setFormatWidth(b, 0); }, "Failed to start AVI decompression", -1},
    {"zmbv_bits_flipped",
     [](Bytes& b) {
         // Changes bytes 1 to 8 of frame 3's data and leaves byte 0 and the chunk's size alone, so
         // frames 0 to 2 still decode and the file's structure holds.
         const std::size_t at = frameChunk(b, 3);
         for (std::size_t i = 1; i < 9; ++i)
             b[at + i] ^= 0x5a;
     },
     "Failed to decompress AVI frame", 3, "zmbv"},
};

// Runs each row on the fixture's folder, replacing the fixture's own video.
class DamagedVideoTest : public DemoFolder, public ::testing::WithParamInterface<DamagedVideo> {};

TEST_P(DamagedVideoTest, StopsWhereThePlayerStops)
{
    const DamagedVideo& c = GetParam();
    pladeno::testing::AviRecipe recipe;
    recipe.frames = 6;
    recipe.codec = c.codec;
    if (recipe.codec == "zmbv")
        recipe.pixelFormat = "bgr0";
    recipe.drops = c.drops;
    const std::string video = demo_ + "1.avi";
    // The order matters: the recipe writes a whole file, the bytes are read back, damaged in
    // memory and written over it. The damage functions search for chunk tags, so they need the
    // finished file.
    pladeno::testing::writeTestAvi(video, recipe);
    Bytes bytes = pladeno::testing::readBytes(video);
    c.damage(bytes);
    pladeno::testing::writeBytes(video, bytes);

    const Report report = check();
    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_TRUE(report.hasErrors()) << summaryLine(report);
    const Problem& first = report.problems.front();
    EXPECT_EQ(first.code, "video");
    EXPECT_EQ(first.message, c.message);
    EXPECT_EQ(first.file, video);
    // An absent frame reads as -1, the table's mark for the set-up, so one number drives the three
    // checks. For zmbv_bits_flipped, with 3, the set-up must succeed and both frames must be 3;
    // for the others the set-up fails and both are absent.
    EXPECT_EQ(first.frame.value_or(-1), c.frame);
    EXPECT_EQ(report.setUpFails, c.frame < 0);
    EXPECT_EQ(report.stopFrame.value_or(-1), c.frame);

    // Without decoding, the set-up's failures show all the same.
    CheckOptions quick;
    quick.programFolder = program_;
    quick.decode = false;
    const Report header = checkFolder(demo_, quick);
    // The damage of zmbv_bits_flipped is in frame data, which is not decoded here, so that row
    // must show no error; the rows with -1 still must.
    EXPECT_EQ(header.hasErrors(), c.frame < 0);
}

INSTANTIATE_TEST_SUITE_P(Videos, DamagedVideoTest, ::testing::ValuesIn(kDamagedVideos),
                         [](const auto& info) { return std::string(info.param.name); });

// A header that counts a billion frames over a file of six: the loop ends
// after the sixth, and the report says both counts.
TEST_F(DemoFolder, HeaderCountingMoreFramesThanTheFileHolds)
{
    const std::string video = demo_ + "1.avi";
    Bytes bytes = pladeno::testing::readBytes(video);
    // Offset 32 of the stream header is its frame count; the six frame chunks stay untouched.
    pladeno::testing::putLe32(bytes, strhData(bytes) + 32, 1000000000);
    pladeno::testing::writeBytes(video, bytes);
    // Frames count from 0, so 5.rtf belongs to the sixth and last frame, while 7.rtf has no frame
    // in the file although the header's count would allow it.
    writeFile(demo_ + "5.rtf", "The last frame.\r\n");
    writeFile(demo_ + "7.rtf", "Past the last.\r\n");

    const Report report = check();
    EXPECT_FALSE(report.hasErrors());
    EXPECT_EQ(report.frames, 6);
    EXPECT_EQ(codes(report), (std::vector<std::string>{"video-length", "annotation-beyond-video"}));
    EXPECT_EQ(report.problems[0].message,
              "the header says 1000000000 frames, the file holds 6; playback ends after frame 5");
    EXPECT_EQ(summaryLine(report), demo_ + ": 0 errors, 2 warnings; plays all 6 frames");
    // Only the message that playback reaches is in the walk, so 7.rtf is missing from it.
    ASSERT_EQ(report.walk.size(), 1u);
    EXPECT_EQ(report.walk[0].frame, 5);
}

TEST_F(DemoFolder, UnreadableFrameScriptFailsTheSetUp)
{
    ::mkfifo((demo_ + "1.dat").c_str(), 0600);
    // The script is now a FIFO with no writer. A plain blocking open would wait forever, so a hang
    // here means the file's type was not considered.
    const Report report = check();
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].code, "frame-script");
    EXPECT_EQ(report.problems[0].message, "1.dat is a FIFO, not a file");
    EXPECT_TRUE(report.setUpFails);
}

// A demo folder comes from other people: a link in it is followed only while
// it stays inside, and one that leads out is an error naming where it leads.
TEST_F(DemoFolder, LinksLeadingOutOfTheFolderAreErrorsNamingWhereTheyLead)
{
    // The messages name the resolved target. Where the temporary folder is itself reached through
    // a link, the path as given would differ from it.
    const std::string root = std::filesystem::canonical(dir_.path().toStdString()).string() + "/";
    // Lies beside demo/, not in it, so "../secret.rtf" seen from the demo folder leads out.
    writeFile(root + "secret.rtf", crlf({"{\\rtf1 secret}", "EDCOLOR", "clWhite"}));
    ::mkdir((demo_ + "parts").c_str(), 0700);
    writeFile(demo_ + "parts/two.rtf", crlf({"{\\rtf1 fine}", "EDCOLOR", "clWhite"}));
    ASSERT_EQ(::symlink("../secret.rtf", (demo_ + "1.rtf").c_str()), 0);
    // This link stays inside the folder. Its proof is that 2.rtf does not appear in the expected
    // list.
    ASSERT_EQ(::symlink("parts/two.rtf", (demo_ + "2.rtf").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self/environ", (demo_ + "3.rtf").c_str()), 0);
    ASSERT_EQ(::symlink("../secret.rtf", (demo_ + "1.dat").c_str()), 0);
    const Report report = check();
    std::vector<std::string> lines;
    // Cuts the demo folder's path from the file name to keep the expected lines short.
    for (const Problem& p : report.problems)
        lines.push_back(p.file.substr(demo_.size()) + " " + p.code + " " + p.message);
    // /proc/self resolves to the folder of the process that asks. The check runs inside this test
    // process, so both sides get the same number.
    const std::string ownProcess = std::filesystem::canonical("/proc/self").string();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "1.dat frame-script 1.dat is a link to " + root + "secret.rtf, outside the demo folder",
                         "1.rtf io 1.rtf is a link to " + root + "secret.rtf, outside the demo folder",
                         "3.rtf io 3.rtf is a link to " + ownProcess + "/environ, outside the demo folder",
                     }));
}

TEST_F(DemoFolder, NamesThatHoldNoFrameScriptAreErrors)
{
    ::mkdir((demo_ + "1.dat").c_str(), 0700);
    Report report = check();
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].code, "frame-script");
    EXPECT_EQ(report.problems[0].message, "1.dat is a folder, not a file");
    ::rmdir((demo_ + "1.dat").c_str());
    // The folder had to go first, since symlink fails on an existing name. The link now points to
    // itself, so resolving it never ends at a file.
    ASSERT_EQ(::symlink("1.dat", (demo_ + "1.dat").c_str()), 0);
    report = check();
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].message, "1.dat is a loop of symbolic links");
}

TEST_F(DemoFolder, AByteOrderMarkBeforeTheRtfIsWarnedAboutAndSkipped)
{
    // The three bytes of the mark come before the "{\rtf1" that would otherwise open the file.
    writeFile(demo_ + "2.rtf", "\xEF\xBB\xBF" + crlf({"{\\rtf1\\ansi Hello.\\par}", "EDCOLOR", "clCream", "EDTITLE", "Hi"}));
    CheckOptions options;
    options.programFolder = program_;
    options.messageTexts = true;
    const Report report = checkFolder(demo_, options);
    ASSERT_EQ(codes(report), (std::vector<std::string>{"utf8-bom"}));
    EXPECT_EQ(report.problems[0].line, 1);
    EXPECT_EQ(report.problems[0].message,
              "the file begins with a UTF-8 byte-order mark before {\\rtf; the player skips it, other RTF readers "
              "may not");
    ASSERT_EQ(report.walk.size(), 1u);
    // The caption comes from a later line of the same block, so the rest of the file is read as
    // usual despite the mark.
    EXPECT_EQ(report.walk[0].caption, "Hi");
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
    // The video is opened through the prefix and still counted, although the set-up fails.
    EXPECT_EQ(report.frames, 6);
}

TEST_F(DemoFolder, PrefixWithoutFrameScriptPlays)
{
    std::rename((demo_ + "1.avi").c_str(), (demo_ + "intro-1.avi").c_str());
    writeFile(demo_ + "intro-2.rtf", "A message.\r\n");
    // A decoy: 'clRed ' with its trailing space is an invalid colour, so reading this file instead
    // of intro-2.rtf would put a problem in the report.
    writeFile(demo_ + "2.rtf", crlf({"Not this one.", "EDCOLOR", "clRed "}));
    const Report report = check(demo_ + "intro-");
    EXPECT_TRUE(report.problems.empty()) << problemLine(report.problems.front());
    ASSERT_EQ(report.walk.size(), 1u);
    EXPECT_EQ(report.walk[0].frame, 2);
}

TEST_F(DemoFolder, FolderNamedWithoutItsSeparator)
{
    std::string folder = demo_;
    // Drops the final slash, leaving the folder as a user might type it.
    folder.pop_back();
    EXPECT_EQ(withFolderSeparator(folder), demo_);
    EXPECT_EQ(withFolderSeparator(demo_), demo_);
    // No folder has this name, so it stays a prefix of file names and gets no separator.
    EXPECT_EQ(withFolderSeparator(demo_ + "intro-"), demo_ + "intro-");
    EXPECT_EQ(check(withFolderSeparator(folder)).frames, 6);
}

TEST_F(DemoFolder, FilesTheVideoAndScriptDoNotFit)
{
    // The middle line is neither a mouse nor a key record and does not count, so three lines in
    // the file make a script of 2 lines for six frames.
    writeFile(demo_ + "1.dat", crlf({"Mouse X=0001 Y=0001", "a dropped line", "KeyCode=65"}));
    writeFile(demo_ + "5.rtf", "The last frame.\r\n");
    writeFile(demo_ + "6.rtf", "One past the last.\r\n");
    // The bad colour would be an error in a message that is played. Since frame 40 never comes,
    // only the warning about its number is expected.
    writeFile(demo_ + "40.rtf", crlf({"Far past.", "EDCOLOR", "clRed "}));
    const Report report = check();
    EXPECT_EQ(codes(report), (std::vector<std::string>{"annotation-beyond-video", "annotation-beyond-video",
                                                       "script-length"}));
    // In frame order, not as text.
    EXPECT_EQ(report.problems[0].file, demo_ + "6.rtf");
    EXPECT_EQ(report.problems[1].file, demo_ + "40.rtf");
    EXPECT_NE(report.problems[2].message.find("2 lines"), std::string::npos);
    EXPECT_FALSE(report.hasErrors());
}

TEST_F(DemoFolder, MisnamedDemoFiles)
{
    // Eleven of the fourteen names are reported. notes.txt, 2.avi and star.bmp are passed over
    // without a word, as they are not near misses of a name the player reads.
    for (const char* name : {"1.AVI", "01.rtf", "3.RTF", "1.dat.txt", "007.rtf", "notes.txt", "2.avi", "star.bmp",
                             "+4.rtf", "4.0.rtf", "0x4.rtf", "2147483648.rtf", "0128.rtf", "01000.rtf"})
        writeFile(demo_ + name, "x");
    const Report report = check();
    std::vector<std::string> names;
    // Names with the same number follow in byte order: "01.rtf", "1.AVI" and "1.dat.txt" all count
    // as 1. 2147483648 is one more than a 32-bit signed integer holds, so it gets a message of its
    // own.
    for (const Problem& p : report.problems) {
        EXPECT_EQ(p.code, "unused-file");
        names.push_back(p.file.substr(demo_.size()));
    }
    // In the order of their numbers: 128 before 1000.
    EXPECT_EQ(names, (std::vector<std::string>{"01.rtf", "1.AVI", "1.dat.txt", "3.RTF", "+4.rtf", "0x4.rtf",
                                               "4.0.rtf", "007.rtf", "0128.rtf", "01000.rtf", "2147483648.rtf"}));
    // The fifth name in the list above. The message gives the plain spelling the player would
    // open.
    EXPECT_EQ(report.problems[4].message, "the player never reads \"+4.rtf\"; it reads \"4.rtf\"");
    EXPECT_EQ(report.problems.back().message, "the player never reads \"2147483648.rtf\": no frame has that number");
}

TEST_F(DemoFolder, PicturesWhereThePlayerLooks)
{
    // A real bitmap, so that a picture that is found also loads.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(demo_ + "a.bmp"), "BMP"));
    // Beside the program first: a bad file there wins over a good one in the demo.
    ASSERT_TRUE(picture.save(QString::fromStdString(demo_ + "b.bmp"), "BMP"));
    // Has the "BM" signature of a bitmap and nothing valid after it. If the demo's good b.bmp were
    // chosen instead, frame 3 would show no error.
    writeFile(program_ + "b.bmp", "BM but no bitmap");
    writeFile(demo_ + "1.rtf", pictureAnnotation("C:\\pictures\\a.bmp"));
    writeFile(demo_ + "2.rtf", pictureAnnotation("missing.png"));
    writeFile(demo_ + "3.rtf", pictureAnnotation("b.bmp"));
    const Report report = check();
    EXPECT_EQ(codes(report), (std::vector<std::string>{"picture-folder", "picture-missing", "picture"}));
    EXPECT_EQ(report.problems[0].line, 13);
    EXPECT_EQ(report.problems[2].message, "Bitmap image is not valid");
    EXPECT_EQ(report.problems[2].frame, 3);
    // A missing picture does not stop playback, but an invalid one does. The walk below therefore
    // holds frames 1 and 2 and not 3.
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
    // Frame 1 loads an arrow and gives no warning. Frame 3 moves it to 40 without loading one, so
    // the warning names 3.rtf, even though an arrow was loaded earlier.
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
    // Seeking to the limit and writing one byte makes a file of kMaxAnnotationBytes + 1 bytes
    // without producing its content.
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
    // On a screen 1024 wide the 2000-wide window runs 976 past the right edge.
    options.screens = {{1024, 768}};
    const Report report = checkFolder(demo_, options);
    std::vector<std::string> found = codes(report);
    EXPECT_EQ(found, (std::vector<std::string>{"off-screen", "click-covered", "script-length"}));
}

// ---- the program ------------------------------------------------------------

struct CheckerRun {
    // The program's exit code, or -1 when it crashed, did not start or ran out of time.
    int status;
    std::string out;
    std::string err;
};

CheckerRun runChecker(const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromStdString(binaryDir() + "/bin/pladeno-check"), arguments);
    // False also when the program could not be started, so a wrong binary folder shows up as
    // status -1.
    if (!process.waitForFinished(60000))
        return {-1, {}, {}};
    // After a crash the exit code means nothing, so it is used only for a normal exit.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

TEST_F(DemoFolder, ExitStatusAndStrict)
{
    const QString demo = QString::fromStdString(demo_);
    EXPECT_EQ(runChecker({demo}).status, 0);
    // An unused file is a warning: the status stays 0 until --strict makes it 1.
    writeFile(demo_ + "01.rtf", "x");
    EXPECT_EQ(runChecker({demo}).status, 0);
    EXPECT_EQ(runChecker({"--strict", demo}).status, 1);
    // The trailing space makes the colour invalid. It is the file's third line, hence ":3:" in the
    // output.
    writeFile(demo_ + "1.rtf", crlf({"x", "EDCOLOR", "clRed "}));
    const CheckerRun failed = runChecker({demo});
    EXPECT_EQ(failed.status, 1);
    // Searches the output instead of comparing it whole, since 01.rtf still adds its own warning.
    EXPECT_NE(failed.out.find(demo_ + "1.rtf:3: error: colour: frame 1: 'clRed ' is not a valid integer value\n"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("playback stops at frame 1"), std::string::npos);
}

TEST(CheckerCommandLine, WrongUsageExitsWithTwo)
{
    // An unknown option, two folders, and a screen with no size, no height, a zero width or a
    // negative width.
    for (const QStringList& arguments :
         {QStringList{"--frobnicate"}, QStringList{"a", "b"}, QStringList{"--screen"}, QStringList{"--screen", "1024"},
          QStringList{"--screen=0x768"}, QStringList{"--screen", "-5x5"}}) {
        const CheckerRun run = runChecker(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_NE(run.err.find("Try 'pladeno-check --help'"), std::string::npos);
        // Usage errors go to the error stream alone, so a caller reading standard output gets
        // nothing to mistake for a report.
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(CheckerCommandLine, HelpAndVersion)
{
    const CheckerRun help = runChecker({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(help.out.rfind("Usage: pladeno-check", 0), 0u);
    const CheckerRun version = runChecker({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("pladeno-check ", 0), 0u);
}

TEST_F(DemoFolder, JsonListsEveryProblemWithItsFields)
{
    // The X field is four characters wide, so "412 Y=" yields "412 " with its trailing space,
    // which integer parsing refuses.
    writeFile(demo_ + "1.dat", crlf({"Mouse X=0001 Y=0001", "Mouse X=412 Y=318"}));
    writeFile(demo_ + "3.RTF", "x");
    // \xe9 and \xc0 are code page 1252 bytes and not valid UTF-8, so the output parses as JSON
    // only if they are converted.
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
    // The problems tied to a frame come first, by frame, then those of the folder as a whole.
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
    // A problem of the whole folder has a null frame and not 0, which would name the first frame.
    EXPECT_TRUE(problems[2].toObject()["frame"].isNull());
    EXPECT_TRUE(problems[2].toObject()["line"].isNull());
    const QJsonArray walk = root["walk"].toArray();
    // The message of frame 2 is still walked although the script has an error at frame 1.
    ASSERT_EQ(walk.size(), 1);
    // The byte C0 came out as U+00C0, which is C3 80 in UTF-8. The block has no IM, so the reader
    // goes on with Space.
    EXPECT_EQ(walk[0].toObject()["caption"].toString(), QString::fromUtf8("\xc3\x80 la carte"));
    EXPECT_EQ(walk[0].toObject()["action"].toString(), "press Space");
}

} // namespace

namespace {

// A folder that can be entered but not listed (mode 111): the player opens
// each frame's annotation by name all the same, and so does the checker. Root
// lists any folder, so the checker then runs as nobody.
TEST_F(DemoFolder, FolderThatCannotBeListedStillHasItsAnnotations)
{
    writeFile(demo_ + "2.rtf", crlf({"Hello.", "EDCOLOR", "clCream", "EDTITLE", "Hi"}));
    ::chmod(dir_.path().toUtf8().constData(), 0711);
    // The checker may run as another user, who must be able to pass through the temporary folder
    // (0711) and read the two files. Mode 0111 on the demo folder then allows opening by name but
    // no listing.
    for (const char* name : {"1.avi", "2.rtf"})
        ::chmod((demo_ + name).c_str(), 0644);
    ::chmod(demo_.c_str(), 0111);
    QStringList arguments{"--json", "--walk", QString::fromStdString(demo_)};
    QString program = QString::fromStdString(binaryDir() + "/bin/pladeno-check");
    // Permission bits do not hold root back, so the test would prove nothing. setpriv changes the
    // user and then runs the checker in its own process, so the output and exit code are still the
    // checker's.
    if (::geteuid() == 0) {
        arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ::chmod(demo_.c_str(), 0700);
    // The demo folder is back at 0700 before these checks, because an ASSERT that returned early
    // would otherwise leave a folder that cannot be listed for deletion.
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(root["frames"].toInt(), 6);
    const QJsonArray walk = root["walk"].toArray();
    const QJsonArray problems = root["problems"].toArray();
    // Without a listing there is no way to look for misnamed files. That gives a single warning,
    // and the exit code stays 0.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].toObject()["code"].toString(), "unused-file");
    EXPECT_TRUE(problems[0].toObject()["message"].toString().startsWith("the folder cannot be listed"));
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_EQ(walk.size(), 1);
    EXPECT_EQ(walk[0].toObject()["caption"].toString(), "Hi");
}

// Paths are bytes: one that is not UTF-8 comes back byte for byte from the
// JSON, each stray byte as the lone surrogate U+DC00 + byte.
TEST_F(DemoFolder, JsonPathsThatAreNotUtf8RoundTrip)
{
    // Neither byte forms valid UTF-8 here. They are added to a std::string because a QString would
    // not keep them.
    const std::string odd = dir_.filePath("caf").toStdString() + "\xe9\xff/";
    ASSERT_EQ(::mkdir(odd.c_str(), 0700), 0);
    pladeno::testing::AviRecipe recipe;
    recipe.frames = 2;
    pladeno::testing::writeTestAvi(odd + "1.avi", recipe);
    // The video has two frames, so this file is reported and the odd path appears in a problem as
    // well as in the folder field.
    writeFile(odd + "5.rtf", "Past the end.\r\n");
    CheckOptions options;
    options.programFolder = program_;
    // Calls the check directly, since a QProcess argument is a QString and could not carry these
    // bytes.
    const std::string json = reportJson(checkFolder(odd, options), true);
    for (const char* name : {"1.avi", "5.rtf"})
        std::remove((odd + name).c_str());
    ::rmdir(odd.c_str()); // a name Qt cannot spell
    // 0xDC00 + 0xE9 is DCE9 and 0xDC00 + 0xFF is DCFF, written as JSON escapes.
    const std::string escaped = dir_.filePath("caf").toStdString() + "\\udce9\\udcff/";
    EXPECT_NE(json.find("\"folder\": \"" + escaped + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"file\": \"" + escaped + "5.rtf\""), std::string::npos) << json;
    // Valid UTF-8 in a path stays as it is.
    EXPECT_EQ(reportJson(Report{"caf\xc3\xa9/", {}, {}, {}, false, {}}, false).rfind("{\"folder\": \"caf\xc3\xa9/\"", 0), 0u);
}

TEST(BrowserKeys, OnlyCtrlNQTWAreKeptWhateverTheHighBits)
{
    // Runs through each low byte twice, without and with bit 8. Control codes number the letters,
    // so N is 14, Q 17, T 20 and W 23; 270, which is 256 + 14, must be kept just like 14.
    for (int code = 0; code < 512; ++code) {
        SCOPED_TRACE(code);
        const int c = code & 0xFF;
        EXPECT_EQ(check::browserKeptKey(code).has_value(), c == 14 || c == 17 || c == 20 || c == 23);
    }
    EXPECT_EQ(check::browserKeptKey(23), "Chromium and Firefox close the tab");
}

} // namespace

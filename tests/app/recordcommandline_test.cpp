// pladeno-record's command line: every option it documents read into the
// recorder's values, and what it refuses.
#include "app/recordcommandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pladeno {
namespace {

// Argument lists go straight into readRecordCommandLine, and the returned value is checked: its
// request, its options and, after a refusal, its problem text. The first test covers lists that
// are accepted, including defaults and the requests for help and version. The second runs a table
// of bad lists and compares the messages word for word, so rewording a message means changing the
// table as well. The calls share no state.
TEST(RecordCommandLine, AcceptsTheOptionsItDocuments)
{
    // Values come in both spellings, as the next argument ("--fps", "30") and after an equals sign
    // ("--duration=2.5"). The one argument left over, "out", is the output folder.
    const RecordCommandLine line = readRecordCommandLine({"--fps", "30", "--duration=2.5", "--delay", "1", "--area",
                                                          "640x480+10+20", "--codec", "msvideo1", "--steps",
                                                          "--stop-key", "F12", "--replace", "out"});
    // The options are worth checking only if the line was accepted, so a refusal stops the test
    // here and prints its reason.
    ASSERT_EQ(line.request, Request::Run) << line.problem;
    const RecordOptions& o = line.options;
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.duration, 2.5);
    EXPECT_EQ(o.delay, 1.0);
    EXPECT_EQ(o.area, (CaptureArea{640, 480, 10, 20}));
    EXPECT_EQ(o.codec, "msvideo1");
    EXPECT_TRUE(o.steps);
    EXPECT_EQ(o.stopKey, "F12");
    EXPECT_TRUE(o.replace);
    EXPECT_EQ(o.outputFolder, "out");
    EXPECT_EQ(o.importFile, "");

    // After "--" a leading dash no longer marks an option, so "-odd" is taken as the folder.
    const RecordCommandLine w = readRecordCommandLine({"--window", "0x1a00007", "--from", "in.mp4", "--", "-odd"});
    ASSERT_EQ(w.request, Request::Run) << w.problem;
    EXPECT_EQ(w.options.window, 0x1a00007u);
    EXPECT_EQ(w.options.importFile, "in.mp4");
    EXPECT_EQ(w.options.outputFolder, "-odd");
    // The word "none" is stored as an empty string, so a folder alone is not needed to tell it
    // from a key name.
    EXPECT_EQ(readRecordCommandLine({"--stop-key", "none", "o"}).options.stopKey, "");
    EXPECT_FALSE(readRecordCommandLine({"o"}).options.replace);
    EXPECT_EQ(readRecordCommandLine({"o"}).options.fps, 10);
    EXPECT_EQ(readRecordCommandLine({"o"}).options.codec, "zmbv");
    // Help needs no output folder, although an empty argument list is refused below.
    EXPECT_EQ(readRecordCommandLine({"-h"}).request, Request::Help);
    EXPECT_EQ(readRecordCommandLine({"o", "--version"}).request, Request::Version);
    // Every long option takes "=VALUE"; a flag ignores it.
    EXPECT_TRUE(readRecordCommandLine({"--steps=no", "-q", "o"}).options.steps);
    EXPECT_EQ(readRecordCommandLine({"--help=x"}).request, Request::Help);
}

TEST(RecordCommandLine, RefusesWithTheExactProblem)
{
    // Numbers are tried just outside their range: 0 and 61 around the 1 to 60 of --fps, and
    // 0x100000000, which is one more than 32 bits can hold. In "--duration", "-1" the second
    // argument is still read as the value, so the complaint is about the number and not about an
    // unknown option.
    struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{}, "the output folder is missing"},
        {{""}, "the output folder is missing"},
        {{"--fps", "0", "o"}, "--fps takes a whole number of frames per second from 1 to 60, not '0'"},
        {{"--fps", "61", "o"}, "--fps takes a whole number of frames per second from 1 to 60, not '61'"},
        {{"--fps", "ten", "o"}, "--fps takes a whole number of frames per second from 1 to 60, not 'ten'"},
        {{"--fps"}, "--fps needs a value"},
        {{"--duration", "0", "o"}, "--duration takes a number of seconds, not '0'"},
        {{"--duration", "-1", "o"}, "--duration takes a number of seconds, not '-1'"},
        {{"--delay", "x", "o"}, "--delay takes a number of seconds, not 'x'"},
        {{"--area", "640x480", "o"}, "--area takes WIDTHxHEIGHT+X+Y, such as 800x600+0+0, not '640x480'"},
        {{"--area", "0x480+0+0", "o"}, "--area takes WIDTHxHEIGHT+X+Y, such as 800x600+0+0, not '0x480+0+0'"},
        {{"--area", "640x480+-1+0", "o"}, "--area takes WIDTHxHEIGHT+X+Y, such as 800x600+0+0, not '640x480+-1+0'"},
        {{"--window", "zz", "o"}, "--window takes an X window id, such as 0x1a00007, not 'zz'"},
        {{"--window=0x100000000", "o"}, "--window takes an X window id, such as 0x1a00007, not '0x100000000'"},
        {{"--codec", "h264", "o"}, "--codec takes zmbv, msvideo1 or rawvideo, not 'h264'"},
        {{"--from=", "o"}, "--from needs a file"},
        {{"--area", "10x10+0+0", "--window", "5", "o"}, "--area and --window cannot both be given"},
        {{"--bogus", "o"}, "unknown option '--bogus'"},
        {{"--bogus=1", "o"}, "unknown option '--bogus'"},
        {{"-q=x", "o"}, "unknown option '-q=x'"},
        // A second folder is refused where it stands, before a later --help.
        {{"a", "b", "--help"}, "only one output folder may be given ('b' is extra)"},
    };
    for (const Case& c : cases) {
        const RecordCommandLine line = readRecordCommandLine(c.arguments);
        // These checks don't end the loop, so one run reports each failing case, and the printed
        // arguments tell which it was.
        EXPECT_EQ(line.request, Request::Wrong) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(line.problem, c.problem) << ::testing::PrintToString(c.arguments);
    }
}

} // namespace
} // namespace pladeno

// The option parser over a small table of its own (values attached or
// following, "--", foreign options, the order in which the first deciding
// word wins, the help layout), and every program's answers to --help,
// --version and wrong usage, byte for byte, as the manual pages and the
// completions are made from them.
#include "app/options.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pladeno {
namespace {

// Tests the shared option parser first on a made-up tool, then through the real programs. This
// table and the foreign names go into program(), whose ProgramOptions is read by readAll, which
// turns the handler calls and the outcome into one line of text that the cases can compare. The
// help test uses the same table, so a change here shows in both. The last test starts each built
// program and compares its status, standard output and standard error in full, taking the long
// help texts from files.
constexpr Option kOptions[] = {
    {"--size", "", "N", "the size"},
    {"--name", "", "TEXT", "the name,\nwhich may be long", "option '--name' needs a text"},
    {"--loud", "-l", "", "speak up"},
};
// Foreign names are listed without dashes, and one entry covers both "-display" and "--display". A
// flag is dropped alone; an option with a value takes the next word along unless "=" has attached
// it. So "-reverse --display -l -display=:1 a" leaves only "a": the "-l" went as the value of
// --display and never reached the handler.
constexpr std::array<std::string_view, 1> kForeignFlags{"reverse"};
constexpr std::array<std::string_view, 1> kForeignWithValue{"display"};

// The flag is the one thing that differs between the two readings of each case; everything else is
// the same table.
ProgramOptions program(bool attachedValueAnywhere)
{
    return {.program = "tool",
            .usageStart = "Usage: tool [OPTION]... [THING]\n\n",
            .options = kOptions,
            .usageEnd = "\nThe end.\n",
            .helpColumn = 16,
            .attachedValueAnywhere = attachedValueAnywhere,
            .foreignFlags = kForeignFlags,
            .foreignWithValue = kForeignWithValue};
}

// What the handlers saw, one "name=value" or "[argument]" each, and the outcome.
std::string readAll(const ProgramOptions& options, const std::vector<std::string>& arguments)
{
    std::string seen;
    // The handlers are called while the words are being read, so "seen" keeps what came before a
    // refusal or a request. An empty string from a handler means "go on"; any other text becomes
    // the problem and stops the reading, as in "--size bad --help", where the help request is
    // never reached.
    const OptionsRead read = readOptions(
        options, arguments,
        [&](std::string_view name, const std::string& value) -> std::string {
            if (value == "bad")
                return "bad " + std::string(name);
            // Each entry ends in a space so that the outcome can follow directly: "a -h --odd"
            // gives "[a] help". An option without a value is handed an empty one and shows as
            // "--loud=".
            seen.append(name).append("=").append(value).append(" ");
            return {};
        },
        [&](const std::string& argument) -> std::string {
            if (argument == "stop")
                return "stopped";
            seen += "[" + argument + "] ";
            return {};
        });
    // Indexed by the number behind Request, so these names must stay in the order of its
    // enumerators. An enumerator added after the last would read past the end of the array.
    const char* requests[] = {"run", "help", "version", "wrong"};
    return seen + requests[int(read.request)] + (read.problem.empty() ? "" : ": " + read.problem);
}

TEST(Options, ReadsInOrderUntilTheFirstWordThatDecides)
{
    // With values allowed anywhere, a long word is cut at its first "=" before it is looked up. So
    // "--odd=1" is refused as "--odd", "--loud=1" is read with its value dropped, and "--=x"
    // becomes a bare "--" that turns the following "-l" into a plain argument. Short options are
    // not cut: "-l=1" is unknown in both readings.
    struct Case {
        std::vector<std::string> arguments;
        std::string strict;    // a value after "=" only for options that take one
        std::string anywhere;  // every long option may carry "=VALUE"
    } cases[] = {
        {{}, "run", "run"},
        {{"a", "-", ""}, "[a] [-] [] run", "[a] [-] [] run"},
        {{"--size", "3", "--size=4", "-l", "--loud"}, "--size=3 --size=4 --loud= --loud= run",
         "--size=3 --size=4 --loud= --loud= run"},
        {{"--size", "--loud"}, "--size=--loud run", "--size=--loud run"},
        {{"--size="}, "--size= run", "--size= run"},
        {{"--name=a=b"}, "--name=a=b run", "--name=a=b run"},
        {{"--size"}, "wrong: --size needs a value", "wrong: --size needs a value"},
        {{"--name"}, "wrong: option '--name' needs a text", "wrong: option '--name' needs a text"},
        {{"--loud=1"}, "wrong: unknown option '--loud=1'", "--loud= run"},
        {{"--odd=1"}, "wrong: unknown option '--odd=1'", "wrong: unknown option '--odd'"},
        {{"-l=1"}, "wrong: unknown option '-l=1'", "wrong: unknown option '-l=1'"},
        {{"--help=1"}, "wrong: unknown option '--help=1'", "help"},
        {{"--=x", "-l"}, "wrong: unknown option '--=x'", "[-l] run"},
        {{"--", "--help", "-l", "--"}, "[--help] [-l] [--] run", "[--help] [-l] [--] run"},
        {{"a", "-h", "--odd"}, "[a] help", "[a] help"},
        {{"--version", "--help"}, "version", "version"},
        {{"--odd", "--help"}, "wrong: unknown option '--odd'", "wrong: unknown option '--odd'"},
        {{"--size", "bad", "--help"}, "wrong: bad --size", "wrong: bad --size"},
        {{"stop", "--help"}, "wrong: stopped", "wrong: stopped"},
        {{"-reverse", "--display", "-l", "-display=:1", "a"}, "[a] run", "[a] run"},
        {{"--", "-reverse"}, "[-reverse] run", "[-reverse] run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Each list is read twice, so a row has to state both outcomes even where they are equal.
        EXPECT_EQ(readAll(program(false), c.arguments), c.strict);
        EXPECT_EQ(readAll(program(true), c.arguments), c.anywhere);
    }
}

TEST(Options, HelpListsTheTableThenHelpAndVersion)
{
    // Descriptions start at column 16: "  --name TEXT" is 13 characters long and gets 3 spaces,
    // and a line break inside a description is indented by 16. The rows for --help and --version
    // are not in kOptions; helpText adds them after the table.
    EXPECT_EQ(helpText(program(false)), "Usage: tool [OPTION]... [THING]\n"
                                        "\n"
                                        "Options:\n"
                                        "  --size N      the size\n"
                                        "  --name TEXT   the name,\n"
                                        "                which may be long\n"
                                        "  -l, --loud    speak up\n"
                                        "  -h, --help    show this text and exit\n"
                                        "  --version     show the version and exit\n"
                                        "\n"
                                        "The end.\n");
    EXPECT_EQ(versionText(program(false)), "tool " PLADENO_VERSION "\n");
}

std::string fileText(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk for an exact comparison. A file that cannot
    // be opened gives an empty string and no error, so the caller has to check for that itself.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The programs as built: their help texts as they were when each program
// still read its options by hand, and their refusals word for word.
TEST(Options, EveryProgramAnswersAsItAlwaysHas)
{
    // Both variables must be set in the environment before the test starts, since getenv gives a
    // null pointer for an unset name and a std::string cannot be built from that.
    const std::string bin = std::string(std::getenv("PLADENO_BINARY_DIR")) + "/bin/";
    const std::string help = std::string(std::getenv("PLADENO_SOURCE_DIR")) + "/tests/app/help/";
    // The programs differ on purpose in these rows: pladeno refuses "--help=x" as a whole, while
    // pladeno-record accepts it as --help and names "--bogus=1" without its value. These are the
    // two settings of attachedValueAnywhere seen from outside. Where a line could be refused for
    // more than one reason, the row also fixes which one is told.
    struct Case {
        const char* program;
        QStringList arguments;
        int status;
        std::string out;  // a file in tests/app/help/ when it ends in ".txt"
        // Compared in full, with the closing newline, so a stray warning on standard error fails
        // the row as well.
        std::string err;
    } cases[] = {
        {"pladeno", {"--help"}, 0, "pladeno.txt", ""},
        {"pladeno-check", {"--help"}, 0, "pladeno-check.txt", ""},
        {"pladeno-edit", {"-h"}, 0, "pladeno-edit.txt", ""},
        {"pladeno-record", {"o", "--help=x"}, 0, "pladeno-record.txt", ""},
        {"pladeno-export", {"--help"}, 0, "pladeno-export.txt", ""},
        {"pladeno", {"--version"}, 0, "pladeno " PLADENO_VERSION "\n", ""},
        {"pladeno-check", {"--version"}, 0, "pladeno-check " PLADENO_VERSION "\n", ""},
        {"pladeno-edit", {"--version"}, 0, "pladeno-edit " PLADENO_VERSION "\n", ""},
        {"pladeno-record", {"--version"}, 0, "pladeno-record " PLADENO_VERSION "\n", ""},
        {"pladeno", {"--help=x"}, 2, "",
         "pladeno: unknown option '--help=x'\nTry 'pladeno --help' for more information.\n"},
        {"pladeno-check", {"--screen"}, 2, "",
         "pladeno-check: option '--screen' needs a size such as 1024x768\n"
         "Try 'pladeno-check --help' for more information.\n"},
        {"pladeno-check", {"a", "b"}, 2, "",
         "pladeno-check: only one demo folder can be checked at a time\n"
         "Try 'pladeno-check --help' for more information.\n"},
        {"pladeno-edit", {"--resave"}, 2, "",
         "pladeno-edit: option '--resave' needs a demo folder\nTry 'pladeno-edit --help' for more information.\n"},
        {"pladeno-edit", {"--screen=1x"}, 2, "",
         "pladeno-edit: '1x' is not a screen size such as 1024x768\n"
         "Try 'pladeno-edit --help' for more information.\n"},
        {"pladeno-record", {}, 2, "",
         "pladeno-record: the output folder is missing\nTry 'pladeno-record --help' for more information.\n"},
        {"pladeno-record", {"--bogus=1", "o"}, 2, "",
         "pladeno-record: unknown option '--bogus'\nTry 'pladeno-record --help' for more information.\n"},
        {"pladeno-export", {"samples", "out"}, 2, "",
         "pladeno-export: say what to write: --web, --scorm, --cmi5, --video or --gif\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--web", "--video", "samples", "out.mp4"}, 2, "",
         "pladeno-export: give one of --web, --scorm, --cmi5, --video and --gif\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--video", "--gif", "samples", "out.gif"}, 2, "",
         "pladeno-export: give one of --web, --scorm, --cmi5, --video and --gif\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--video", "--mode=test", "samples", "out.mp4"}, 2, "",
         "pladeno-export: --mode is for --web, --scorm and --cmi5\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--video", "samples", "out.avi"}, 2, "",
         "pladeno-export: a video goes into a file ending in .mp4 or .webm\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--gif", "--subtitles", "samples", "out.gif"}, 2, "",
         "pladeno-export: --subtitles is for --video\nTry 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--video", "--single-file", "samples", "out.mp4"}, 2, "",
         "pladeno-export: --single-file is for --web\nTry 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--web", "--fps=30", "samples", "out"}, 2, "",
         "pladeno-export: --fps is for --video and --gif\nTry 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--video", "--fps", "61", "samples", "out.mp4"}, 2, "",
         "pladeno-export: '61' is not a number of pictures per second from 1 to 60\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--video", "--size", "wide", "samples", "out.mp4"}, 2, "",
         "pladeno-export: 'wide' is not a size such as 1280x720\nTry 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--video", "--codec", "h265", "samples", "out.webm"}, 2, "",
         "pladeno-export: 'h265' is not a codec: av1 or vp9\nTry 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--video", "--codec", "vp9", "samples", "out.mp4"}, 2, "",
         "pladeno-export: --codec is for .webm files\nTry 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--gif", "--wpm", "0", "samples", "out.gif"}, 2, "",
         "pladeno-export: '0' is not a number of words a minute\nTry 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--web", "--cmi5", "samples", "out"}, 2, "",
         "pladeno-export: give one of --web, --scorm, --cmi5, --video and --gif\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--scorm", "3", "samples", "out.zip"}, 2, "",
         "pladeno-export: '3' is not a SCORM version: 1.2 or 2004\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--cmi5", "--mode=exam", "samples", "out.zip"}, 2, "",
         "pladeno-export: 'exam' is not a mode: watch, practice or test\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--cmi5", "--modes=practice,,test", "samples", "out.zip"}, 2, "",
         "pladeno-export: 'practice,,test' is not a list of modes such as practice,test\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--cmi5", "--mode=watch", "--modes=practice,test", "samples", "out.zip"}, 2, "",
         "pladeno-export: the mode 'watch' is not among --modes\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--scorm=1.2", "--tries=0", "samples", "out.zip"}, 2, "",
         "pladeno-export: '0' is not a number of tries from 1 to 1000\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--scorm=1.2", "--mastery=101", "samples", "out.zip"}, 2, "",
         "pladeno-export: '101' is not a percent from 0 to 100\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--scorm=2004", "--single-file", "samples", "out.zip"}, 2, "",
         "pladeno-export: --single-file is for --web packages\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--scorm"}, 2, "",
         "pladeno-export: option '--scorm' needs 1.2 or 2004\n"
         "Try 'pladeno-export --help' for more information.\n"},
        {"pladeno-export", {"--web", "--pace=fast", "samples", "out"}, 2, "",
         "pladeno-export: 'fast' is not a pace: recorded or glide\n"
         "Try 'pladeno-export --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        // Names the program and its words in each failure below, as the rows share the same
        // checks.
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments.join(' ').toStdString());
        QProcess process;
        // No display of any kind: none of these answers may need one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Must come before start(), which hands this environment to the child; set later, the
        // program would still see the display variables.
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(bin + c.program), c.arguments);
        // Leaves the test if the program could not be started or is still running after a minute;
        // the checks below would then look at a status and output that are not final.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.status);
        // The ending alone decides: "pladeno.txt" is read from the help folder, while anything
        // else, such as a version line ending in a newline, is the expected text itself.
        const std::string out = c.out.ends_with(".txt") ? fileText(help + c.out) : c.out;
        // Without this, a help file that is missing or empty would turn into an expected output of
        // "", and a program that printed nothing would pass.
        ASSERT_FALSE(c.out.ends_with(".txt") && out.empty()) << c.out;
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), out);
        EXPECT_EQ(process.readAllStandardError().toStdString(), c.err);
    }
}

} // namespace
} // namespace pladeno

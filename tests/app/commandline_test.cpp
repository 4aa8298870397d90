// The command line as people type it: the demo folder, the requests for the
// usage text and the version, and what the program says about the rest.
#include "app/commandline.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pladeno {
namespace {


// Checks the reading of the command line at two levels. Tables of argument lists go straight into
// readCommandLine, and the fields of the result are compared row by row, a filled problem going
// together with Request::Wrong. startFrameProblem and folderWithoutArgument get plain numbers and
// a made-up set of files, so they need no video and no folder on disk. The last test starts the
// built program and holds its output against the same helpText and versionText, so the executable
// and the functions must agree.
TEST(CommandLineTest, ArgumentsReadAsFolderOrRequest)
{
    // A toolkit option that takes a value swallows the next word unread: in "-style -h" the "-h"
    // is the style's value, so the row expects Run and not Help. Only the first "--" ends the
    // options; in "-- -- x" the second one is already a folder, which makes "x" one too many.
    struct Case {
        std::vector<std::string> arguments;
        Request request;
        std::string demoFolder;
        std::string problem;
    } cases[] = {
        {{}, Request::Run, "", ""},
        {{"mydemo"}, Request::Run, "mydemo", ""},
        {{"/srv/demos/intro-"}, Request::Run, "/srv/demos/intro-", ""},
        {{""}, Request::Run, "", ""},
        // A lone dash is a name, as it is for most tools.
        {{"-"}, Request::Run, "-", ""},
        {{"--help"}, Request::Help, "", ""},
        {{"-h"}, Request::Help, "", ""},
        {{"--version"}, Request::Version, "", ""},
        {{"mydemo", "--help"}, Request::Help, "", ""},
        {{"--version", "--help"}, Request::Version, "", ""},
        {{"--", "--help"}, Request::Run, "--help", ""},
        {{"--", "-x"}, Request::Run, "-x", ""},
        {{"--", "--", "x"}, Request::Wrong, "", "only one demo folder can be played at a time"},
        {{"-x"}, Request::Wrong, "", "unknown option '-x'"},
        {{"--helpme"}, Request::Wrong, "", "unknown option '--helpme'"},
        {{"mydemo", "-x"}, Request::Wrong, "", "unknown option '-x'"},
        {{"one", "two"}, Request::Wrong, "", "only one demo folder can be played at a time"},
        {{"--help=x"}, Request::Wrong, "", "unknown option '--help=x'"},
        // The toolkit's options are its own, with their values.
        {{"-reverse", "mydemo"}, Request::Run, "mydemo", ""},
        {{"-platform", "offscreen", "mydemo"}, Request::Run, "mydemo", ""},
        {{"--display=:1", "mydemo", "--nograb"}, Request::Run, "mydemo", ""},
        {{"-style", "-h"}, Request::Run, "", ""},
        {{"--", "-reverse"}, Request::Run, "-reverse", ""},
    };
    // The brackets keep empty words visible in a failure message: a list holding one empty word
    // shows as "[]", an empty list as nothing.
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += "[" + argument + "]";
        const CommandLine line = readCommandLine(c.arguments);
        EXPECT_EQ(line.request, c.request) << shown;
        EXPECT_EQ(line.demoFolder, c.demoFolder) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
    }
}

TEST(CommandLineTest, FitAndStartFrame)
{
    // The frame is held in 32 signed bits, whose largest value is 2147483647. The row with
    // 2147483648 is the first number beyond it and must be refused, not wrapped to a negative
    // frame. "--start-frame -3" shows that a word with a dash is still taken as the value and then
    // refused as a number.
    struct Case {
        std::vector<std::string> arguments;
        bool fit;
        std::int32_t startFrame;
        std::string problem;
    } cases[] = {
        {{"mydemo"}, false, 0, ""},
        {{"--fit", "mydemo"}, true, 0, ""},
        {{"mydemo", "--start-frame", "120"}, false, 120, ""},
        {{"--start-frame=7", "--fit"}, true, 7, ""},
        {{"--start-frame", "0"}, false, 0, ""},
        {{"--start-frame", "-3"}, false, 0, "'-3' is not a frame number (0, 1, 2 ...)"},
        {{"--start-frame", "12x"}, false, 0, "'12x' is not a frame number (0, 1, 2 ...)"},
        {{"--start-frame", ""}, false, 0, "'' is not a frame number (0, 1, 2 ...)"},
        {{"--start-frame", "2147483648"}, false, 0, "'2147483648' is not a frame number (0, 1, 2 ...)"},
        {{"--start-frame"}, false, 0, "--start-frame needs a value"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += "[" + argument + "]";
        const CommandLine line = readCommandLine(c.arguments);
        // The table has no column for the request; an empty problem stands for Run and a filled
        // one for Wrong.
        EXPECT_EQ(line.request, c.problem.empty() ? Request::Run : Request::Wrong) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
        // The fit and startFrame of a refused line are not compared, so "false, 0" in those rows
        // is only filler and promises nothing about what the reader leaves there.
        if (c.problem.empty()) {
            EXPECT_EQ(line.fit, c.fit) << shown;
            EXPECT_EQ(line.startFrame, c.startFrame) << shown;
        }
    }
}

TEST(CommandLineTest, ModeTriesMasteryAndReport)
{
    // The first row pins the defaults: practice, 3 tries, 80 percent and no report. The others
    // probe the edges: mastery takes both 0 and 100 but neither -1 nor 101, tries begin at 1, and
    // mode names must match in case, so "Test" is refused.
    struct Case {
        std::vector<std::string> arguments;
        PlayMode mode;
        std::int32_t tries;
        std::int32_t mastery;
        std::string report;
        std::string problem;
    } cases[] = {
        {{"mydemo"}, PlayMode::Practice, 3, 80, "", ""},
        {{"--mode", "watch", "mydemo"}, PlayMode::Watch, 3, 80, "", ""},
        {{"--mode=test", "--tries", "1", "--mastery", "100", "--report", "out.json"}, PlayMode::Test, 1, 100,
         "out.json", ""},
        {{"--mode", "practice", "--mastery", "0"}, PlayMode::Practice, 3, 0, "", ""},
        {{"--mode", "Test"}, PlayMode::Practice, 3, 80, "", "'Test' is not a mode (watch, practice, test)"},
        {{"--tries", "0"}, PlayMode::Practice, 3, 80, "", "'0' is not a number of tries (1, 2, 3 ...)"},
        {{"--mastery", "101"}, PlayMode::Practice, 3, 80, "", "'101' is not a percentage (0 to 100)"},
        {{"--mastery", "-1"}, PlayMode::Practice, 3, 80, "", "'-1' is not a percentage (0 to 100)"},
        {{"--report", ""}, PlayMode::Practice, 3, 80, "", "option '--report' needs a file name"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += "[" + argument + "]";
        const CommandLine line = readCommandLine(c.arguments);
        EXPECT_EQ(line.problem, c.problem) << shown;
        // As the fields are compared only for accepted lines, the default values written in the
        // refused rows are never checked.
        if (c.problem.empty()) {
            EXPECT_EQ(line.mode, c.mode) << shown;
            EXPECT_EQ(line.tries, c.tries) << shown;
            EXPECT_EQ(line.mastery, c.mastery) << shown;
            EXPECT_EQ(line.report, c.report) << shown;
        }
    }
}

TEST(CommandLineTest, PaceIsGlideUnlessRecordedIsAsked)
{
    struct Case {
        std::vector<std::string> arguments;
        PlayPace pace;
        std::string problem;
    } cases[] = {
        {{"mydemo"}, PlayPace::Glide, ""},
        {{"--pace", "recorded", "mydemo"}, PlayPace::Recorded, ""},
        {{"--pace=glide", "mydemo"}, PlayPace::Glide, ""},
        {{"--pace", "recorded", "--mode", "watch"}, PlayPace::Recorded, ""},
        {{"--pace", "Recorded"}, PlayPace::Glide, "'Recorded' is not a pace (glide, recorded)"},
        {{"--pace", ""}, PlayPace::Glide, "'' is not a pace (glide, recorded)"},
    };
    for (const Case& c : cases) {
        const CommandLine line = readCommandLine(c.arguments);
        // front() needs at least one word, so a row with an empty list must not be added to this
        // table without changing the label.
        EXPECT_EQ(line.problem, c.problem) << c.arguments.front();
        if (c.problem.empty()) {
            EXPECT_EQ(line.pace, c.pace) << c.arguments.front();
        }
    }
}

TEST(CommandLineTest, StartFrameMustBeAFrameOfTheVideo)
{
    // Frames count from 0, so a video of 300 frames accepts 299 and refuses 300. A video with no
    // frames refuses even frame 0 and gets wording of its own, since there is no last frame to
    // name.
    EXPECT_EQ(startFrameProblem(0, 1), "");
    EXPECT_EQ(startFrameProblem(299, 300), "");
    EXPECT_EQ(startFrameProblem(300, 300),
              "option '--start-frame': frame 300 is beyond the last frame of the video (299)");
    EXPECT_EQ(startFrameProblem(0, 0),
              "option '--start-frame': frame 0 is beyond the last frame of the video (it has none)");
}

TEST(CommandLineTest, FolderWithoutArgumentFallsBackToTheInstalledSample)
{
    // Program folders are given with their closing slash. The sample is looked for beside the
    // program's folder, not inside it: "/usr/bin/" leads to "/usr/share/pladeno/sample/". What
    // decides is the file 1.avi, not the folder's existence.
    struct Case {
        const char* what;
        std::string programFolder;
        std::set<std::string> files;
        std::string played;
    } cases[] = {
        {"a video beside the program wins", "/opt/p/bin/",
         {"/opt/p/bin/1.avi", "/opt/p/share/pladeno/sample/1.avi"}, "/opt/p/bin/"},
        {"an installed program plays the sample", "/usr/bin/", {"/usr/share/pladeno/sample/1.avi"},
         "/usr/share/pladeno/sample/"},
        {"a sample folder without its video is passed over", "/usr/bin/", {"/usr/share/pladeno/sample/1.dat"},
         "/usr/bin/"},
        {"nothing anywhere: the program's folder, whose video is reported missing", "/usr/bin/", {}, "/usr/bin/"},
    };
    for (const Case& c : cases) {
        // Stands in for the disk: a path exists when the row lists it, spelled exactly so. A
        // doubled slash or a ".." left in the path would therefore count as missing.
        const auto exists = [&](const std::string& path) { return c.files.count(path) > 0; };
        EXPECT_EQ(folderWithoutArgument(c.programFolder, exists), c.played) << c.what;
    }
}

TEST(CommandLineTest, UsageNamesTheFolderTheKeysAndTheLauncher)
{
    const std::string usage = helpText(playerOptions());
    // rfind with position 0 tries the match at the very start only, so this reads as "begins
    // with".
    EXPECT_EQ(usage.rfind("Usage: pladeno [OPTION]... [DEMO-FOLDER]\n", 0), 0u);
    // These words are only looked for somewhere in the text; their order and layout are free to
    // change here.
    for (const char* word : {"Return", "Space", "Escape", "PLADENO_LAUNCHER", "--help", "--version", "--fit",
                             "--start-frame N"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_EQ(versionText(playerOptions()), "pladeno " PLADENO_VERSION "\n");
}

// The program itself: help and version go to standard output and need no
// display; a wrong command line is refused with status 2.
TEST(CommandLineTest, ProgramAnswersWithoutOpeningAWindow)
{
    struct Case {
        QStringList arguments;
        int status;
        std::string out;
        std::string errStart;
    } cases[] = {
        {{"--help"}, 0, helpText(playerOptions()), ""},
        {{"demo", "-h"}, 0, helpText(playerOptions()), ""},
        {{"--version"}, 0, versionText(playerOptions()), ""},
        {{"-x"}, 2, "", "pladeno: unknown option '-x'\nTry 'pladeno --help'"},
        {{"one", "two"}, 2, "", "pladeno: only one demo folder can be played at a time\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (c.status == 0) {
            // No display of any kind: help and version must not need one.
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                environment.remove(QString::fromLatin1(name));
        }
        program.setProcessEnvironment(environment);
        // The environment has to be set before start(), because the child process receives it at
        // launch.
        program.start(QStringLiteral(PLADENO_PROGRAM), c.arguments);
        // Exit code and output are complete only once the program has ended. After 60 seconds
        // without an end the ASSERT leaves the whole test, so the rows that follow are not tried.
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_EQ(program.readAllStandardOutput().toStdString(), c.out);
        const std::string err = program.readAllStandardError().toStdString();
        EXPECT_EQ(err.rfind(c.errStart, 0), 0u) << err;
        // An empty errStart matches the start of any text, so the check above proves nothing for
        // these rows; this one demands that standard error stayed silent.
        if (c.status == 0) {
            EXPECT_EQ(err, "");
        }
    }
}

} // namespace
} // namespace pladeno

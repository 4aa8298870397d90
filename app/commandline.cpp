/*
 * Turns the player's arguments into a CommandLine and picks a folder when none is named. The
 * tables here are gathered into one ProgramOptions for readOptions, which reports options and bare
 * arguments to two callbacks; these fill the line or return the text of a problem. The number of
 * folders is judged only once all arguments are read. Checking the start frame and finding a
 * default folder need the video's length and the disk, so they are separate functions.
 */
#include "app/commandline.h"

#include "demo/demofolder.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <string_view>

namespace pladeno {

namespace {

// The options the toolkit takes for itself (QGuiApplication, QApplication
// and the X11 platform), with one dash or two; they are not ours to refuse.
constexpr std::array<std::string_view, 16> kToolkitOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "title", "name", "visual",
    "qmljsdebugger"};
// Kept apart from the list above because these take no value, so the word after one of them is
// still an argument of its own. The array size is written out: one set too large would add empty
// names at the end.
constexpr std::array<std::string_view, 6> kToolkitFlags{"reverse", "nograb", "dograb", "sync", "widgetcount",
                                                        "testability"};

constexpr std::string_view kUsageStart =
    "Usage: pladeno [OPTION]... [DEMO-FOLDER]\n"
    "\n"
    "Plays a recorded demonstration full screen: the screen recording \"1.avi\",\n"
    "the frame script \"1.dat\" with the recorded pointer positions and keys, and\n"
    "the annotations \"N.rtf\" of DEMO-FOLDER. Without DEMO-FOLDER the program's own\n"
    "folder is played, or, when it holds no \"1.avi\", the sample demonstration\n"
    "installed with the program (../share/pladeno/sample/ from its folder).\n"
    "\"mydemo\" and \"mydemo/\" name the same folder; an argument\n"
    "that is not a folder is a prefix of the file names (\"demos/intro-\" plays\n"
    "\"demos/intro-1.avi\").\n"
    "\n"
    "Keys:\n"
    "  Return, Space   at the start prompt: play\n"
    "  Escape          at the start prompt: quit; while playing: ask whether to quit\n"
    "  Space           while playing: close the message and go on\n"
    "\n";

// An empty third string marks an option without a value. The defaults quoted in the help (3 tries,
// 80 percent) are only text; the values come from the initialisers in CommandLine, so change both
// together.
constexpr Option kOptions[] = {
    {"--fit", "", "",
     "show a video larger than the screen scaled down to fit\n"
     "it; the pointer, the click spots and the windows' places\n"
     "follow, the windows and their text keep their size"},
    {"--start-frame", "", "N",
     "play from frame N (0 is the first); the frames before it\n"
     "are not shown, but what their annotations set stays"},
    {"--mode", "", "MODE",
     "practice (the default): every step waits for its key or\n"
     "click, with hints and beeps; watch: nothing to do, each\n"
     "message stays for its reading time and each step shows\n"
     "its answer; test: no hints or beeps, a step is failed\n"
     "after its tries and its answer shown, and the result is\n"
     "shown at the end"},
    {"--pace", "", "PACE",
     "glide (the default): each frame waits its period in whole\n"
     "hundredths of a second, then the pointer glides to its\n"
     "recorded position at 300 pixels a second; recorded: each\n"
     "frame lasts the recording's own period with the pointer\n"
     "on its recorded position, so the video plays as long as\n"
     "it was recorded (messages and steps still wait)"},
    {"--tries", "", "N",
     "test mode: the misses after which a step is failed\n"
     "(default 3)"},
    {"--mastery", "", "P",
     "test mode: the percentage of steps passed on the first\n"
     "try needed to pass (default 80)"},
    {"--report", "", "FILE",
     "at the end of the video write the result as JSON:\n"
     "{mode, score, passed, mastery, steps: [{frame, kind,\n"
     "result, tries, ms}], xapi: [the xAPI statements]};\n"
     "score is first-try steps / interactive steps, result\n"
     "first, later or failed"},
};

constexpr std::string_view kUsageEnd =
    "\n"
    "Environment:\n"
    "  PLADENO_LAUNCHER  the program started on most ways out (default\n"
    "                    c:\\temp\\vexo\\vexo.exe, skipped when it does not exist)\n";

} // namespace

const ProgramOptions& playerOptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ProgramOptions program{
        .program = "pladeno",
        .usageStart = kUsageStart,
        .options = kOptions,
        .usageEnd = kUsageEnd,
        .helpColumn = 20,
        .foreignFlags = kToolkitFlags,
        .foreignWithValue = kToolkitOptionsWithValue,
    };
    return program;
}

CommandLine readCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    std::vector<std::string> folders;
    // An empty result means the option was accepted; any other text is the problem to show the
    // user.
    const auto onOption = [&](std::string_view name, const std::string& value) -> std::string {
        if (name == "--fit") {
            line.fit = true;
            return {};
        }
        if (name == "--mode") {
            if (value == "watch")
                line.mode = PlayMode::Watch;
            else if (value == "practice")
                line.mode = PlayMode::Practice;
            else if (value == "test")
                line.mode = PlayMode::Test;
            else
                return "'" + value + "' is not a mode (watch, practice, test)";
            return {};
        }
        if (name == "--pace") {
            if (value == "glide")
                line.pace = PlayPace::Glide;
            else if (value == "recorded")
                line.pace = PlayPace::Recorded;
            else
                return "'" + value + "' is not a pace (glide, recorded)";
            return {};
        }
        if (name == "--tries") {
            // The parser takes any plain digits, so "0" gets through it and has to be refused
            // here.
            const std::optional<std::int32_t> tries = parseFrameNumber(value);
            if (!tries || *tries < 1)
                return "'" + value + "' is not a number of tries (1, 2, 3 ...)";
            line.tries = *tries;
            return {};
        }
        if (name == "--mastery") {
            // Only the upper bound needs a test, as the parser already refuses a minus sign; 0 and
            // 100 are both accepted.
            const std::optional<std::int32_t> mastery = parseFrameNumber(value);
            if (!mastery || *mastery > 100)
                return "'" + value + "' is not a percentage (0 to 100)";
            line.mastery = *mastery;
            return {};
        }
        if (name == "--report") {
            // An empty report name is how the line says that no report was asked for, so it cannot
            // also be a given value.
            if (value.empty())
                return "option '--report' needs a file name";
            line.report = value;
            return {};
        }
        // Whatever no branch above took is treated as --start-frame. A new option in the table
        // needs its own branch before this point, or its value is read as a frame number.
        const std::optional<std::int32_t> frame = parseFrameNumber(value);
        if (!frame)
            return "'" + value + "' is not a frame number (0, 1, 2 ...)";
        line.startFrame = *frame;
        return {};
    };
    // Assigns only the OptionsRead part of the line, so the fields the callbacks have filled in
    // the meantime are kept.
    static_cast<OptionsRead&>(line) = readOptions(
        playerOptions(), arguments, onOption,
        [&](const std::string& argument) {
            folders.push_back(argument);
            return std::string();
        });
    // A request for a text, or a problem already found, must not be replaced by the folder check
    // below.
    if (line.request != Request::Run)
        return line;
    if (folders.size() > 1) {
        line.request = Request::Wrong;
        line.problem = "only one demo folder can be played at a time";
        return line;
    }
    if (!folders.empty())
        line.demoFolder = folders.front();
    return line;
}

std::optional<std::int32_t> parseFrameNumber(std::string_view text)
{
    // from_chars accepts no leading space or plus sign, but it does accept a minus, so "-0" would
    // pass as 0 without the test for it. Comparing the end pointer refuses "12x", where reading
    // stops at the x, and the error code refuses 2147483648, one above the range. The test for
    // empty text comes first because front() needs a character.
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string startFrameProblem(std::int32_t startFrame, std::int64_t frames)
{
    // Frames count from 0: in a video of 100 frames, 99 passes and 100 is refused with "(99)" as
    // the last frame. With no frames at all even the default start of 0 is refused, and the text
    // says "it has none".
    if (startFrame < frames)
        return {};
    return "option '--start-frame': frame " + std::to_string(startFrame) + " is beyond the last frame of the video ("
        + (frames > 0 ? std::to_string(frames - 1) : std::string("it has none")) + ")";
}

std::string folderWithoutArgument(const std::string& programFolder,
                                  const std::function<bool(const std::string&)>& fileExists)
{
    // The file name is appended directly, which is why programFolder must end with its separator.
    if (fileExists(programFolder + std::string(kVideoFileName)))
        return programFolder;
    // Normalised so that messages name /usr/share/..., not /usr/bin/../share/...
    const std::string sample =
        std::filesystem::path(programFolder + "../share/pladeno/sample/").lexically_normal().string();
    // Normalising works on the text alone and keeps the trailing separator: "/usr/bin/" leads to
    // "/usr/share/pladeno/sample/", ready for the file name.
    if (fileExists(sample + std::string(kVideoFileName)))
        return sample;
    return programFolder;
}

} // namespace pladeno

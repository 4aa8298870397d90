/*
 * Reads pladeno-export's arguments and checks them, first one by one and then as a whole. An
 * option is offered to the package reader, then to the video reader, and what neither knows is
 * handled in readExportCommandLine; the readers return whether the name was theirs and pass any
 * problem back separately. The form may be named after the options that depend on it, so the first
 * option of each group is remembered and compared with the form at the end. Those final checks run
 * in order, and the first that fails gives the message.
 */
#include "app/exportcommandline.h"

#include "check/placement.h"

#include <algorithm>
#include <optional>

namespace pladeno {

namespace {

constexpr const char* kOneForm = "give one of --web, --scorm, --cmi5, --video and --gif";

constexpr std::string_view kUsageStart =
    "Usage: pladeno-export --web [OPTION]... DEMO-FOLDER OUT\n"
    "  or:  pladeno-export --video [OPTION]... DEMO-FOLDER OUT.mp4|OUT.webm\n"
    "  or:  pladeno-export --gif [OPTION]... DEMO-FOLDER OUT.gif\n"
    "  or:  pladeno-export --scorm 1.2|2004 [OPTION]... DEMO-FOLDER OUT.zip\n"
    "  or:  pladeno-export --cmi5 [OPTION]... DEMO-FOLDER OUT.zip\n"
    "\n"
    "Writes a web package that plays the demonstration in a browser: the video\n"
    "re-encoded as AV1 (with H.264 for browsers without AV1), every message,\n"
    "arrow and picture where the player shows it, the keys and clicks it waits\n"
    "for, and the web player itself. OUT is a folder to put on a web server or\n"
    "open from the disk (index.html), or with --single-file one .html file that\n"
    "holds everything. The folder is read as the player reads it; when the player\n"
    "would stop on an error nothing is written and the errors are printed as\n"
    "pladeno-check prints them. An existing OUT is replaced only when it is a\n"
    "package. At the end a snippet to embed the package in another page is printed.\n"
    "\n"
    "--video writes a video to watch (H.264 in .mp4, AV1 or VP9 in .webm) and --gif\n"
    "a short animated picture: every frame at the recording's pace with the pointer\n"
    "where it was recorded (with --pace glide at the player's, the pointer gliding\n"
    "as the player glides it), each message held long enough to read it in the\n"
    "player's own window, the keys and clicks it waits for shown as done, a chapter\n"
    "at each message. It is written under a temporary name and renamed at the end.\n"
    "\n"
    "With --scorm or --cmi5 the web package is zipped for a learning platform to\n"
    "import, with its manifest at the zip's root; the lesson reports its progress\n"
    "and, in the test mode, its score to the platform.\n"
    "\n";

// The fifth string, where present, belongs to options that take a value. Defaults named in the
// help are only text and nothing in this table applies them. The second string is a short form,
// which only --quiet has.
constexpr Option kOptions[] = {
    {"--web", "", "", "write a web package: a folder, or one .html file"},
    {"--single-file", "", "", "write OUT as one .html file"},
    // Packages for learning platforms.
    {"--scorm", "", "VERSION", "write a SCORM 1.2 or 2004 (4th edition) zip", "option '--scorm' needs 1.2 or 2004"},
    {"--cmi5", "", "", "write a cmi5 zip"},
    {"--mode", "", "MODE", "the mode the lesson starts in: watch, practice or\ntest (default practice)",
     "option '--mode' needs watch, practice or test"},
    {"--modes", "", "LIST", "the modes the learner may choose from, such as\npractice,test",
     "option '--modes' needs a list such as practice,test"},
    {"--tries", "", "N", "misses before a test step is failed (default 3)", "option '--tries' needs a number"},
    {"--mastery", "", "P", "percent of the steps to pass on the first try to\npass the test (default 80)",
     "option '--mastery' needs a percent"},
    {"--title", "", "TEXT", "the lesson's title (default the folder's name)", "option '--title' needs a title"},
    {"--screen", "", "WxH",
     "place the windows as the player does on this screen,\nwhich is then the whole stage (default: the stage\n"
     "holds the video and what shows around it, placed\nas on 1024x768)",
     "option '--screen' needs a size such as 1024x768"},
    {"--pace", "", "PACE",
     "recorded: the pointer follows the recorded positions\nwithin each frame; glide: it glides between them at\n"
     "300 pixels a second (default recorded)",
     "option '--pace' needs recorded or glide"},
    // Videos to watch.
    {"--video", "", "", "write a video to watch, its kind from OUT's ending"},
    {"--gif", "", "", "write an animated GIF"},
    {"--size", "", "WxH", "scale the video to fit this size (default: the\nvideo and its windows at their own size)",
     "option '--size' needs a size such as 1280x720"},
    {"--fps", "", "N", "pictures per second (default the recording's, at\nmost 60; 10 for a GIF)",
     "option '--fps' needs a number from 1 to 60"},
    {"--wpm", "", "N", "reading speed that holds each message (default 180\nwords a minute, at least 2.5 seconds)",
     "option '--wpm' needs a number of words a minute"},
    {"--subtitles", "", "", "write the messages beside the video (.srt beside\n.mp4, .vtt beside .webm)"},
    {"--highlight-clicks", "", "", "ring the pointer where a click is shown"},
    {"--codec", "", "CODEC", "av1 or vp9, for .webm (default av1)", "option '--codec' needs av1 or vp9"},
    {"--max-size", "", "N", "a GIF's widest width in pixels (default 640)",
     "option '--max-size' needs a number of pixels"},
    {"--quiet", "-q", "", "print neither progress, warnings nor the snippet"},
};

constexpr std::string_view kUsageEnd =
    "\n"
    "Exit status: 0 when the package was written, 1 when it was not (errors in\n"
    "the folder or a failure), 2 for wrong usage.\n";

// Both bounds are included: with 1 and 60, "60" gives 60 while "0" and "61" give nothing. Callers
// test whether there is a result, not its value, so 0 can be a valid answer.
std::optional<int> number(const std::string& value, int least, int most)
{
    // Nine digits at most keep std::stoi within int, as 999999999 is below 2147483647. A sign, a
    // space or a decimal point is refused as a character that is not a digit.
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int n = std::stoi(value);
    if (n < least || n > most)
        return std::nullopt;
    return n;
}

// The comparison is exact, so "Test" is refused.
bool isMode(const std::string& value)
{
    return value == "watch" || value == "practice" || value == "test";
}

// The options of the learning-platform packages and the lesson's modes;
// false when `name` is none of them.
bool readPackageOption(ExportCommandLine& line, std::string_view name, const std::string& value, std::string& problem)
{
    if (name == "--scorm") {
        if (value != "1.2" && value != "2004")
            problem = "'" + value + "' is not a SCORM version: 1.2 or 2004";
        // Every value but 1.2 ends up as scorm2004, even a refused one, so this field counts only
        // when no problem was set.
        line.lms = value == "1.2" ? "scorm12" : "scorm2004";
    } else if (name == "--cmi5") {
        line.lms = "cmi5";
    } else if (name == "--mode") {
        if (!isMode(value))
            problem = "'" + value + "' is not a mode: watch, practice or test";
        line.mode = value;
    } else if (name == "--modes") {
        // A second --modes replaces the first list instead of adding to it.
        line.modes.clear();
        // The loop ends only by its breaks. For "practice,test" the comma is at 8, so the first
        // item is the 8 characters from 0; the search goes on from 9, finds no comma and takes the
        // rest as the last item.
        for (std::size_t from = 0;;) {
            const std::size_t comma = value.find(',', from);
            const std::string mode = value.substr(from, comma == std::string::npos ? comma : comma - from);
            // An empty item fails here too: after "practice," the search starts at the very end of
            // the text, where substr gives an empty string.
            if (!isMode(mode)) {
                problem = "'" + value + "' is not a list of modes such as practice,test";
                break;
            }
            // Repeated modes are dropped and the order of first mention is kept: "test,watch,test"
            // becomes test, watch.
            if (std::find(line.modes.begin(), line.modes.end(), mode) == line.modes.end())
                line.modes.push_back(mode);
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
    } else if (name == "--tries") {
        line.tries = number(value, 1, 1000);
        if (!line.tries)
            problem = "'" + value + "' is not a number of tries from 1 to 1000";
    } else if (name == "--mastery") {
        // A mastery of 0 is accepted, since the test below asks only whether a number was read.
        line.mastery = number(value, 0, 100);
        if (!line.mastery)
            problem = "'" + value + "' is not a percent from 0 to 100";
    } else if (name == "--title") {
        if (value.empty())
            problem = "the title must not be empty";
        line.title = value;
    } else {
        return false;
    }
    return true;
}

// The options of --video and --gif; false when `name` is none of them.
bool readVideoOption(ExportCommandLine& line, std::string_view name, const std::string& value, std::string& problem)
{
    VideoCommandLine& watch = line.watch;
    if (name == "--video" || name == "--gif") {
        line.video = true;
        (name == "--gif" ? watch.gif : watch.movie) = true;
        // Both options set the same video flag, so the count of forms made later would see the
        // pair as one. It has to be caught here.
        if (watch.gif && watch.movie)
            problem = kOneForm;
    } else if (name == "--size") {
        watch.size = check::parseScreenSize(value);
        if (!watch.size)
            problem = "'" + value + "' is not a size such as 1280x720";
    } else if (name == "--fps") {
        watch.fps = number(value, 1, 60);
        if (!watch.fps)
            problem = "'" + value + "' is not a number of pictures per second from 1 to 60";
    } else if (name == "--wpm") {
        const std::optional<int> wpm = number(value, 1, 10000);
        if (!wpm)
            problem = "'" + value + "' is not a number of words a minute";
        // A refused number leaves the reading speed as it was; the problem text is what reports
        // it. The width of --max-size is handled the same way.
        watch.wordsPerMinute = wpm.value_or(watch.wordsPerMinute);
    } else if (name == "--max-size") {
        const std::optional<int> most = number(value, 16, 16384);
        if (!most)
            problem = "'" + value + "' is not a width from 16 to 16384 pixels";
        watch.maxWidth = most.value_or(watch.maxWidth);
    } else if (name == "--codec") {
        if (value != "av1" && value != "vp9")
            problem = "'" + value + "' is not a codec: av1 or vp9";
        // Stored as a yes or no, so a later "--codec av1" takes back an earlier vp9.
        watch.vp9 = value == "vp9";
    } else if (name == "--subtitles") {
        watch.subtitles = true;
    } else if (name == "--highlight-clicks") {
        watch.highlightClicks = true;
    } else {
        return false;
    }
    return true;
}

// Ignores the case of ASCII letters in the text only, so the ending must be passed in lower case:
// "OUT.MP4" matches ".mp4".
bool endsWith(const std::string& text, std::string_view end)
{
    // Without this test the subtraction below would wrap around for a text shorter than the
    // ending.
    if (text.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        // For "demo.gif" and ".gif" the comparison starts at index 8 - 4 = 4, the dot.
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i])
            return false;
    }
    return true;
}

// What is wrong with the form of a --video or --gif command line, or "".
std::string videoFormProblem(const ExportCommandLine& line, bool webOnly)
{
    if (webOnly)
        return "--single-file is for --web";
    const VideoCommandLine& watch = line.watch;
    // A line with both --gif and --video has already been given a problem, so the branches after
    // this one deal with --video alone.
    if (watch.gif) {
        if (!endsWith(line.out, ".gif"))
            return "a GIF goes into a file ending in .gif";
        if (watch.subtitles)
            return "--subtitles is for --video";
    } else if (!endsWith(line.out, ".mp4") && !endsWith(line.out, ".webm")) {
        return "a video goes into a file ending in .mp4 or .webm";
    } else if (watch.vp9 && endsWith(line.out, ".mp4")) {
        return "--codec is for .webm files";
    }
    return {};
}

} // namespace

const ProgramOptions& exportOptions()
{
    static const ProgramOptions program{.program = "pladeno-export",
                                        .usageStart = kUsageStart,
                                        .options = kOptions,
                                        .usageEnd = kUsageEnd,
                                        .helpColumn = 22};
    return program;
}

ExportCommandLine readExportCommandLine(const std::vector<std::string>& arguments)
{
    ExportCommandLine line;
    std::vector<std::string> names;
    // These three outlive the reading of single options. "--fps 10 --gif" and "--gif --fps 10"
    // mean the same, so whether an option suits the form can be judged only when all arguments are
    // in; the two strings keep the option's name for the message.
    bool webOnly = false;
    std::string videoOption;
    std::string packageOption;
    const auto onOption = [&](std::string_view name, const std::string& value) -> std::string {
        std::string problem;
        if (readPackageOption(line, name, value, problem)) {
            // --scorm and --cmi5 choose a form themselves and are counted as such below, so they
            // are not remembered as options that need one. The same goes for --video and --gif in
            // the next block.
            if (packageOption.empty() && name != "--scorm" && name != "--cmi5")
                packageOption = name;
            return problem;
        }
        if (readVideoOption(line, name, value, problem)) {
            if (videoOption.empty() && name != "--video" && name != "--gif")
                videoOption = name;
            return problem;
        }
        // Options that reach this point are in neither group. Of these, --single-file is the one
        // tied to a form; --screen, --pace and --quiet are accepted with all of them.
        webOnly = webOnly || name == "--single-file";
        if (name == "--web") {
            line.web = true;
        } else if (name == "--single-file") {
            line.singleFile = true;
        } else if (name == "--quiet") {
            line.quiet = true;
        } else if (name == "--screen") {
            const std::optional<Size> screen = check::parseScreenSize(value);
            if (!screen)
                return "'" + value + "' is not a screen size such as 1024x768";
            line.screen = *screen;
            line.wholeScreen = true;
        } else {
            // Only --pace is left here. A new option that neither reader knows needs a branch
            // above, or its value is checked as a pace.
            if (value != "recorded" && value != "glide")
                return "'" + value + "' is not a pace: recorded or glide";
            line.pace = value;
        }
        return {};
    };
    const auto onArgument = [&](const std::string& argument) {
        names.push_back(argument);
        return std::string();
    };
    // Assigning through the base type replaces only the OptionsRead part and leaves the export
    // settings stored by the callbacks untouched.
    static_cast<OptionsRead&>(line) = readOptions(exportOptions(), arguments, onOption, onArgument);
    // Help, version and problems found so far are returned as they are, before the checks below
    // can put another message in their place.
    if (line.request != Request::Run)
        return line;
    const auto wrong = [&](std::string problem) {
        line.request = Request::Wrong;
        line.problem = std::move(problem);
        return line;
    };
    // Adds up web package, platform package and video: "--web --gif" gives 2 and is refused, and
    // options without a form give 0.
    const int forms = int(line.web) + int(line.lms.has_value()) + int(line.video);
    if (forms == 0)
        return wrong("say what to write: --web, --scorm, --cmi5, --video or --gif");
    if (forms > 1)
        return wrong(kOneForm);
    // Covers only the platform packages; --single-file with a video is refused in
    // videoFormProblem, through webOnly.
    if (line.singleFile && line.lms)
        return wrong("--single-file is for --web packages");
    // Compared only when both options were given: "--mode test --modes practice,watch" is refused,
    // while either option alone passes.
    if (line.mode && !line.modes.empty()
        && std::find(line.modes.begin(), line.modes.end(), *line.mode) == line.modes.end())
        return wrong("the mode '" + *line.mode + "' is not among --modes");
    if (names.size() != 2)
        return wrong(line.video ? "give the demo folder and the file to write (DEMO-FOLDER OUT)"
                                : "give the demo folder and where the package goes (DEMO-FOLDER OUT)");
    // The names count by position, folder first. They are stored before the video checks because
    // those look at the ending of OUT.
    line.folder = names[0];
    line.out = names[1];
    if (line.folder.empty() || line.out.empty())
        return wrong("the demo folder and OUT must not be empty");
    if (line.video) {
        if (std::string problem = videoFormProblem(line, webOnly); !problem.empty())
            return wrong(std::move(problem));
        // "--gif --tries 5" ends here with "--tries is for --web, --scorm and --cmi5". The branch
        // below is the reverse case, such as "--web --fps 10".
        if (!packageOption.empty())
            return wrong(packageOption + " is for --web, --scorm and --cmi5");
    } else if (!videoOption.empty()) {
        return wrong(videoOption + " is for --video and --gif");
    }
    return line;
}

} // namespace pladeno

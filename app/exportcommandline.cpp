#include "app/exportcommandline.h"

#include "check/placement.h"

#include <optional>

namespace pladeno {

namespace {

constexpr std::string_view kUsageStart =
    "Usage: pladeno-export --web [OPTION]... DEMO-FOLDER OUT\n"
    "  or:  pladeno-export --video [OPTION]... DEMO-FOLDER OUT.mp4|OUT.webm\n"
    "  or:  pladeno-export --gif [OPTION]... DEMO-FOLDER OUT.gif\n"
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
    "a short animated picture: every frame at the player's pace, each message held\n"
    "long enough to read it in the player's own window, the keys and clicks it waits\n"
    "for shown as done, the pointer gliding as the player glides it, a chapter at\n"
    "each message. It is written under a temporary name and renamed at the end.\n"
    "\n";

constexpr Option kOptions[] = {
    {"--web", "", "", "write a web package"},
    {"--single-file", "", "", "write OUT as one .html file"},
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

std::optional<int> number(const std::string& value, int least, int most)
{
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int n = std::stoi(value);
    if (n < least || n > most)
        return std::nullopt;
    return n;
}

// The options of --video and --gif; false when `name` is none of them.
bool readVideoOption(ExportCommandLine& line, std::string_view name, const std::string& value, std::string& problem)
{
    VideoCommandLine& watch = line.watch;
    if (name == "--video" || name == "--gif") {
        line.video = true;
        (name == "--gif" ? watch.gif : watch.movie) = true;
        if (watch.gif && watch.movie)
            problem = "give one of --web, --video and --gif";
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
        watch.wordsPerMinute = wpm.value_or(watch.wordsPerMinute);
    } else if (name == "--max-size") {
        const std::optional<int> most = number(value, 16, 16384);
        if (!most)
            problem = "'" + value + "' is not a width from 16 to 16384 pixels";
        watch.maxWidth = most.value_or(watch.maxWidth);
    } else if (name == "--codec") {
        if (value != "av1" && value != "vp9")
            problem = "'" + value + "' is not a codec: av1 or vp9";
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

bool endsWith(const std::string& text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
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
    if (line.web)
        return "give one of --web, --video and --gif";
    if (webOnly)
        return "--single-file and --pace are for --web";
    const VideoCommandLine& watch = line.watch;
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
    bool webOnly = false;
    std::string videoOption;
    const auto onOption = [&](std::string_view name, const std::string& value) -> std::string {
        std::string problem;
        if (readVideoOption(line, name, value, problem)) {
            if (videoOption.empty() && name != "--video" && name != "--gif")
                videoOption = name;
            return problem;
        }
        webOnly = webOnly || name == "--single-file" || name == "--pace";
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
    static_cast<OptionsRead&>(line) = readOptions(exportOptions(), arguments, onOption, onArgument);
    if (line.request != Request::Run)
        return line;
    const auto wrong = [&](std::string problem) {
        line.request = Request::Wrong;
        line.problem = std::move(problem);
        return line;
    };
    if (!line.web && !line.video)
        return wrong("say what to write: --web, --video or --gif");
    if (names.size() != 2)
        return wrong(line.video ? "give the demo folder and the file to write (DEMO-FOLDER OUT)"
                                : "give the demo folder and where the package goes (DEMO-FOLDER OUT)");
    line.folder = names[0];
    line.out = names[1];
    if (line.folder.empty() || line.out.empty())
        return wrong("the demo folder and OUT must not be empty");
    if (line.video) {
        if (std::string problem = videoFormProblem(line, webOnly); !problem.empty())
            return wrong(std::move(problem));
    } else if (!videoOption.empty()) {
        return wrong(videoOption + " is for --video and --gif");
    }
    return line;
}

} // namespace pladeno

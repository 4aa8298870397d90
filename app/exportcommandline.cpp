#include "app/exportcommandline.h"

#include "check/placement.h"

#include <algorithm>
#include <optional>

namespace pladeno {

namespace {

constexpr std::string_view kUsageStart =
    "Usage: pladeno-export --web [OPTION]... DEMO-FOLDER OUT\n"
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
    "With --scorm or --cmi5 the same package is zipped for a learning platform to\n"
    "import, with its manifest at the zip's root; the lesson reports its progress\n"
    "and, in the test mode, its score to the platform.\n"
    "\n";

constexpr Option kOptions[] = {
    {"--web", "", "", "write a web package: a folder, or one .html file"},
    {"--single-file", "", "", "write OUT as one .html file"},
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
    {"--screen", "", "WxH", "place the windows as the player does on this screen\n(default 1024x768)",
     "option '--screen' needs a size such as 1024x768"},
    {"--pace", "", "PACE",
     "recorded: the pointer follows the recorded positions\nwithin each frame; glide: it glides between them at\n"
     "300 pixels a second (default recorded)",
     "option '--pace' needs recorded or glide"},
    {"--quiet", "-q", "", "print neither progress, warnings nor the snippet"},
};

constexpr std::string_view kUsageEnd =
    "\n"
    "Exit status: 0 when the package was written, 1 when it was not (errors in\n"
    "the folder or a failure), 2 for wrong usage.\n";

bool isMode(const std::string& value)
{
    return value == "watch" || value == "practice" || value == "test";
}

std::optional<std::int32_t> wholeNumber(const std::string& value, std::int32_t low, std::int32_t high)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), digit))
        return std::nullopt;
    const std::int32_t n = std::stoi(value);
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

const ProgramOptions& exportOptions()
{
    static const ProgramOptions program{.program = "pladeno-export",
                                        .usageStart = kUsageStart,
                                        .options = kOptions,
                                        .usageEnd = kUsageEnd,
                                        .helpColumn = 20};
    return program;
}

ExportCommandLine readExportCommandLine(const std::vector<std::string>& arguments)
{
    ExportCommandLine line;
    std::vector<std::string> names;
    const auto onOption = [&](std::string_view name, const std::string& value) -> std::string {
        if (name == "--web") {
            line.web = true;
        } else if (name == "--single-file") {
            line.singleFile = true;
        } else if (name == "--scorm") {
            if (value != "1.2" && value != "2004")
                return "'" + value + "' is not a SCORM version: 1.2 or 2004";
            line.lms = value == "1.2" ? "scorm12" : "scorm2004";
        } else if (name == "--cmi5") {
            line.lms = "cmi5";
        } else if (name == "--mode") {
            if (!isMode(value))
                return "'" + value + "' is not a mode: watch, practice or test";
            line.mode = value;
        } else if (name == "--modes") {
            line.modes.clear();
            for (std::size_t from = 0;;) {
                const std::size_t comma = value.find(',', from);
                const std::string mode = value.substr(from, comma == std::string::npos ? comma : comma - from);
                if (!isMode(mode))
                    return "'" + value + "' is not a list of modes such as practice,test";
                if (std::find(line.modes.begin(), line.modes.end(), mode) == line.modes.end())
                    line.modes.push_back(mode);
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        } else if (name == "--tries") {
            const std::optional<std::int32_t> n = wholeNumber(value, 1, 1000);
            if (!n)
                return "'" + value + "' is not a number of tries from 1 to 1000";
            line.tries = n;
        } else if (name == "--mastery") {
            const std::optional<std::int32_t> n = wholeNumber(value, 0, 100);
            if (!n)
                return "'" + value + "' is not a percent from 0 to 100";
            line.mastery = n;
        } else if (name == "--title") {
            if (value.empty())
                return std::string("the title must not be empty");
            line.title = value;
        } else if (name == "--quiet") {
            line.quiet = true;
        } else if (name == "--screen") {
            const std::optional<Size> screen = check::parseScreenSize(value);
            if (!screen)
                return "'" + value + "' is not a screen size such as 1024x768";
            line.screen = *screen;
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
    if (int(line.web) + int(line.lms.has_value()) != 1)
        return wrong("say which package to write: --web, --scorm or --cmi5");
    if (line.singleFile && line.lms)
        return wrong("--single-file is for --web packages");
    if (line.mode && !line.modes.empty()
        && std::find(line.modes.begin(), line.modes.end(), *line.mode) == line.modes.end())
        return wrong("the mode '" + *line.mode + "' is not among --modes");
    if (names.size() != 2)
        return wrong("give the demo folder and where the package goes (DEMO-FOLDER OUT)");
    line.folder = names[0];
    line.out = names[1];
    if (line.folder.empty() || line.out.empty())
        return wrong("the demo folder and OUT must not be empty");
    return line;
}

} // namespace pladeno

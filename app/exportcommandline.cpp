#include "app/exportcommandline.h"

#include "check/placement.h"

#include <optional>

namespace pladeno {

namespace {

constexpr std::string_view kUsageStart =
    "Usage: pladeno-export --web [OPTION]... DEMO-FOLDER OUT\n"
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
    "\n";

constexpr Option kOptions[] = {
    {"--web", "", "", "write a web package (the only form for now)"},
    {"--single-file", "", "", "write OUT as one .html file"},
    {"--screen", "", "WxH",
     "place the windows as the player does on this screen,\nwhich is then the whole stage (default: the stage\n"
     "holds the video and what shows around it, placed\nas on 1024x768)",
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
    if (!line.web)
        return wrong("say which package to write: --web");
    if (names.size() != 2)
        return wrong("give the demo folder and where the package goes (DEMO-FOLDER OUT)");
    line.folder = names[0];
    line.out = names[1];
    if (line.folder.empty() || line.out.empty())
        return wrong("the demo folder and OUT must not be empty");
    return line;
}

} // namespace pladeno

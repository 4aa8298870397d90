/*
 * Turns the checker's command-line arguments into one settings object and holds the option table
 * and usage text that go with them. The shared option reader walks the arguments against that
 * table and hands what it finds to two callbacks, which fill in the settings or collect folder
 * names. Rules that need the whole command line, such as allowing a single folder, are applied
 * after that pass. The outcome travels in the result's request and problem fields.
 */
#include "app/checkcommandline.h"

#include "check/placement.h"

#include <optional>

namespace pladeno {

namespace {

constexpr std::string_view kUsageStart =
    "Usage: pladeno-check [OPTION]... [DEMO-FOLDER]\n"
    "\n"
    "Reads a demonstration as the player would and reports, one line each as\n"
    "FILE:LINE: error|warning: CODE: text, every failure that would stop playback\n"
    "(with the player's own message and the frame it stops at) and every trap an\n"
    "author cannot see in the files: interactive mode left on, frames that only\n"
    "quitting leaves, click spots under a window, windows off the screen, pictures\n"
    "that will not show, keys no keyboard types, misnamed files. Without\n"
    "DEMO-FOLDER the program's own folder is checked. \"mydemo\" and \"mydemo/\" name\n"
    "the same folder; an argument that is not a folder is a prefix of the file\n"
    "names, as for pladeno. Pictures are looked for beside this program first (it\n"
    "is installed beside pladeno), then in the demo folder.\n"
    "\n";

// Each name here needs a matching branch in onOption below, because a name without one falls
// through to the screen-size case.
constexpr Option kOptions[] = {
    {"--screen", "", "WxH",
     "check window placement on this screen size (repeatable;\n"
     "default 1024x768, 1280x1024 and 1920x1080)",
     "option '--screen' needs a size such as 1024x768"},
    {"--walk", "", "", "also print, frame by frame, what the viewer sees and must do"},
    {"--json", "", "", "print the findings as one JSON document"},
    {"--strict", "", "", "exit with status 1 on warnings too"},
    {"--decode", "", "",
     "decode every frame with the player's own decoder and report the\n"
     "first one it would stop on (the default)"},
    {"--no-decode", "", "", "decode the first frame only, as the set-up does: quicker"},
    {"--mode", "", "MODE",
     "the player's mode the folder is meant for (watch, practice,\n"
     "test; default practice): test warns test-without-steps"},
};

constexpr std::string_view kUsageEnd =
    "\n"
    "Exit status: 0 when nothing (or only warnings) was found, 1 when the player\n"
    "would stop on an error (or, with --strict, on any finding), 2 for wrong usage.\n"
    "\n"
    "Warning codes: interactive-persists, interactive-no-way-on, click-covered,\n"
    "off-screen, video-larger-than-screen, annotation-beyond-video, script-length,\n"
    "video-length, picture-missing, picture-folder, arrow-not-loaded,\n"
    "key-untypable, browser-key, utf8-bom, unused-file, test-without-steps.\n"
    "\n"
    "In --json output a path's bytes that are not UTF-8 are written as \\udc80 to\n"
    "\\udcff (byte 0x80 to 0xff), as Python's \"surrogateescape\" reads them back.\n";

} // namespace

const ProgramOptions& checkOptions()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const ProgramOptions program{
        .program = "pladeno-check", .usageStart = kUsageStart, .options = kOptions, .usageEnd = kUsageEnd};
    return program;
}

CheckCommandLine readCheckCommandLine(const std::vector<std::string>& arguments)
{
    CheckCommandLine line;
    std::vector<std::string> folders;
    // Returns the complaint to show, or an empty string when the option is accepted.
    const auto onOption = [&](std::string_view name, const std::string& value) -> std::string {
        if (name == "--json") {
            line.json = true;
        } else if (name == "--walk") {
            line.walk = true;
        } else if (name == "--strict") {
            line.strict = true;
        } else if (name == "--decode" || name == "--no-decode") {
            // Both spellings write the same field, so with "--decode --no-decode" the later
            // callback leaves it false.
            line.decode = name == "--decode";
        } else if (name == "--mode") {
            if (value != "watch" && value != "practice" && value != "test")
                return "'" + value + "' is not a mode (watch, practice, test)";
            // Assigned rather than only switched on, so a later "--mode watch" undoes an earlier
            // "--mode test".
            line.testMode = value == "test";
        } else {
            const std::optional<Size> screen = check::parseScreenSize(value);
            if (!screen)
                return "'" + value + "' is not a screen size such as 1024x768";
            // Sizes pile up in callback order with duplicates kept; without --screen this adds
            // nothing, and the default sizes are not filled in here.
            line.screens.push_back(*screen);
        }
        return {};
    };
    const auto onArgument = [&](const std::string& argument) {
        folders.push_back(argument);
        return std::string();
    };
    // Only the base part is assigned, after the callbacks have run, so the json, walk, screens and
    // other fields they set survive. A callback that wrote request or problem directly would be
    // overwritten here.
    static_cast<OptionsRead&>(line) = readOptions(checkOptions(), arguments, onOption, onArgument);
    if (line.request != Request::Run)
        return line;
    // An empty argument counts too: "" followed by "demo" makes two entries and is refused.
    if (folders.size() > 1) {
        line.request = Request::Wrong;
        line.problem = "only one demo folder can be checked at a time";
        return line;
    }
    if (!folders.empty()) {
        line.folder = folders.front();
        // A lone "" therefore gives the same result as naming no folder.
        line.folderGiven = !line.folder.empty();
    }
    return line;
}

} // namespace pladeno

/*
 * Reads pladeno-edit's arguments into an EditCommandLine for one of three jobs: opening the
 * editor, rewriting a folder or saving one frame as a picture. Single values are checked as
 * readOptions reports them, while bare arguments are only collected in order. Whether the first of
 * them is a picture file depends on --snapshot, which may stand anywhere on the line, so names are
 * assigned and combinations checked at the end.
 */
#include "app/editcommandline.h"

#include "check/placement.h"

#include <cstdint>
#include <optional>

namespace pladeno {

namespace {

// A frame number: decimal digits only, within 0..2^31-1.
std::optional<std::int32_t> parseFrameNumber(const std::string& text)
{
    // Ten digits are enough for 2147483647, and the limit keeps the 64-bit sum below from
    // overflowing.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    // Ten digits can still be too many: 4294967296 reaches this test, and the cast below would
    // turn it into 0.
    if (number > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

constexpr std::string_view kUsageStart =
    "Usage: pladeno-edit [OPTION]... [DEMO-FOLDER]\n"
    "       pladeno-edit --resave DEMO-FOLDER\n"
    "       pladeno-edit --snapshot N OUT.png [--screen WxH] DEMO-FOLDER\n"
    "\n"
    "Edits the annotations of a demonstration while looking at its frames: the\n"
    "information window is placed, sized and worded where the player will show\n"
    "it, and saving writes the frame's N.rtf as the player reads it.\n"
    "\n";

// --snapshot takes only the frame number as its value; OUT.png arrives as a bare argument and is
// sorted out after reading.
constexpr Option kOptions[] = {
    {"--screen", "", "WxH",
     "show the frames as the player shows them on this screen\n"
     "size (default: the desktop's, or the recording's size\n"
     "where that is larger)",
     "option '--screen' needs a size such as 1024x768"},
    {"--resave", "", "",
     "rewrite every annotation file of DEMO-FOLDER through the\n"
     "editor's reader and writer, changing nothing the player\n"
     "shows, and exit; no window is opened"},
    {"--snapshot", "", "N",
     "save frame N as the player will show it on the screen,\n"
     "without the editor's marks, as the picture OUT.png, and\n"
     "exit; no window is opened"},
};

constexpr std::string_view kUsageEnd =
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written (the\n"
    "message names it; with --resave no file is changed then), 2 for wrong usage.\n";

} // namespace

const ProgramOptions& editOptions()
{
    static const ProgramOptions program{
        .program = "pladeno-edit", .usageStart = kUsageStart, .options = kOptions, .usageEnd = kUsageEnd};
    return program;
}

EditCommandLine readEditCommandLine(const std::vector<std::string>& arguments)
{
    EditCommandLine line;
    std::vector<std::string> folders;
    const auto onOption = [&](std::string_view name, const std::string& value) -> std::string {
        if (name == "--resave") {
            line.resave = true;
            return {};
        }
        if (name == "--snapshot") {
            const std::optional<std::int32_t> frame = parseFrameNumber(value);
            if (!frame)
                return "'" + value + "' is not a frame number";
            line.snapshotFrame = frame;
            return {};
        }
        // The option left over is --screen, so a new option needs its own branch above this line.
        const std::optional<Size> screen = check::parseScreenSize(value);
        if (!screen)
            return "'" + value + "' is not a screen size such as 1024x768";
        line.screenWidth = screen->width;
        line.screenHeight = screen->height;
        return {};
    };
    const auto onArgument = [&](const std::string& argument) {
        folders.push_back(argument);
        return std::string();
    };
    // Only the OptionsRead part is assigned, which keeps what the callbacks stored in the rest of
    // the line.
    static_cast<OptionsRead&>(line) = readOptions(editOptions(), arguments, onOption, onArgument);
    // Marks the line as wrong and returns a copy of it. Fields read earlier stay filled in, so a
    // caller has to look at the request before using them.
    const auto wrong = [&](std::string problem) {
        line.request = Request::Wrong;
        line.problem = std::move(problem);
        return line;
    };
    if (line.request != Request::Run)
        return line;
    // Asks whether the option was given, not for its number, so frame 0 enters here too.
    if (line.snapshotFrame) {
        if (line.resave)
            return wrong("options '--snapshot' and '--resave' cannot be used together");
        if (folders.size() != 2)
            return wrong("option '--snapshot' needs a picture file and a demo folder");
        // From "--snapshot 3 a.png demo" the names are a.png and demo. Taking the first one out
        // leaves just the folder, so the checks below work the same with and without --snapshot.
        line.snapshotFile = folders.front();
        folders.erase(folders.begin());
    }
    if (folders.size() > 1)
        return wrong("only one demo folder can be edited at a time");
    if (!folders.empty())
        line.folder = folders.front();
    // Tests the stored folder, not the number of names, so an empty argument is refused as well.
    if (line.resave && line.folder.empty())
        return wrong("option '--resave' needs a demo folder");
    return line;
}

} // namespace pladeno

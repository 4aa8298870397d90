/*
 * Turns the recorder's arguments into RecordOptions, refusing bad values with a message that
 * quotes them. readRecordCommandLine gives readOptions two handlers that write straight into the
 * result; takeOption checks each value as it arrives. Rules that involve more than one option, or
 * a missing folder, wait until the whole line has been read. Nothing is printed here: the outcome
 * travels in the request and problem fields for the caller to answer.
 */
#include "app/recordcommandline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace pladeno {

namespace {

// The whole text must be the number: "", " 12", "+5" and "12x" give nothing, and so does a value
// too large for the type. A minus sign is accepted, so each caller checks its own range. A "0x"
// prefix is not understood, even in base 16.
std::optional<long long> wholeNumber(std::string_view text, int base = 10)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> seconds(const std::string& text)
{
    // strtod alone would also accept signs, exponents, hexadecimal, "inf" and leading blanks, so
    // the characters are limited first.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // "1.2.3" passes the character test, but strtod stops after "1.2", so the end does not match;
    // "." converts nothing and fails the same way. Zero is let through for the caller to judge.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value > 1e6)
        return std::nullopt;
    return value;
}

constexpr std::string_view kUsageStart =
    "Usage: pladeno-record [OPTION]... OUTPUT-FOLDER\n"
    "\n"
    "Records the X screen into a demonstration for pladeno: OUTPUT-FOLDER/1.avi\n"
    "(one frame per period, the pointer not drawn) and OUTPUT-FOLDER/1.dat (a line\n"
    "per frame with the pointer position and any key that went down). Recording\n"
    "stops after --duration, on Ctrl+C, SIGTERM or SIGHUP, or on the stop key,\n"
    "which is itself not recorded, nor is Ctrl+C in the recorder's terminal and\n"
    "the click that went there. The folder is made when missing; one that\n"
    "holds annotation files (N.rtf), or a recording unless --replace is given,\n"
    "is refused, and so is one that another pladeno-record records into.\n"
    "While recording, the files are written into OUTPUT-FOLDER/unfinished-take/\n"
    "and moved into the folder when recording ends. A recording that was cut\n"
    "short (killed, the disk full) stays there and plays from there (pladeno\n"
    "OUTPUT-FOLDER/unfinished-take); the next recording into the folder is\n"
    "refused until it is moved away or deleted.\n"
    "\n";

// The help lists the options in this order, and an empty third field makes a flag. A new entry
// also needs a branch in takeOption, whose last branch treats any name left over as --from.
constexpr Option kOptions[] = {
    {"--fps", "", "N",
     "frames per second, 1 to 60 (default 10); the player's own\n"
     "timing plays rates of whole hundredths of a second a frame\n"
     "exactly (1, 2, 4, 5, 10, 20, 25, 50); others play exactly\n"
     "with pladeno --pace recorded"},
    {"--duration", "", "S", "stop after S seconds"},
    {"--delay", "", "S", "wait S seconds before the first frame"},
    {"--area", "", "WxH+X+Y", "record this rectangle of the screen (default: all of it)"},
    {"--window", "", "ID", "record the area a window covers when recording starts"},
    {"--codec", "", "NAME",
     "zmbv (default: lossless, small for screens), msvideo1\n"
     "(Microsoft Video 1, plays with Windows' own codecs; lossy,\n"
     "15-bit colour) or rawvideo (uncompressed 24-bit, plays\n"
     "everywhere; large)"},
    {"--steps", "", "",
     "make the gestures steps (N.rtf for the frame): a click a\n"
     "click step named after what it hit where the application\n"
     "tells the accessibility bus (a D-Bus session), a double-\n"
     "click one step, typed text one step with a frame per key,\n"
     "Enter, Tab and Ctrl+letter key steps; other keys, right\n"
     "clicks, drags and the wheel a message that goes on with\n"
     "Space"},
    {"--stop-key", "", "NAME", "X key name that stops recording (default Pause; none)"},
    {"--idle-limit", "", "S",
     "shorten every stretch in which the screen does not change\n"
     "and nothing is done to at most S seconds (default: keep all)"},
    {"--from", "", "FILE",
     "import a video instead of recording: FILE becomes 1.avi\n"
     "in the chosen codec at its own frame rate, without 1.dat"},
    {"--replace", "", "",
     "record into a folder that holds a recording, keeping its\n"
     "1.avi and 1.dat as 1.avi.bak and 1.dat.bak (an older\n"
     ".bak is replaced)"},
    {"--quiet", "-q", "", "no status line on the terminal"},
};

constexpr std::string_view kUsageEnd =
    "\n"
    "Exit status: 0 when the recording was written, 1 when it failed or the X\n"
    "server went away (what was recorded until then is kept), 2 for wrong usage.\n";

// Takes one option's value into `o`; returns what is wrong with it.
std::string takeOption(RecordOptions& o, std::string_view name, const std::string& value)
{
    const std::string option(name);
    // Each branch overwrites what was there, so an option given twice keeps its last value.
    if (name == "--steps") {
        o.steps = true;
    } else if (name == "--quiet") {
        o.quiet = true;
    } else if (name == "--replace") {
        o.replace = true;
    } else if (name == "--fps") {
        const auto fps = wholeNumber(value);
        // The range is checked on the long long, so the conversion to int below cannot lose
        // anything.
        if (!fps || *fps < 1 || *fps > 60)
            return "--fps takes a whole number of frames per second from 1 to 60, not '" + value + "'";
        o.fps = int(*fps);
    } else if (name == "--duration" || name == "--delay" || name == "--idle-limit") {
        const auto s = seconds(value);
        // Zero is a valid delay, but not a valid duration or idle limit. Negative numbers never
        // get this far, because seconds refuses the sign.
        if (!s || (name != "--delay" && *s <= 0))
            return option + " takes a number of seconds, not '" + value + "'";
        if (name == "--duration")
            o.duration = *s;
        else if (name == "--idle-limit")
            o.idleLimit = *s;
        else
            o.delay = *s;
    } else if (name == "--area") {
        o.area = parseCaptureArea(value);
        if (!o.area)
            return "--area takes WIDTHxHEIGHT+X+Y, such as 800x600+0+0, not '" + value + "'";
    } else if (name == "--window") {
        // The prefix is cut off because wholeNumber cannot read it: "0x1a00007" is read as
        // "1a00007" in base 16, giving 27262983.
        const bool hex = value.rfind("0x", 0) == 0 || value.rfind("0X", 0) == 0;
        const auto id =
            wholeNumber(hex ? std::string_view(value).substr(2) : std::string_view(value), hex ? 16 : 10);
        // The upper bound is the largest 32-bit value, so the cast below keeps the id whole.
        if (!id || *id <= 0 || *id > 0xFFFFFFFFLL)
            return "--window takes an X window id, such as 0x1a00007, not '" + value + "'";
        o.window = std::uint32_t(*id);
    } else if (name == "--codec") {
        const auto& codecs = recordCodecs();
        // The match is exact, so "ZMBV" is refused. The message here and the help text name the
        // codecs by hand and must follow any change to recordCodecs.
        if (std::find(codecs.begin(), codecs.end(), value) == codecs.end())
            return "--codec takes zmbv, msvideo1 or rawvideo, not '" + value + "'";
        o.codec = value;
    } else if (name == "--stop-key") {
        // "none" is stored as an empty name; any other name is kept as typed.
        o.stopKey = value == "none" ? "" : value;
    } else {
        // Only --from is left. Its value can be empty when it is written as "--from=" or given as
        // an empty argument.
        if (value.empty())
            return "--from needs a file";
        o.importFile = value;
    }
    return {};
}

} // namespace

// Built on the first call and kept, so the reference stays valid until the program ends. The
// longest item, "  --stop-key NAME", has 17 characters and fits the column of 20 with the two
// spaces helpText demands.
const ProgramOptions& recordOptions()
{
    // Every long option takes "--name=VALUE" here, a flag too (it ignores the
    // value), as the scripts that start recordings may write them.
    static const ProgramOptions program{.program = "pladeno-record",
                                        .usageStart = kUsageStart,
                                        .options = kOptions,
                                        .usageEnd = kUsageEnd,
                                        .helpColumn = 20,
                                        .attachedValueAnywhere = true};
    return program;
}

// Finds the three separators, then reads the four numbers between them. In "800x600+10+20" they
// stand at 3, 7 and 10, which gives width 800, height 600, left 10 and top 20. A surplus separator
// ends up inside one of the pieces, which wholeNumber then refuses.
std::optional<CaptureArea> parseCaptureArea(const std::string& text)
{
    const std::size_t x = text.find('x');
    const std::size_t plus1 = text.find('+');
    // Without a first plus, npos + 1 would wrap to 0 and search from the start; instead the second
    // position stays npos and the next test refuses the text.
    const std::size_t plus2 = plus1 == std::string::npos ? plus1 : text.find('+', plus1 + 1);
    // The x must come before the first plus, or the length of the height below would wrap around
    // to a huge number.
    if (x == std::string::npos || plus2 == std::string::npos || !(x < plus1))
        return std::nullopt;
    const std::string_view all(text);
    const auto w = wholeNumber(all.substr(0, x));
    const auto h = wholeNumber(all.substr(x + 1, plus1 - x - 1));
    const auto left = wholeNumber(all.substr(plus1 + 1, plus2 - plus1 - 1));
    const auto top = wholeNumber(all.substr(plus2 + 1));
    // Sizes start at 1 and offsets at 0. "+-5" does parse as a number, so it is this lower limit
    // that refuses it.
    const auto ok = [](const std::optional<long long>& v, long long low) { return v && *v >= low && *v <= 32767; };
    if (!ok(w, 1) || !ok(h, 1) || !ok(left, 0) || !ok(top, 0))
        return std::nullopt;
    return CaptureArea{int(*w), int(*h), int(*left), int(*top)};
}

RecordCommandLine readRecordCommandLine(const std::vector<std::string>& arguments)
{
    RecordCommandLine line;
    // A reference into the result, so what the handlers store is already in place when reading
    // ends.
    RecordOptions& o = line.options;
    bool folderGiven = false;
    const auto onOption = [&](std::string_view name, const std::string& value) {
        return takeOption(o, name, value);
    };
    const auto onArgument = [&](const std::string& argument) -> std::string {
        // A separate flag, because an empty argument also counts as the folder given; it is then
        // refused below as missing.
        if (folderGiven)
            return "only one output folder may be given ('" + argument + "' is extra)";
        o.outputFolder = argument;
        folderGiven = true;
        return {};
    };
    // Assigns only the OptionsRead part, the request and its problem. The options that the
    // handlers have filled in are left alone.
    static_cast<OptionsRead&>(line) = readOptions(recordOptions(), arguments, onOption, onArgument);
    const auto wrong = [&](std::string problem) {
        line.request = Request::Wrong;
        line.problem = std::move(problem);
        return line;
    };
    // Leaves before the checks below, so that "--help" alone is not answered with a missing
    // folder.
    if (line.request != Request::Run)
        return line;
    if (o.outputFolder.empty())
        return wrong("the output folder is missing");
    // Checked after reading because the two options may come in either order.
    if (o.area && o.window)
        return wrong("--area and --window cannot both be given");
    return line;
}

} // namespace pladeno

#include "demo/framescript.h"

#include "base/inttext.h"
#include "base/textlines.h"

namespace pladeno {

namespace {

constexpr std::size_t kCoordWidth = 4;
constexpr std::size_t kKeyWidth = 3;

// A substring of at most `count` characters from the zero-based `start`;
// empty when the start lies past the end, as the runtime's Copy does.
std::string_view copyText(std::string_view line, std::size_t start, std::size_t count)
{
    if (start >= line.size())
        return {};
    return line.substr(start, count);
}

// The field after `keyword`; a missing keyword counts as found at position 0,
// so the field then starts at the line's second character.
std::int32_t coordinateField(std::string_view line, std::string_view keyword)
{
    // In "Mouse X= 120 Y=  45" the keyword "X=" is found at 6, the field starts at 8 and " 120" is
    // converted. Unlike the key field, it is not trimmed first.
    std::size_t found = line.find(keyword);
    std::size_t start = found == std::string_view::npos ? 1 : found + keyword.size();
    return parseIntText(copyText(line, start, kCoordWidth));
}

bool retained(std::string_view line)
{
    return line.find("Mouse") != std::string_view::npos || line.find("KeyCode") != std::string_view::npos;
}

} // namespace

FrameScript FrameScript::fromBytes(std::string_view bytes)
{
    FrameScript script;
    TextLineReader reader(bytes);
    while (!reader.atEnd()) {
        std::string line = reader.readLine();
        if (retained(line)) {
            // Both lists grow together, so one index serves the text and its line number.
            script.lines_.push_back(std::move(line));
            script.fileLines_.push_back(reader.lineNumber());
        }
    }
    return script;
}

// Leaves fileLines_ empty, so fileLine answers 0 for every frame of such a script.
FrameScript::FrameScript(std::vector<std::string> retainedLines) : lines_(std::move(retainedLines)) {}

const std::string* FrameScript::line(std::int32_t frame) const
{
    if (frame < 0 || static_cast<std::size_t>(frame) >= lines_.size())
        return nullptr;
    return &lines_[static_cast<std::size_t>(frame)];
}

int FrameScript::fileLine(std::int32_t frame) const
{
    if (frame < 0 || static_cast<std::size_t>(frame) >= fileLines_.size())
        return 0;
    return fileLines_[static_cast<std::size_t>(frame)];
}

std::optional<std::int32_t> FrameScript::keyAt(std::int32_t frame) const
{
    const std::string* text = line(frame);
    // A missing line and a line without "KeyCode=" both end up as npos here. A line with "KeyCode"
    // but no "=" keeps its frame slot, yet has no key.
    const std::size_t found = text ? text->find("KeyCode=") : std::string::npos;
    if (found == std::string::npos)
        return std::nullopt;
    // 8 is the length of "KeyCode=". From "KeyCode=13 X" the three characters "13 " are taken and
    // trimmed to "13".
    return parseIntText(trimControls(copyText(*text, found + 8, kKeyWidth)));
}

std::optional<Point> FrameScript::positionAt(std::int32_t frame) const
{
    const std::string* text = line(frame);
    if (!text || text->find("Mouse") == std::string::npos)
        return std::nullopt;
    // X is converted first, so when both fields are bad the error quotes X's text.
    const std::int32_t x = coordinateField(*text, "X=");
    return Point{x, coordinateField(*text, "Y=")};
}

std::vector<std::string> retainScriptLines(std::string_view bytes)
{
    return FrameScript::fromBytes(bytes).lines();
}

} // namespace pladeno

/*
 * Loads the frame script into PlayerState and answers per-frame questions from it. LoadFrameScript
 * filters the file's lines into ScriptLines, and the lookups reach them through FrameLine, using
 * the frame number as the index. Fields are cut at fixed widths after a keyword and converted by
 * parseIntText.
 */
#include "script/framescript.h"

#include "platform/errors.h"
#include "platform/inttext.h"
#include "platform/textlines.h"

#include <cerrno>
#include <unistd.h>

namespace pladeno {

namespace {

constexpr std::size_t kCoordWidth = 4;
constexpr std::size_t kKeyWidth = 3;

// A substring of at most `count` characters from the zero-based `start`;
// empty when the start lies past the end, as the runtime's Copy does.
std::string_view copyText(std::string_view line, std::size_t start, std::size_t count)
{
    // string_view::substr throws when the start lies past the end, so this case is answered first.
    if (start >= line.size())
        return {};
    return line.substr(start, count);
}

std::string_view trimControls(std::string_view text)
{
    // The cast keeps bytes above 127 from turning negative where char is signed, which would trim
    // them as blanks.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

// The field after `keyword`; a missing keyword counts as found at position 0,
// so the field then starts at the line's second character.
std::int32_t coordinateField(std::string_view line, std::string_view keyword)
{
    std::size_t found = line.find(keyword);
    std::size_t start = found == std::string_view::npos ? 1 : found + keyword.size();
    return parseIntText(copyText(line, start, kCoordWidth));
}

} // namespace

std::vector<std::string> retainScriptLines(std::string_view bytes)
{
    std::vector<std::string> retained;
    TextLineReader reader(bytes);
    while (!reader.atEnd()) {
        std::string line = reader.readLine();
        // One test covers both words, so a line holding both takes a single slot and the numbering
        // stays aligned with the frames.
        if (line.find("Mouse") != std::string::npos || line.find("KeyCode") != std::string::npos)
            retained.push_back(std::move(line));
    }
    return retained;
}

void LoadFrameScript(PlayerState& state)
{
    // The name is appended directly, so DemoFolder has to bring its own trailing separator.
    const std::string path = state.DemoFolder + "1.dat";
    if (!fileExists(path)) {
        state.ScriptLoaded = false;
        state.ScriptLines.reset();
        return;
    }
    state.ScriptLoaded = true;
    state.ScriptLines.emplace();
    *state.ScriptLines = retainScriptLines(readFileBytes(path));
}

// The pointer refers into state.ScriptLines and is no longer valid once the script is loaded
// again.
const std::string* FrameLine(const PlayerState& state, std::int32_t frame)
{
    if (!state.ScriptLoaded || !state.ScriptLines || frame < 0)
        return nullptr;
    const auto& lines = *state.ScriptLines;
    if (static_cast<std::size_t>(frame) >= lines.size())
        return nullptr;
    return &lines[static_cast<std::size_t>(frame)];
}

void LookupKey(PlayerState& state, std::int32_t frame)
{
    const std::string* line = FrameLine(state, frame);
    std::size_t found = line ? line->find("KeyCode=") : std::string::npos;
    if (found == std::string::npos) {
        state.ExpectedKey = 0;
        state.WaitingForKey = false;
        return;
    }
    // The 8 is the length of "KeyCode=". When a field is found, WaitingForKey is left as it was,
    // and a failed conversion leaves ExpectedKey unchanged too.
    std::string_view field = copyText(*line, found + 8, kKeyWidth);
    state.ExpectedKey = parseIntText(trimControls(field));
}

bool LookupPosition(PlayerState& state, std::int32_t frame)
{
    const std::string* line = FrameLine(state, frame);
    if (!line || line->find("Mouse") == std::string::npos)
        return false;
    state.RecordedX = coordinateField(*line, "X=");
    state.RecordedY = coordinateField(*line, "Y=");
    return true;
}

void ChangeToDemoFolder(const std::string& demoFolder)
{
    // The change applies to the whole process: relative paths used afterwards, including a
    // relative DemoFolder, resolve from the new directory.
    if (::chdir(demoFolder.c_str()) != 0)
        throw IoError::fromErrno(errno);
}

} // namespace pladeno

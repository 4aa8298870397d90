// Fuzz entries for the plain-text readers: text lines, integer text, colour
// text, and the frame script with its per-frame lookups.
#include "tests/fuzz/entries.h"

#include "annotations/colortext.h"
#include "platform/errors.h"
#include "platform/inttext.h"
#include "platform/playerstate.h"
#include "platform/textlines.h"
#include "script/framescript.h"

#include <algorithm>
#include <string>

namespace pladeno::fuzz {

namespace {

std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The throwing form must fail exactly where the optional form gives nothing,
// and agree with it otherwise.
void checkIntText(std::string_view text)
{
    const std::optional<std::int32_t> value = tryParseIntText(text);
    try {
        const std::int32_t thrown = parseIntText(text);
        FUZZ_CHECK(value && *value == thrown);
    } catch (const Error&) {
        FUZZ_CHECK(!value);
    }
}

void checkColorText(std::string_view text)
{
    const std::optional<std::uint32_t> value = tryParseColorText(text);
    try {
        const std::uint32_t thrown = parseColorText(text);
        FUZZ_CHECK(value && *value == thrown);
    } catch (const Error&) {
        FUZZ_CHECK(!value);
    }
}

} // namespace

int TextLines(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = asText(data, size);
    const std::vector<std::string> lines = splitTextLines(bytes);
    // Every line but the last ends with at least one byte of its own.
    FUZZ_CHECK(lines.size() <= size + 1);

    TextLineReader reader(bytes);
    std::size_t count = 0;
    while (!reader.atEnd()) {
        FUZZ_CHECK(count < lines.size());
        const std::string line = reader.readLine();
        FUZZ_CHECK(line == lines[count]);
        FUZZ_CHECK(line.find('\r') == std::string::npos);
        ++count;
    }
    FUZZ_CHECK(count == lines.size());
    // Past the end every read is an empty line.
    FUZZ_CHECK(reader.readLine().empty());

    for (const std::string& line : lines)
        checkIntText(line);
    checkIntText(bytes.substr(0, 80));
    return 0;
}

int ColorText(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = asText(data, size);
    checkColorText(bytes);
    for (const std::string& line : splitTextLines(bytes))
        checkColorText(line);
    return 0;
}

int FrameScript(const std::uint8_t* data, std::size_t size)
{
    PlayerState state;
    state.ScriptLoaded = true;
    state.ScriptLines = retainScriptLines(asText(data, size));
    for (const std::string& line : *state.ScriptLines)
        FUZZ_CHECK(line.find("Mouse") != std::string::npos || line.find("KeyCode") != std::string::npos);

    // Every retained line, and the frames just outside them, as playback
    // asks for them: the key first, then the pointer position.
    const std::size_t total = state.ScriptLines->size();
    const std::int32_t last = std::int32_t(std::min<std::size_t>(total, 4096));
    for (std::int32_t frame = -1; frame <= last; ++frame) {
        const bool outside = frame < 0 || std::size_t(frame) >= total;
        try {
            LookupKey(state, frame);
            if (outside)
                FUZZ_CHECK(state.ExpectedKey == 0 && !state.WaitingForKey);
        } catch (const Error&) {
        }
        try {
            const bool found = LookupPosition(state, frame);
            if (outside)
                FUZZ_CHECK(!found);
        } catch (const Error&) {
        }
    }
    return 0;
}

} // namespace pladeno::fuzz

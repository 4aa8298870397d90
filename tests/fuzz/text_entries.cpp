// Fuzz entries for the plain-text readers: text lines, integer text, colour
// text, and the frame script with its per-frame lookups.
#include "tests/fuzz/entries.h"

#include "demo/colortext.h"
#include "demo/framescript.h"
#include "base/errors.h"
#include "base/inttext.h"
#include "base/textlines.h"

#include <algorithm>
#include <climits>
#include <optional>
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

int fuzzTextLines(const std::uint8_t* data, std::size_t size)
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

int fuzzColorText(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = asText(data, size);
    checkColorText(bytes);
    for (const std::string& line : splitTextLines(bytes))
        checkColorText(line);
    return 0;
}

int fuzzFrameScript(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = asText(data, size);
    const pladeno::FrameScript script = pladeno::FrameScript::fromBytes(bytes);
    FUZZ_CHECK(script.lines() == retainScriptLines(bytes));

    // Every frame, and the frames just outside the script, as playback asks
    // for them: the key first, then the pointer position.
    const std::int32_t total = std::int32_t(std::min<std::size_t>(script.size(), INT32_MAX - 1));
    int previousFileLine = 0;
    for (std::int32_t frame = -1; frame <= total; ++frame) {
        const std::string* line = script.line(frame);
        const bool outside = frame < 0 || frame >= total;
        FUZZ_CHECK((line == nullptr) == outside);
        if (line) {
            FUZZ_CHECK(line->find("Mouse") != std::string::npos || line->find("KeyCode") != std::string::npos);
            // File lines rise with the frames, one retained line per file line.
            FUZZ_CHECK(script.fileLine(frame) > previousFileLine);
            previousFileLine = script.fileLine(frame);
        } else {
            FUZZ_CHECK(script.fileLine(frame) == 0);
        }
        try {
            const std::optional<std::int32_t> key = script.keyAt(frame);
            FUZZ_CHECK(key.has_value() == (line && line->find("KeyCode=") != std::string::npos));
        } catch (const Error&) {
            FUZZ_CHECK(line && line->find("KeyCode=") != std::string::npos);
        }
        try {
            const std::optional<Point> position = script.positionAt(frame);
            FUZZ_CHECK(position.has_value() == (line && line->find("Mouse") != std::string::npos));
        } catch (const Error&) {
            FUZZ_CHECK(line && line->find("Mouse") != std::string::npos);
        }
    }
    return 0;
}

} // namespace pladeno::fuzz

/*
 * Builds new text and leaves storing it to the caller. A script line holds position and key
 * together, so changing one means looking up the other and writing both.
 */
#include "edit/scriptlines.h"

#include "base/errors.h"
#include "demo/framescriptwriter.h"

namespace pladeno::edit {

namespace {

std::string withoutLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

template <class F>
auto orNothing(F lookup) -> decltype(lookup())
{
    // A lookup that throws an Error counts as no value, so a line with an unreadable part can
    // still be rewritten.
    try {
        return lookup();
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

std::string replaceTextLine(std::string_view text, int number, std::string_view line)
{
    std::size_t start = 0;
    for (int at = 1; at < number; ++at) {
        const std::size_t cr = text.find('\r', start);
        if (cr == std::string_view::npos)
            return std::string(text);
        start = cr + 1;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    if (start >= text.size() && number > 1)
        return std::string(text);
    const std::size_t end = std::min(text.find('\r', start), text.size());
    std::string out(text.substr(0, start));
    out += line;
    out += text.substr(end);
    return out;
}

std::string lineWithKey(const FrameScript& script, std::int32_t frame, int key)
{
    const std::optional<Point> spot = orNothing([&] { return script.positionAt(frame); });
    return withoutLineEnd(frameScriptLine(spot.value_or(Point{}), key));
}

std::string lineWithPosition(const FrameScript& script, std::int32_t frame, Point spot)
{
    const std::optional<std::int32_t> key = orNothing([&] { return script.keyAt(frame); });
    return withoutLineEnd(frameScriptLine(spot, key.value_or(0)));
}

} // namespace pladeno::edit

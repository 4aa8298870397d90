/*
 * Turns a finished Report into text in three shapes: lines for a terminal, a JSON object and a
 * walk-through table. File names and messages may hold bytes that are not UTF-8, so text for
 * people goes through displayText, which reads such bytes as Windows-1252, while paths in JSON go
 * through jsonBytes, which keeps each byte recoverable. The table and the JSON walk share
 * actionText, so both describe a viewer's step in the same words.
 */
#include "check/output.h"

#include "check/messagetext.h"
#include "base/windows1252.h"

#include <QString>

#include <algorithm>
#include <cstdio>

namespace pladeno::check {

namespace {

// Decodes and encodes again: a malformed byte turns into the replacement character, whose three
// bytes differ from the original, so only well-formed text comes back unchanged.
bool validUtf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8()
        == QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t utf8SequenceLength(std::string_view bytes)
{
    // Reads the first byte without a test, so the caller must not pass an empty view; jsonBytes
    // calls it only inside the text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the second byte's range
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After 0xe0 a second byte below 0xa0 would be an overlong form, and after 0xed one above
        // 0x9f would be a surrogate.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // The same for four bytes: 0xf0 needs at least 0x90 to avoid an overlong form, and 0xf4 at
        // most 0x8f to stay within U+10FFFF.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The size is tested first, so that byte(1) is not read past the end of a cut-off sequence.
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

// Declared ahead because jsonString calls it before its definition.
std::string jsonBytes(std::string_view text);

// A JSON string of text: `bytes` as they are when they are UTF-8, else as the
// player shows them (code page 1252).
std::string jsonString(std::string_view bytes)
{
    return jsonBytes(displayText(bytes));
}

// A JSON string of a path, byte for byte: a byte that is not part of UTF-8
// becomes the lone surrogate U+DC00 + byte, as Python's surrogateescape
// writes it, so that no two paths look alike.
std::string jsonBytes(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            const std::size_t length = utf8SequenceLength(text.substr(i));
            if (length == 0) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", 0xdc00 + c);
                out += escaped;
            } else {
                out.append(text.substr(i, length));
                // The loop's own ++i steps over the last byte: a three-byte sequence adds 2 here
                // and 1 there.
                i += length - 1;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

std::string frameText(const Problem& problem)
{
    if (problem.frame)
        return "frame " + std::to_string(*problem.frame) + ": ";
    return "before playback starts: ";
}

std::string actionText(const FrameVisit& visit)
{
    switch (visit.action) {
    case ViewerAction::Watch: return "-";
    case ViewerAction::Space: return "press Space";
    case ViewerAction::Key:
        return "press " + keyLabel(visit.key) + (visit.annotationFile.empty() ? " (no message shown)" : "");
    case ViewerAction::Click:
        return "click at (" + std::to_string(visit.spot.x) + ", " + std::to_string(visit.spot.y) + ") on the video";
    case ViewerAction::Quit: return "nothing goes on: only Escape (quit)";
    }
    // Reached only by a value outside the listed actions; with no default case above, a compiler
    // can warn when a new action is not handled.
    return "-";
}

// Pads to a width counted in characters, not bytes.
std::string padded(const std::string& text, std::size_t width)
{
    // Measured in QString units, just as walkTable measures its widths; the two must agree or the
    // columns shift. The comparison below keeps the subtraction from wrapping when the text is
    // wider.
    const std::size_t length = static_cast<std::size_t>(QString::fromUtf8(text.c_str()).size());
    return text + std::string(length < width ? width - length : 0, ' ');
}

} // namespace

std::string displayText(std::string_view bytes)
{
    // Decided for the text as a whole: a single malformed byte makes all of it read as
    // Windows-1252, so "caf" followed by 0xe9 becomes "café".
    if (validUtf8(bytes))
        return std::string(bytes);
    return QString::fromStdU16String(fromWindows1252(bytes)).toStdString();
}

std::string problemLine(const Problem& problem)
{
    std::string line = displayText(problem.file);
    if (problem.line > 0)
        line += ":" + std::to_string(problem.line);
    line += problem.severity == Severity::Error ? ": error: " : ": warning: ";
    line += problem.code + ": ";
    // Warnings name their frames in their own words; an error's text is the
    // player's message exactly, after the frame it stops at.
    if (problem.severity == Severity::Error)
        line += frameText(problem);
    return line + displayText(problem.message);
}

std::string summaryLine(const Report& report)
{
    const auto errors = std::count_if(report.problems.begin(), report.problems.end(),
                                      [](const Problem& p) { return p.severity == Severity::Error; });
    const auto warnings = static_cast<std::ptrdiff_t>(report.problems.size()) - errors;
    std::string line = displayText(report.folder) + ": " + std::to_string(errors)
        + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings)
        + (warnings == 1 ? " warning" : " warnings");
    // A failed set-up comes first because nothing is played then, and a stop comes before the
    // frame count because a report can hold both.
    if (report.setUpFails)
        line += "; the player stops at its set-up, before the start prompt";
    else if (report.stopFrame)
        line += "; playback stops at frame " + std::to_string(*report.stopFrame);
    else if (report.frames)
        line += "; plays all " + std::to_string(*report.frames) + " frames";
    return line;
}

std::string reportJson(const Report& report, bool withWalk)
{
    std::string json = "{\"folder\": " + jsonBytes(report.folder) + ", \"frames\": "
        + (report.frames ? std::to_string(*report.frames) : std::string("null")) + ", \"stopFrame\": "
        + (report.stopFrame ? std::to_string(*report.stopFrame) : std::string("null")) + ", \"problems\": [";
    bool first = true;
    for (const Problem& p : report.problems) {
        json += first ? "\n  " : ",\n  ";
        first = false;
        json += "{\"file\": " + jsonBytes(p.file) + ", \"line\": "
            + (p.line > 0 ? std::to_string(p.line) : std::string("null")) + ", \"frame\": "
            + (p.frame ? std::to_string(*p.frame) : std::string("null")) + ", \"severity\": "
            + (p.severity == Severity::Error ? "\"error\"" : "\"warning\"") + ", \"code\": " + jsonString(p.code)
            + ", \"message\": " + jsonString(p.message) + "}";
    }
    // An empty list closes on the same line as "[]"; otherwise the bracket gets a line of its own.
    json += first ? "]" : "\n]";
    if (withWalk) {
        json += ", \"walk\": [";
        first = true;
        for (const FrameVisit& v : report.walk) {
            json += first ? "\n  " : ",\n  ";
            first = false;
            // A visit without an annotation file gets an empty caption, whatever its caption field
            // holds.
            json += "{\"frame\": " + std::to_string(v.frame) + ", \"file\": " + jsonBytes(v.annotationFile)
                + ", \"caption\": " + jsonString(v.annotationFile.empty() ? std::string() : v.caption)
                + ", \"message\": " + jsonString(v.text) + ", \"arrow\": " + jsonString(v.arrowName)
                + ", \"pictures\": [";
            for (std::size_t i = 0; i < v.pictures.size(); ++i)
                json += (i ? ", " : "") + jsonString(v.pictures[i].name);
            json += "], \"action\": " + jsonString(actionText(v)) + "}";
        }
        json += first ? "]" : "\n]";
    }
    return json + "}\n";
}

std::string walkTable(const Report& report)
{
    struct Row {
        std::string frame, caption, message, arrow, picture, action;
    };
    // The titles are an ordinary row, so they count towards the widths and are padded like the
    // rest.
    std::vector<Row> rows{{"frame", "caption", "message", "arrow", "picture", "the viewer"}};
    for (const FrameVisit& v : report.walk) {
        std::string pictures;
        for (const ShownPicture& p : v.pictures)
            pictures += (pictures.empty() ? "" : ", ") + displayText(p.name);
        const bool shown = !v.annotationFile.empty();
        // The limits of 28, 40 and 20 are bytes, since firstWords counts bytes; a text with
        // accents is cut a little earlier.
        rows.push_back(Row{std::to_string(v.frame), shown ? firstWords(displayText(v.caption), 28) : "(no message)",
                           shown ? firstWords(v.text, 40) : "-", v.arrowName.empty() ? "-" : displayText(v.arrowName),
                           pictures.empty() ? "-" : firstWords(pictures, 20), actionText(v)});
    }
    // Five widths for six columns: the viewer's action ends the line and needs no padding.
    std::size_t widths[5] = {};
    for (const Row& r : rows) {
        const std::string* cells[5] = {&r.frame, &r.caption, &r.message, &r.arrow, &r.picture};
        for (int i = 0; i < 5; ++i)
            widths[i] = std::max(widths[i], static_cast<std::size_t>(QString::fromUtf8(cells[i]->c_str()).size()));
    }
    std::string table = "Walk-through of " + displayText(report.folder)
        + "\n\n";
    for (const Row& r : rows)
        table += padded(r.frame, widths[0]) + "  " + padded(r.caption, widths[1]) + "  " + padded(r.message, widths[2])
            + "  " + padded(r.arrow, widths[3]) + "  " + padded(r.picture, widths[4]) + "  " + r.action + "\n";
    if (report.walk.empty())
        table += "(no frame shows a message or waits for the viewer)\n";
    return table;
}

} // namespace pladeno::check

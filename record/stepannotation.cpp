/*
 * Builds the annotation file of one step from its words and the spot it is about. stepAnnotation()
 * has placeStep() choose a corner for arrow and window, puts the result in a parameter block,
 * turns the paragraphs into an RTF message and hands both to writeAnnotationFile(). Nothing is
 * kept between calls, so the same arguments lead to the same message and block.
 */
#include "record/stepannotation.h"

#include "demo/annotationwriter.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace pladeno {

namespace {

// Size of the built-in diagonal arrows; the tip is the corner they name.
constexpr Size kArrowSize{44, 43};
// Pixels between the spot and the arrow's tip, on each axis.
constexpr int kTipGap = 16;

// The characters of code page 1252 from 0x80 to 0x9F, as Unicode.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// UTF-8 text as RTF in code page 1252: ASCII as it is, the page's other
// characters as \'hh, the rest as \uN with "?" for readers without it.
std::string rtfText(const std::string& utf8)
{
    std::string out;
    char hex[8];
    // i advances by the length of the sequence just read, so a character of several bytes is
    // handled once. For example C3 A9 decodes to 0xE9 and comes out as \'e9, and E2 82 AC decodes
    // to 0x20AC, entry 0 of the table, and comes out as \'80.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t u = c;
        int length = 1;
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            u = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu);
            length = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            u = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            u = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            length = 2;
        } else if (c >= 0x80) {
            // A stray continuation byte, or a lead byte at the very end of the text, becomes one
            // "?" and uses up one byte.
            u = '?';
        }
        i += std::size_t(length);
        // These three are RTF syntax; without the backslash they would open or close groups or
        // start control words.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
            continue;
        }
        if (u >= 0x20 && u < 0x7F) {
            out += char(u);
            continue;
        }
        // From 0xA0 to 0xFF the code page and Unicode agree, so the value is the byte; the table
        // is searched for the others, and its zero entries are skipped as unassigned.
        int byte = u >= 0xA0 && u <= 0xFF ? int(u) : -1;
        for (int k = 0; k < 32 && byte < 0; ++k)
            if (kCp1252High[k] && kCp1252High[k] == u)
                byte = 0x80 + k;
        if (byte >= 0) {
            std::snprintf(hex, sizeof hex, "\\'%02x", byte);
            out += hex;
        } else if (u > 0 && u < 0x10000) {
            out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
        } else {
            out += '?';
        }
    }
    return out;
}

std::string message(const std::vector<std::string>& paragraphs)
{
    std::string text = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs24 ";
    // The space after \par ends the control word and is not shown; without it the paragraph's
    // first letters would be read as part of the word.
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        text += (i ? "\\par " : "") + rtfText(paragraphs[i]);
    return text + "\\par}";
}

ParameterBlock block(const StepPlacement& place, int stepNumber, bool arrow)
{
    ParameterBlock b;
    b.editorColor = 0x00A6CAF0u;  // clCream
    b.caption = "Step " + std::to_string(stepNumber);
    b.top = place.window.y;
    b.left = place.window.x;
    b.height = kStepWindowSize.height;
    b.width = kStepWindowSize.width;
    b.graphicName = place.arrowName;
    b.graphicLeft = place.arrow.x;
    b.graphicTop = place.arrow.y;
    // An empty colour hides an arrow that an earlier step left showing.
    b.graphicColor = arrow ? "R" : "";
    b.interactive = true;
    return b;
}

} // namespace

// Picks left or right and above or below independently. With reaches of 60 and 59 pixels, a spot
// at (100,100) in a 640 by 480 video gets arrow "ANW" at (116,116) and the window at (160,159). At
// (600,400) neither right nor below fits, so the arrow is "ASE" at (541,342) and the window goes
// to (280,231).
StepPlacement placeStep(Point spot, Size area)
{
    const Size w = kStepWindowSize;
    const int reachX = kTipGap + kArrowSize.width;
    const int reachY = kTipGap + kArrowSize.height;
    // Right is also taken when the left has no room either; the clamp below then pulls the window
    // back in.
    const bool east = spot.x + reachX + w.width <= area.width || spot.x - reachX - w.width < 0;
    const bool south = spot.y + reachY + w.height <= area.height || spot.y - reachY - w.height < 0;
    StepPlacement p;
    p.arrowName = std::string("A") + (south ? "N" : "S") + (east ? "W" : "E");
    // The + 1 puts the arrow's last column, not the one past it, at the gap: 541 + 43 = 584, which
    // is 16 left of 600.
    p.arrow.x = east ? spot.x + kTipGap : spot.x - kTipGap - kArrowSize.width + 1;
    p.arrow.y = south ? spot.y + kTipGap : spot.y - kTipGap - kArrowSize.height + 1;
    p.window.x = east ? spot.x + reachX : spot.x - reachX - w.width;
    p.window.y = south ? spot.y + reachY : spot.y - reachY - w.height;
    // Pulled back along the side the spot is not on, so it still leaves the spot free.
    if (area.width >= w.width)
        p.window.x = std::clamp(p.window.x, 0, area.width - w.width);
    // std::clamp needs its lower bound not above its upper one, so a video smaller than the window
    // leaves the position as it is.
    if (area.height >= w.height)
        p.window.y = std::clamp(p.window.y, 0, area.height - w.height);
    return p;
}

std::string stepAnnotation(const std::vector<std::string>& paragraphs, bool interactive, bool arrow, Point spot,
                           Size area, int stepNumber)
{
    ParameterBlock b = block(placeStep(spot, area), stepNumber, arrow);
    // block() turns interactive mode on; the caller's choice replaces it here.
    b.interactive = interactive;
    return writeAnnotationFile(message(paragraphs), {b});
}

std::string clickStepAnnotation(Point spot, Size area, int stepNumber)
{
    return stepAnnotation({"Click here."}, true, true, spot, area, stepNumber);
}

} // namespace pladeno

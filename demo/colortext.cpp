// Colour names and colour text.
#include "demo/colortext.h"

#include "base/inttext.h"

#include <array>

namespace pladeno {

namespace {

struct NamedColor {
    std::string_view name;
    std::uint32_t value;
};

// The high bit marks a system colour and the low bits hold its element number, so clWindow is
// 0x80000005, the default editorColor of a ParameterBlock.
constexpr std::uint32_t kSystem = 0x80000000u;

// The rich-text control's extra names come first, then the framework's fixed
// colours and its system colours in the Windows numbering.
constexpr std::array<NamedColor, 44> kNames{{
    {"clCream", 0x00A6CAF0},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00FFFBF0},

    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},

    {"clScrollBar", kSystem + 0},
    {"clBackground", kSystem + 1},
    {"clActiveCaption", kSystem + 2},
    {"clInactiveCaption", kSystem + 3},
    {"clMenu", kSystem + 4},
    {"clWindow", kSystem + 5},
    {"clWindowFrame", kSystem + 6},
    {"clMenuText", kSystem + 7},
    {"clWindowText", kSystem + 8},
    {"clCaptionText", kSystem + 9},
    {"clActiveBorder", kSystem + 10},
    {"clInactiveBorder", kSystem + 11},
    {"clAppWorkSpace", kSystem + 12},
    {"clHighlight", kSystem + 13},
    {"clHighlightText", kSystem + 14},
    {"clBtnFace", kSystem + 15},
    {"clBtnShadow", kSystem + 16},
    {"clGrayText", kSystem + 17},
    {"clBtnText", kSystem + 18},
    {"clInactiveCaptionText", kSystem + 19},
    {"clBtnHighlight", kSystem + 20},
    {"cl3DDkShadow", kSystem + 21},
    {"cl3DLight", kSystem + 22},
    {"clInfoText", kSystem + 23},
    {"clInfoBk", kSystem + 24},
}};

// Only the letters a to z fold; other bytes (Latin-1 letters among them) must match exactly.
char foldAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    // Equal lengths let the loop index both texts, and they rule out prefixes: "clBtn" does not
    // match "clBtnFace".
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

} // namespace

// Names are tried before numbers, as in parseColorText; the two must keep the same order and table
// to agree on what a text means.
std::optional<std::uint32_t> tryParseColorText(std::string_view text)
{
    for (const NamedColor& named : kNames)
        if (sameName(text, named.name))
            return named.value;
    // The conversion to unsigned wraps modulo 2^32, so a number read as -1 becomes 0xFFFFFFFF.
    if (auto number = tryParseIntText(text))
        return static_cast<std::uint32_t>(*number);
    return std::nullopt;
}

std::uint32_t parseColorText(std::string_view text)
{
    for (const NamedColor& named : kNames)
        if (sameName(text, named.name))
            return named.value;
    // Text that is neither a name nor a number leaves through parseIntText's Error, whose message
    // the annotation-file reader stores with the failed setting.
    return static_cast<std::uint32_t>(parseIntText(text));
}

// No two entries of kNames share a value, so the first match is the only one and its name parses
// back to the same colour. A duplicate value added later would be written under the earlier name.
std::string colorText(std::uint32_t value)
{
    for (const NamedColor& named : kNames)
        if (named.value == value)
            return std::string(named.name);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "$";
    // Takes four bits at a time from the top, keeping leading zeros: 0x00A6CAF1 matches no name
    // and becomes "$00A6CAF1", while 0x00A6CAF0 becomes "clCream".
    for (int shift = 28; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 15];
    return text;
}

} // namespace pladeno

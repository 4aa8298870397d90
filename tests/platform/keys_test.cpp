// Translation of Qt key events into the typed character of a key press and the
// Windows virtual-key code of a key release, as the handlers receive them, on
// the US, Russian, German, French and Greek layouts as X reports their keys.
#include "platform/keys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pladeno {
namespace {

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::optional<char> typed;
    int code;
    quint32 scanCode = 0;  // the X key number; 0 where the event carries none
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

QString ch(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

std::vector<KeyCase> keyCases()
{
    const std::optional<char> nothing;
    return {
        // Keys with a control character: the character whatever the text says.
        {"Escape", Qt::Key_Escape, kNone, "\x1b", char(kKeyEscape), kKeyEscape},
        {"Return", Qt::Key_Return, kNone, "\r", char(kKeyReturn), kKeyReturn},
        {"keypad Enter", Qt::Key_Enter, kKeypad, "\r", char(kKeyReturn), kKeyReturn},
        {"Backspace", Qt::Key_Backspace, kNone, "\b", char(kKeyBackspace), kKeyBackspace},
        {"Space", Qt::Key_Space, kNone, " ", char(kKeySpace), kKeySpace},
        {"Shift+Space", Qt::Key_Space, kShift, " ", char(kKeySpace), kKeySpace},
        // Tab counts on release only.
        {"Tab", Qt::Key_Tab, kNone, "\t", nothing, kKeyTab},
        {"Shift+Tab", Qt::Key_Backtab, kShift, "", nothing, kKeyTab},
        // Letters: the text's case, one code for both.
        {"a", Qt::Key_A, kNone, "a", 'a', 'A'},
        {"Shift+A", Qt::Key_A, kShift, "A", 'A', 'A'},
        {"z", Qt::Key_Z, kNone, "z", 'z', 'Z'},
        {"Ctrl+A", Qt::Key_A, kCtrl, "\x01", char(1), 'A'},
        {"Ctrl+Z without text", Qt::Key_Z, kCtrl, "", char(26), 'Z'},
        {"Ctrl+Shift+C", Qt::Key_C, kCtrl | kShift, "", char(3), 'C'},
        // Digits, and the symbols their shifted keys type: the digit's code.
        {"0", Qt::Key_0, kNone, "0", '0', '0'},
        {"9", Qt::Key_9, kNone, "9", '9', '9'},
        {"Ctrl+1", Qt::Key_1, kCtrl, "1", '1', '1'},
        {"Shift+1", Qt::Key_Exclam, kShift, "!", '!', '1'},
        {"Shift+2", Qt::Key_At, kShift, "@", '@', '2'},
        {"Shift+8", Qt::Key_Asterisk, kShift, "*", '*', '8'},
        {"Shift+9", Qt::Key_ParenLeft, kShift, "(", '(', '9'},
        {"Shift+1 from X", Qt::Key_Exclam, kShift, "!", '!', '1', 10},
        // Punctuation keys: both symbols of a key share its code.
        {"semicolon", Qt::Key_Semicolon, kNone, ";", ';', 0xBA},
        {"colon", Qt::Key_Colon, kShift, ":", ':', 0xBA},
        {"equals", Qt::Key_Equal, kNone, "=", '=', 0xBB},
        {"plus", Qt::Key_Plus, kShift, "+", '+', 0xBB},
        {"comma", Qt::Key_Comma, kNone, ",", ',', 0xBC},
        {"minus", Qt::Key_Minus, kNone, "-", '-', 0xBD},
        {"underscore", Qt::Key_Underscore, kShift, "_", '_', 0xBD},
        {"period", Qt::Key_Period, kNone, ".", '.', 0xBE},
        {"question mark", Qt::Key_Question, kShift, "?", '?', 0xBF},
        {"backquote", Qt::Key_QuoteLeft, kNone, "`", '`', 0xC0},
        {"left bracket", Qt::Key_BracketLeft, kNone, "[", '[', 0xDB},
        {"backslash", Qt::Key_Backslash, kNone, "\\", '\\', 0xDC},
        {"right brace", Qt::Key_BraceRight, kShift, "}", '}', 0xDD},
        {"apostrophe", Qt::Key_Apostrophe, kNone, "'", '\'', 0xDE},
        {"backslash from X", Qt::Key_Backslash, kNone, "\\", '\\', 0xDC, 51},
        {"ISO key beside Shift", Qt::Key_Less, kNone, "<", '<', 0xE2, 94},
        // The keypad has codes of its own; without Num Lock its keys move.
        {"keypad 0", Qt::Key_0, kKeypad, "0", '0', 0x60},
        {"keypad 7", Qt::Key_7, kKeypad, "7", '7', 0x67, 79},
        {"keypad *", Qt::Key_Asterisk, kKeypad, "*", '*', 0x6A},
        {"keypad +", Qt::Key_Plus, kKeypad, "+", '+', 0x6B},
        {"keypad -", Qt::Key_Minus, kKeypad, "-", '-', 0x6D},
        {"keypad .", Qt::Key_Period, kKeypad, ".", '.', 0x6E},
        {"keypad decimal comma", Qt::Key_Comma, kKeypad, ",", ',', 0x6E, 91},
        {"keypad /", Qt::Key_Slash, kKeypad, "/", '/', 0x6F},
        {"keypad 7 without Num Lock", Qt::Key_Home, kKeypad, "", nothing, 0x24, 79},
        {"keypad 5 without Num Lock", Qt::Key_Clear, kKeypad, "", nothing, 0x0C, 84},
        {"keypad . without Num Lock", Qt::Key_Delete, kKeypad, "", nothing, 0x2E, 91},
        // Keys that type nothing, the same on every layout.
        {"F1", Qt::Key_F1, kNone, "", nothing, 0x70},
        {"F12", Qt::Key_F12, kNone, "", nothing, 0x7B},
        {"F24", Qt::Key_F24, kNone, "", nothing, 0x87},
        {"Left", Qt::Key_Left, kNone, "", nothing, 0x25, 113},
        {"Up", Qt::Key_Up, kNone, "", nothing, 0x26},
        {"Right", Qt::Key_Right, kNone, "", nothing, 0x27},
        {"Down", Qt::Key_Down, kNone, "", nothing, 0x28},
        {"Page Up", Qt::Key_PageUp, kNone, "", nothing, 0x21},
        {"Page Down", Qt::Key_PageDown, kNone, "", nothing, 0x22},
        {"End", Qt::Key_End, kNone, "", nothing, 0x23},
        {"Home", Qt::Key_Home, kNone, "", nothing, 0x24},
        {"Insert", Qt::Key_Insert, kNone, "", nothing, 0x2D},
        {"Delete", Qt::Key_Delete, kNone, "\x7f", nothing, 0x2E},
        {"Shift", Qt::Key_Shift, kShift, "", nothing, 0x10, 50},
        {"right Shift", Qt::Key_Shift, kShift, "", nothing, 0x10, 62},
        {"Control", Qt::Key_Control, kCtrl, "", nothing, 0x11},
        {"Alt", Qt::Key_Alt, Qt::AltModifier, "", nothing, 0x12},
        {"AltGr", Qt::Key_AltGr, kNone, "", nothing, 0x12, 108},
        {"Pause", Qt::Key_Pause, kNone, "", nothing, 0x13},
        {"Caps Lock", Qt::Key_CapsLock, kNone, "", nothing, 0x14},
        {"Print", Qt::Key_Print, kNone, "", nothing, 0x2C},
        {"Meta", Qt::Key_Meta, Qt::MetaModifier, "", nothing, 0x5B},
        {"right Super", Qt::Key_Super_R, kNone, "", nothing, 0x5C},
        {"Menu", Qt::Key_Menu, kNone, "", nothing, 0x5D},
        {"Num Lock", Qt::Key_NumLock, kNone, "", nothing, 0x90},
        {"Scroll Lock", Qt::Key_ScrollLock, kNone, "", nothing, 0x91},
        {"volume up", Qt::Key_VolumeUp, kNone, "", nothing, 0xAF},
        {"play/pause", Qt::Key_MediaTogglePlayPause, kNone, "", nothing, 0xB3},
        // Russian: Latin letters by the key's place, the text in code page 1251.
        {"Russian ef", 0x424, kNone, ch(0x444), char(0xF4), 'A', 38},
        {"Russian Shift+ya", 0x42F, kShift, ch(0x42F), char(0xDF), 'Z', 52},
        {"Russian yo", 0x401, kNone, ch(0x451), char(0xB8), 0xC0, 49},
        {"Russian Ctrl+es", 0x421, kCtrl, ch(0x441), char(3), 'C', 54},
        {"Russian Shift+3", Qt::Key_NumberSign, kShift, ch(0x2116), char(0xB9), '3', 12},
        // German: Z and Y where the layout puts them, digits by their row.
        {"German z", Qt::Key_Z, kNone, "z", 'z', 'Z', 29},
        {"German Shift+1", Qt::Key_Exclam, kShift, "!", '!', '1', 10},
        {"German Shift+3", Qt::Key_section, kShift, ch(0xA7), char(0xA7), '3', 12},
        {"German sharp s", Qt::Key_ssharp, kNone, ch(0xDF), char(0xDF), 0xBD, 20},
        {"German AltGr+E", 0x20AC, kNone, ch(0x20AC), char(0x80), 'E', 26},
        {"German AltGr+Q", Qt::Key_At, kNone, "@", '@', 'Q', 24},
        // French: the digit row types symbols unshifted and keeps its digits' codes.
        {"French 1 key", Qt::Key_Ampersand, kNone, "&", '&', '1', 10},
        {"French 2 key", Qt::Key_Eacute, kNone, ch(0xE9), char(0xE9), '2', 11},
        {"French Shift+2", Qt::Key_2, kShift, "2", '2', '2', 11},
        {"French a", Qt::Key_A, kNone, "a", 'a', 'A', 24},
        {"French dead circumflex", Qt::Key_Dead_Circumflex, kNone, "", nothing, 0xDB, 34},
        {"French oe ligature", 0x152, kShift, ch(0x153), char(0x9C), 'O', 32},
        // Greek: the text in code page 1253.
        {"Greek alpha", 0x391, kNone, ch(0x3B1), char(0xE1), 'A', 38},
        // A character no 8-bit page has still counts, as Windows' '?'.
        {"Japanese kana", Qt::Key_unknown, kNone, ch(0x3042), '?', 0xFF},
        {"character beyond 16 bits", Qt::Key_unknown, kNone, ch(0x1F600), '?', 0xFF},
        // Keys Windows has no code for still come with one.
        {"dead key composing two", Qt::Key_Dead_Acute, kNone, "'e", nothing, 0xFF},
        {"control text without Ctrl", Qt::Key_unknown, kNone, "\x01", nothing, 0xFF},
        {"unknown key from X", Qt::Key_unknown, kNone, "", nothing, 0xFF, 200},
        {"event naming no key", 0, kNone, "", nothing, 0},
    };
}

TEST(Keys, PressTypesItsCharacterAndReleaseGivesItsCode)
{
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.name);
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0, c.text);
        EXPECT_EQ(typedCharacter(press), c.typed);
        const QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.scanCode, 0, 0, c.text);
        EXPECT_EQ(virtualKeyCode(release), c.code);
    }
}

} // namespace
} // namespace pladeno

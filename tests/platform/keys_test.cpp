// Translation of Qt key events into the typed character of a key press and the
// Windows virtual-key code of a key release, as the handlers receive them.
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
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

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
        // Digits, and the symbols their shifted keys type: Qt reports the
        // symbol's key, which has no code today.
        {"0", Qt::Key_0, kNone, "0", '0', '0'},
        {"9", Qt::Key_9, kNone, "9", '9', '9'},
        {"Ctrl+1", Qt::Key_1, kCtrl, "1", '1', '1'},
        {"Shift+1", Qt::Key_Exclam, kShift, "!", '!', 0},
        {"Shift+2", Qt::Key_At, kShift, "@", '@', 0},
        {"Shift+8", Qt::Key_Asterisk, kShift, "*", '*', 0},
        {"Shift+9", Qt::Key_ParenLeft, kShift, "(", '(', 0},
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
        // The keypad has codes of its own.
        {"keypad 0", Qt::Key_0, kKeypad, "0", '0', 0x60},
        {"keypad 7", Qt::Key_7, kKeypad, "7", '7', 0x67},
        {"keypad *", Qt::Key_Asterisk, kKeypad, "*", '*', 0x6A},
        {"keypad +", Qt::Key_Plus, kKeypad, "+", '+', 0x6B},
        {"keypad -", Qt::Key_Minus, kKeypad, "-", '-', 0x6D},
        {"keypad .", Qt::Key_Period, kKeypad, ".", '.', 0x6E},
        {"keypad /", Qt::Key_Slash, kKeypad, "/", '/', 0x6F},
        // Keys that type nothing.
        {"F1", Qt::Key_F1, kNone, "", nothing, 0x70},
        {"F12", Qt::Key_F12, kNone, "", nothing, 0x7B},
        {"F24", Qt::Key_F24, kNone, "", nothing, 0x87},
        {"Left", Qt::Key_Left, kNone, "", nothing, 0x25},
        {"Up", Qt::Key_Up, kNone, "", nothing, 0x26},
        {"Right", Qt::Key_Right, kNone, "", nothing, 0x27},
        {"Down", Qt::Key_Down, kNone, "", nothing, 0x28},
        {"Page Up", Qt::Key_PageUp, kNone, "", nothing, 0x21},
        {"Page Down", Qt::Key_PageDown, kNone, "", nothing, 0x22},
        {"End", Qt::Key_End, kNone, "", nothing, 0x23},
        {"Home", Qt::Key_Home, kNone, "", nothing, 0x24},
        {"Insert", Qt::Key_Insert, kNone, "", nothing, 0x2D},
        {"Delete", Qt::Key_Delete, kNone, "\x7f", nothing, 0x2E},
        {"Shift", Qt::Key_Shift, kShift, "", nothing, 0x10},
        {"Control", Qt::Key_Control, kCtrl, "", nothing, 0x11},
        {"Alt", Qt::Key_Alt, Qt::AltModifier, "", nothing, 0x12},
        {"Pause", Qt::Key_Pause, kNone, "", nothing, 0x13},
        {"Caps Lock", Qt::Key_CapsLock, kNone, "", nothing, 0x14},
        {"Print", Qt::Key_Print, kNone, "", nothing, 0x2C},
        {"Meta", Qt::Key_Meta, Qt::MetaModifier, "", nothing, 0x5B},
        {"Menu", Qt::Key_Menu, kNone, "", nothing, 0x5D},
        {"Num Lock", Qt::Key_NumLock, kNone, "", nothing, 0x90},
        {"Scroll Lock", Qt::Key_ScrollLock, kNone, "", nothing, 0x91},
        // Text beyond 8 bits, or not one character: typed as nothing; keys
        // without a Windows counterpart have no code.
        {"Latin-1 letter", Qt::Key_Eacute, kNone, QString(QChar(0xE9)), char(0xE9), 0},
        {"euro sign", Qt::Key_unknown, kNone, QString(QChar(0x20AC)), nothing, 0},
        {"dead key composing two", Qt::Key_Dead_Acute, kNone, "'e", nothing, 0},
        {"control text without Ctrl", Qt::Key_unknown, kNone, "\x01", nothing, 0},
        {"volume up", Qt::Key_VolumeUp, kNone, "", nothing, 0},
    };
}

TEST(Keys, PressTypesItsCharacterAndReleaseGivesItsCode)
{
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.name);
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(typedCharacter(press), c.typed);
        const QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.text);
        EXPECT_EQ(virtualKeyCode(release), c.code);
    }
}

} // namespace
} // namespace pladeno

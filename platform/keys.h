// Translating Qt key events into what the handlers expect: the typed
// character of a key press, and the Windows virtual-key code of a key release
// (the frame script records key codes in that numbering), whatever the
// keyboard layout.
#pragma once

#include <optional>

class QKeyEvent;

namespace pladeno {

// Character and virtual-key codes the handlers compare against; the typed
// character and the virtual-key code agree for these keys.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
// What Windows reports for a key it has no code for.
inline constexpr int kKeyNoCode = 0xFF;

// The 8-bit character a key press types, if any: Escape 27, Space 32,
// Return/Enter 13, Backspace 8, Ctrl+letter 1-26 (the letter's code, so on
// any layout), otherwise the text's character in the Windows code page of its
// script (1252 for Latin-1, 1251 for Cyrillic, 1253 for Greek, ...), '?' for
// a character no such page has. Tab types nothing: it counts on release only.
std::optional<char> typedCharacter(const QKeyEvent& event);

// The Windows virtual-key code of a key: layout-independent keys by what they
// are (Tab 9, Return 13, arrows 37-40, F1-F24 112-135, keypad 96-111,
// modifiers, media keys, ...), letter keys by the Latin letter the layout puts
// on them (65-90), and the other keys of the main block by their place on the
// keyboard (digits 48-57 on the top row whatever it types, punctuation by its
// US place); kKeyNoCode for any other key. 0 only for an event that names no
// key at all.
int virtualKeyCode(const QKeyEvent& event);

} // namespace pladeno

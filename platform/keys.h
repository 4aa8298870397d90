// Translating Qt key events into what the handlers expect: the typed
// character of a key press, and the Windows virtual-key code of a key release
// (the frame script records key codes in that numbering).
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

// The 8-bit character a key press types, if any: Escape 27, Space 32,
// Return/Enter 13, Backspace 8, Ctrl+letter 1-26, printable Latin-1 text.
// Tab types nothing: it counts on release only.
std::optional<char> typedCharacter(const QKeyEvent& event);

// The Windows virtual-key code for a key (letters 65-90, digits 48-57, Tab 9,
// Return 13, Escape 27, Space 32, arrows 37-40, F1-F12 112-123, ...); 0 when
// the key has no code.
int virtualKeyCode(const QKeyEvent& event);

} // namespace pladeno

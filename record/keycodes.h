// X keysyms as the key codes the player expects in a frame script (the
// Windows virtual-key numbering that platform/keys.cpp produces from Qt keys),
// and what a step needs to know about a key.
#pragma once

#include <cstdint>
#include <string>

namespace pladeno {

// The virtual-key code of the key that produces `keysym` at its first level
// (unshifted): letters 65-90, digits 48-57, Return 13, F1 112, ...; 0 for a
// keysym with no code.
int virtualKeyFromKeysym(std::uint32_t keysym);

// Shift, Control, Alt, Super, Caps Lock and the like: held with another key
// rather than typed, so they take no frame of the script.
bool isModifierKeysym(std::uint32_t keysym);

// True when the player can tell the viewer typed this key in an interactive
// step: its typed character equals the code (letters, digits, Space, Return,
// Backspace) or it is Tab, which counts on release.
bool canBeKeyStep(int virtualKey);

// The key as a step's message names it: "A", "7", "Enter", "Space", "Tab",
// "Backspace".
std::string keyStepName(int virtualKey);

} // namespace pladeno

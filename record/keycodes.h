// A keystroke as the recorder sees it (the keysym it produced with the
// modifiers held) turned into what the player reads: the character it types,
// whether a step can wait for it, and how a person names it.
#pragma once

#include <cstdint>
#include <string>

namespace pladeno {

// Modifiers held at a keystroke.
enum KeyModifier : unsigned {
    kModShift = 1,
    kModCtrl = 2,
    kModAlt = 4,
    kModSuper = 8,
};

struct Keystroke {
    std::uint32_t keysym = 0;     // what the key produced with the modifiers held
    std::uint32_t baseKeysym = 0; // the key's keysym at its first level (unshifted)
    unsigned modifiers = 0;       // KeyModifier bits
};

// What the step of a keystroke is.
enum class KeyStepKind {
    Text,    // a printable character: typed text, one step per character
    Key,     // a key the player checks by its character (Enter, Backspace, Ctrl+S) or Tab
    Message, // the player cannot check it: a message that says what was pressed
};

// The character code the player reads for the keystroke, as the frame script
// records it: printable Latin-1 (letters upper-cased, as the player compares
// them), Ctrl+letter 1-26, Backspace 8, Tab 9, Return 13, Escape 27; 0 when
// the keystroke types nothing the player reads (arrows, F-keys, Shift+Tab).
int typedCode(const Keystroke& key);

KeyStepKind keyStepKind(const Keystroke& key);

// The keystroke as a person says it: "Ctrl+S", "*", "Enter", "Shift+Tab",
// "Alt+F", "F5", "Left arrow"; empty for a keysym with no name.
std::string keystrokeName(const Keystroke& key);

// The text a Text keystroke types, as UTF-8 ("*", "a", "é").
std::string typedText(const Keystroke& key);

// Shift, Control, Alt, Super, Caps Lock and the like: held with another key
// rather than typed, so they take no frame of the script.
bool isModifierKeysym(std::uint32_t keysym);

} // namespace pladeno

/*
 * Turns a keystroke's two keysyms and its modifier bits into the code the player reads, the kind
 * of step it makes, and the texts shown for it. latin1Of() is the common ground: the code, the
 * typed text and the name all fall back on it once the special keys are dealt with. keyStepKind()
 * judges by what typedCode() returns, and keystrokeName() puts the modifiers in front of
 * baseName(). The functions keep no state, so they may be called in any order.
 */
#include "record/keycodes.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace pladeno {

namespace {

struct KeysymName {
    std::uint32_t keysym;
    const char* name;
};

// Searched from the front by keysym. A key and its keypad twin have a row each with the same name,
// so both read alike.
constexpr KeysymName kKeyNames[] = {
    {XK_BackSpace, "Backspace"}, {XK_Tab, "Tab"}, {XK_ISO_Left_Tab, "Tab"}, {XK_Return, "Enter"},
    {XK_KP_Enter, "Enter"}, {XK_Escape, "Escape"}, {XK_Delete, "Delete"}, {XK_KP_Delete, "Delete"},
    {XK_Insert, "Insert"}, {XK_KP_Insert, "Insert"}, {XK_Home, "Home"}, {XK_KP_Home, "Home"}, {XK_End, "End"},
    {XK_KP_End, "End"}, {XK_Prior, "Page Up"}, {XK_KP_Prior, "Page Up"}, {XK_Next, "Page Down"},
    {XK_KP_Next, "Page Down"}, {XK_Left, "Left arrow"}, {XK_KP_Left, "Left arrow"}, {XK_Right, "Right arrow"},
    {XK_KP_Right, "Right arrow"}, {XK_Up, "Up arrow"}, {XK_KP_Up, "Up arrow"}, {XK_Down, "Down arrow"},
    {XK_KP_Down, "Down arrow"}, {XK_space, "Space"}, {XK_Menu, "Menu"}, {XK_Print, "Print Screen"},
    {XK_Pause, "Pause"}, {XK_Scroll_Lock, "Scroll Lock"}, {XK_KP_Begin, "keypad 5"},
};

// The Latin-1 character of a keysym that types one, keypad keys included; 0
// for none.
int latin1Of(std::uint32_t keysym)
{
    // Keysyms in these ranges equal their Latin-1 codes; the gap from 0x7F to 0x9F holds control
    // codes.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return int(keysym);
    // Unicode keysyms are 0x01000000 plus the code point: 0x010000E9 gives 0xE9, "é". The control
    // codes are left out here too.
    if (keysym >= 0x01000020 && keysym <= 0x010000FF && (keysym & 0xFF) != 0x7F && (keysym & 0xFF) >= 0x20
        && !((keysym & 0xFF) >= 0x80 && (keysym & 0xFF) < 0xA0))
        return int(keysym & 0xFF);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return '0' + int(keysym - XK_KP_0);
    switch (keysym) {
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Separator: return ',';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    case XK_KP_Equal: return '=';
    default: return 0;
    }
}

bool isLetter(std::uint32_t keysym)
{
    return (keysym >= XK_a && keysym <= XK_z) || (keysym >= XK_A && keysym <= XK_Z);
}

char upperLetter(std::uint32_t keysym)
{
    return char(keysym >= XK_a && keysym <= XK_z ? 'A' + int(keysym - XK_a) : int(keysym));
}

std::string utf8OfLatin1(int c)
{
    if (c < 0x80)
        return std::string(1, char(c));
    // Two bytes are enough up to 0xFF: 0xE9 becomes 0xC3 0xA9.
    return {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
}

// The key itself, without modifiers, as a person names it.
std::string baseName(const Keystroke& key)
{
    const auto named = [](std::uint32_t keysym) -> const char* {
        for (const KeysymName& k : kKeyNames)
            if (k.keysym == keysym)
                return k.name;
        return nullptr;
    };
    // The table comes before latin1Of(), or the space bar would be named by a blank.
    if (const char* name = named(key.keysym))
        return name;
    if (key.baseKeysym >= XK_F1 && key.baseKeysym <= XK_F35)
        return "F" + std::to_string(key.baseKeysym - XK_F1 + 1);
    // Taken from the base keysym, so "s" and "S" are both the key "S".
    if (isLetter(key.baseKeysym))
        return std::string(1, upperLetter(key.baseKeysym));
    // What the key produced goes before the base key's name: a keypad key that gave XK_KP_7 over a
    // base of XK_KP_Home is "7", not "Home".
    if (const int c = latin1Of(key.keysym))
        return utf8OfLatin1(c);
    if (const char* name = named(key.baseKeysym))
        return name;
    if (const int c = latin1Of(key.baseKeysym))
        return utf8OfLatin1(c);
    // Last resort is Xlib's own keysym name. It gives null for an unknown keysym, which becomes
    // the empty string that keystrokeName() passes on.
    const char* name = XKeysymToString(KeySym(key.baseKeysym ? key.baseKeysym : key.keysym));
    return name ? name : "";
}

} // namespace

int typedCode(const Keystroke& key)
{
    const unsigned mods = key.modifiers;
    switch (key.keysym) {
    case XK_BackSpace: return 8;
    case XK_Tab: return mods & (kModShift | kModCtrl | kModAlt | kModSuper) ? 0 : 9;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Escape: return 27;
    default: break;
    }
    // Ctrl+S gives 'S' - 'A' + 1 = 19. The base keysym is tried first, the produced one where the
    // base is no letter; Ctrl with anything else types nothing.
    if (mods & kModCtrl) {
        // Ctrl+letter types the letter's place in the alphabet on any layout.
        if (isLetter(key.baseKeysym))
            return upperLetter(key.baseKeysym) - 'A' + 1;
        if (isLetter(key.keysym))
            return upperLetter(key.keysym) - 'A' + 1;
        return 0;
    }
    const int c = latin1Of(key.keysym);
    // Only a to z are raised: "a" becomes 65, while "é" keeps 0xE9.
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    return c;
}

KeyStepKind keyStepKind(const Keystroke& key)
{
    const int code = typedCode(key);
    // Alt and Super keystrokes type the same character as the key alone, and
    // Escape asks the player to quit: none of them can be told from another
    // key by the player.
    if (code == 0 || code == 27 || (key.modifiers & (kModAlt | kModSuper)))
        return KeyStepKind::Message;
    if (code == 8 || code == 9 || code == 13 || code < 32)
        return KeyStepKind::Key;
    return KeyStepKind::Text;
}

std::string keystrokeName(const Keystroke& key)
{
    const std::string base = baseName(key);
    if (base.empty())
        return base;
    std::string name;
    if (key.modifiers & kModCtrl)
        name += "Ctrl+";
    if (key.modifiers & kModAlt)
        name += "Alt+";
    if (key.modifiers & kModSuper)
        name += "Super+";
    // Shift is named where it does not show in the character itself: with
    // letters under Ctrl or Alt, and with keys that type nothing.
    const bool shiftShows = isLetter(key.baseKeysym) ? (key.modifiers & (kModCtrl | kModAlt | kModSuper)) != 0
                                                     : latin1Of(key.keysym) == 0 || key.keysym == XK_space;
    // So Shift+8 that gives "*" stays "*", but Shift with Left is "Shift+Left arrow" and
    // Ctrl+Shift+s is "Ctrl+Shift+S".
    if ((key.modifiers & kModShift) && shiftShows)
        name += "Shift+";
    return name + base;
}

std::string typedText(const Keystroke& key)
{
    // Keeps the case, unlike typedCode(): "a" stays "a" here.
    const int c = latin1Of(key.keysym);
    return c ? utf8OfLatin1(c) : std::string();
}

bool isModifierKeysym(std::uint32_t keysym)
{
    // The range runs over neighbouring keysyms, Caps Lock, Meta and Alt among them; the ones
    // listed singly lie outside it.
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_Mode_switch
        || keysym == XK_ISO_Level3_Shift || keysym == XK_ISO_Level5_Shift || keysym == XK_Num_Lock;
}

} // namespace pladeno

/*
 * Maps X keysyms to virtual-key codes and answers small questions about those codes. Runs of
 * keysyms whose codes rise in step are computed; the others come from a table searched in order.
 * The functions share no changing state.
 */
#include "record/keycodes.h"

#include <X11/keysym.h>

namespace pladeno {

namespace {

struct KeysymCode {
    std::uint32_t keysym;
    int code;
};

// The reverse of the table in platform/keys.cpp, over keysyms.
constexpr KeysymCode kNamedKeys[] = {
    {XK_BackSpace, 8}, {XK_Tab, 9}, {XK_ISO_Left_Tab, 9}, {XK_Return, 13}, {XK_KP_Enter, 13},
    {XK_Pause, 0x13}, {XK_Escape, 27}, {XK_space, 32}, {XK_Prior, 0x21}, {XK_Next, 0x22},
    {XK_End, 0x23}, {XK_Home, 0x24}, {XK_Left, 0x25}, {XK_Up, 0x26}, {XK_Right, 0x27},
    {XK_Down, 0x28}, {XK_Print, 0x2C}, {XK_Insert, 0x2D}, {XK_Delete, 0x2E}, {XK_Menu, 0x5D},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F}, {XK_semicolon, 0xBA}, {XK_colon, 0xBA}, {XK_equal, 0xBB}, {XK_plus, 0xBB},
    {XK_comma, 0xBC}, {XK_less, 0xBC}, {XK_minus, 0xBD}, {XK_underscore, 0xBD}, {XK_period, 0xBE},
    {XK_greater, 0xBE}, {XK_slash, 0xBF}, {XK_question, 0xBF}, {XK_grave, 0xC0}, {XK_asciitilde, 0xC0},
    {XK_bracketleft, 0xDB}, {XK_braceleft, 0xDB}, {XK_backslash, 0xDC}, {XK_bar, 0xDC},
    {XK_bracketright, 0xDD}, {XK_braceright, 0xDD}, {XK_apostrophe, 0xDE}, {XK_quotedbl, 0xDE},
    {XK_Num_Lock, 0x90}, {XK_Scroll_Lock, 0x91},
};

} // namespace

int virtualKeyFromKeysym(std::uint32_t keysym)
{
    // Both letter cases give the capital's code: XK_c is XK_a + 2, so 'A' + 2 = 67.
    if (keysym >= XK_a && keysym <= XK_z)
        return 'A' + int(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z)
        return int(keysym);
    if (keysym >= XK_0 && keysym <= XK_9)
        return int(keysym);
    // Keypad digits have codes apart from the top row's: XK_KP_5 gives 0x65, XK_5 gives 53.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return 0x60 + int(keysym - XK_KP_0);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return 0x70 + int(keysym - XK_F1);
    for (const KeysymCode& k : kNamedKeys)
        if (k.keysym == keysym)
            return k.code;
    return 0;
}

bool isModifierKeysym(std::uint32_t keysym)
{
    // X numbers Shift_L to Hyper_R in one run, Caps Lock included. Num Lock counts here although
    // the table has a code for it, so a caller that tests this first skips it.
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_Mode_switch
        || keysym == XK_ISO_Level3_Shift || keysym == XK_ISO_Level5_Shift || keysym == XK_Num_Lock;
}

bool canBeKeyStep(int virtualKey)
{
    return (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9') || virtualKey == 8
        || virtualKey == 9 || virtualKey == 13 || virtualKey == 32;
}

std::string keyStepName(int virtualKey)
{
    switch (virtualKey) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 32: return "Space";
    default: break;
    }
    // Printable ASCII codes name themselves: 65 gives "A". Codes from 127 up fall through to the
    // number, so 186 gives "key 186".
    if (virtualKey > 32 && virtualKey < 127)
        return std::string(1, char(virtualKey));
    return "key " + std::to_string(virtualKey);
}

} // namespace pladeno

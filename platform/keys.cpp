#include "platform/keys.h"

#include <QKeyEvent>

#include <iconv.h>

#include <array>
#include <string>

namespace pladeno {

namespace {

// Windows codes whose numbers say nothing at a glance.
enum : int {
    kVkCancel = 0x03, kVkClear = 0x0C, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13,
    kVkCapital = 0x14, kVkKana = 0x15, kVkKanji = 0x19, kVkConvert = 0x1C, kVkNonConvert = 0x1D,
    kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26,
    kVkRight = 0x27, kVkDown = 0x28, kVkSelect = 0x29, kVkPrint = 0x2A, kVkExecute = 0x2B,
    kVkSnapshot = 0x2C, kVkInsert = 0x2D, kVkDelete = 0x2E, kVkHelp = 0x2F, kVkLWin = 0x5B,
    kVkRWin = 0x5C, kVkApps = 0x5D, kVkSleep = 0x5F, kVkNumpad0 = 0x60, kVkMultiply = 0x6A,
    kVkAdd = 0x6B, kVkSubtract = 0x6D, kVkDecimal = 0x6E, kVkDivide = 0x6F, kVkF1 = 0x70,
    kVkNumLock = 0x90, kVkScroll = 0x91, kVkBrowserBack = 0xA6, kVkBrowserForward = 0xA7,
    kVkBrowserRefresh = 0xA8, kVkBrowserStop = 0xA9, kVkBrowserSearch = 0xAA,
    kVkBrowserFavorites = 0xAB, kVkBrowserHome = 0xAC, kVkVolumeMute = 0xAD, kVkVolumeDown = 0xAE,
    kVkVolumeUp = 0xAF, kVkMediaNext = 0xB0, kVkMediaPrev = 0xB1, kVkMediaStop = 0xB2,
    kVkMediaPlayPause = 0xB3, kVkLaunchMail = 0xB4, kVkLaunchMedia = 0xB5, kVkLaunchApp1 = 0xB6,
    kVkLaunchApp2 = 0xB7, kVkOem1 = 0xBA, kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD,
    kVkOemPeriod = 0xBE, kVkOem2 = 0xBF, kVkOem3 = 0xC0, kVkOem4 = 0xDB, kVkOem5 = 0xDC,
    kVkOem6 = 0xDD, kVkOem7 = 0xDE, kVkOem102 = 0xE2, kVkPlay = 0xFA, kVkZoom = 0xFB,
};

// Keys that are the same on every layout.
int fixedKeyCode(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return kVkF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return kKeyBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Cancel: return kVkCancel;
    case Qt::Key_Clear: return kVkClear;
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    // Windows reports the right Alt as Alt, whatever the layout makes of it.
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return kVkMenu;
    case Qt::Key_Pause: return kVkPause;
    case Qt::Key_CapsLock: return kVkCapital;
    case Qt::Key_Kana_Lock:
    case Qt::Key_Hiragana_Katakana:
    case Qt::Key_Hangul: return kVkKana;
    case Qt::Key_Kanji:
    case Qt::Key_Hangul_Hanja: return kVkKanji;
    case Qt::Key_Henkan: return kVkConvert;
    case Qt::Key_Muhenkan: return kVkNonConvert;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Select: return kVkSelect;
    case Qt::Key_Printer: return kVkPrint;
    case Qt::Key_Execute: return kVkExecute;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return kVkSnapshot;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    case Qt::Key_Help: return kVkHelp;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return kVkLWin;
    case Qt::Key_Super_R: return kVkRWin;
    case Qt::Key_Menu: return kVkApps;
    case Qt::Key_Sleep: return kVkSleep;
    case Qt::Key_NumLock: return kVkNumLock;
    case Qt::Key_ScrollLock: return kVkScroll;
    case Qt::Key_Back: return kVkBrowserBack;
    case Qt::Key_Forward: return kVkBrowserForward;
    case Qt::Key_Refresh: return kVkBrowserRefresh;
    case Qt::Key_Stop: return kVkBrowserStop;
    case Qt::Key_Search: return kVkBrowserSearch;
    case Qt::Key_Favorites: return kVkBrowserFavorites;
    case Qt::Key_HomePage: return kVkBrowserHome;
    case Qt::Key_VolumeMute: return kVkVolumeMute;
    case Qt::Key_VolumeDown: return kVkVolumeDown;
    case Qt::Key_VolumeUp: return kVkVolumeUp;
    case Qt::Key_MediaNext: return kVkMediaNext;
    case Qt::Key_MediaPrevious: return kVkMediaPrev;
    case Qt::Key_MediaStop: return kVkMediaStop;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause: return kVkMediaPlayPause;
    case Qt::Key_LaunchMail: return kVkLaunchMail;
    case Qt::Key_LaunchMedia: return kVkLaunchMedia;
    case Qt::Key_Launch0:
    case Qt::Key_Explorer: return kVkLaunchApp1;
    case Qt::Key_Launch1:
    case Qt::Key_Calculator: return kVkLaunchApp2;
    case Qt::Key_Play: return kVkPlay;
    case Qt::Key_Zoom: return kVkZoom;
    default: return 0;
    }
}

// The number pad with Num Lock on; with it off its keys come as Home, Up,
// Clear, ... and are fixed keys.
int keypadCode(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return kVkNumpad0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return kVkMultiply;
    case Qt::Key_Plus: return kVkAdd;
    case Qt::Key_Minus: return kVkSubtract;
    // Layouts with a decimal comma put it on the same key.
    case Qt::Key_Period:
    case Qt::Key_Comma: return kVkDecimal;
    case Qt::Key_Slash: return kVkDivide;
    default: return 0;
    }
}

// The keys of the main block by their place, as X numbers them under the
// evdev rules every current X server uses (Linux key number + 8): the codes
// Windows gives them under the US layout. Windows gives the digit row its
// digits and non-Latin layouts' letter keys the US letters in the same way.
int placeCode(quint32 scanCode)
{
    static constexpr std::array<int, 52> kMainBlock = {
        '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', kVkOemMinus, kVkOemPlus,       // 10-21
        0, 0,                                                                             // 22-23
        'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', kVkOem4, kVkOem6,             // 24-35
        0, 0,                                                                             // 36-37
        'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', kVkOem1, kVkOem7, kVkOem3,         // 38-49
        0, kVkOem5,                                                                       // 50-51
        'Z', 'X', 'C', 'V', 'B', 'N', 'M', kVkOemComma, kVkOemPeriod, kVkOem2,           // 52-61
    };
    if (scanCode >= 10 && scanCode < 10 + kMainBlock.size())
        return kMainBlock[scanCode - 10];
    if (scanCode == 94)  // the extra key beside the left Shift on ISO keyboards
        return kVkOem102;
    return 0;
}

// Punctuation by the US key that types it, for events that carry no place.
int usPunctuationCode(int key)
{
    switch (key) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return kVkOem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return kVkOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return kVkOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return kVkOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return kVkOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return kVkOem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return kVkOem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return kVkOem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return kVkOem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return kVkOem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return kVkOem7;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

// The Windows code pages a keyboard layout can type in, most common first:
// a layout types in the page of its language, and each script lives in one.
constexpr const char* kLayoutCodePages[] = {"CP1252", "CP1250", "CP1251", "CP1253", "CP1254",
                                            "CP1255", "CP1256", "CP1257", "CP1258", "CP874"};

// One character (UTF-8) as a single byte of `codePage`, if the page has it.
std::optional<char> encodeIn(const char* codePage, const QByteArray& utf8)
{
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in(utf8.constData(), std::size_t(utf8.size()));
    char out[4] = {};
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0 || outPtr != out + 1)
        return std::nullopt;
    return out[0];
}

// The byte a program with 8-bit windows receives for `c`: Windows converts a
// typed character with the code page of the keyboard layout's language, and
// one it cannot convert becomes '?'.
char layoutByte(const QString& c)
{
    if (c.size() == 1 && c[0].unicode() < 256)
        return static_cast<char>(c[0].unicode());
    const QByteArray utf8 = c.toUtf8();
    for (const char* page : kLayoutCodePages)
        if (const std::optional<char> byte = encodeIn(page, utf8))
            return *byte;
    return '?';
}

} // namespace

std::optional<char> typedCharacter(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Escape: return char(kKeyEscape);
    case Qt::Key_Return:
    case Qt::Key_Enter: return char(kKeyReturn);
    case Qt::Key_Backspace: return char(kKeyBackspace);
    // Tab moves the keyboard focus on the desktops the recordings come from
    // and never types a character there; it reaches the handlers on release.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return std::nullopt;
    case Qt::Key_Space: return char(kKeySpace);
    default: break;
    }
    if (event.modifiers() & Qt::ControlModifier) {
        // By the key's letter, so Ctrl with a Cyrillic or Greek letter key
        // types the control character of the Latin letter, as on Windows.
        const int code = virtualKeyCode(event);
        if (code >= 'A' && code <= 'Z')
            return static_cast<char>(code - 'A' + 1);
    }
    const QString text = event.text();
    if (text.isEmpty())
        return std::nullopt;
    // One character, which may take two UTF-16 units.
    const bool oneCharacter = text.size() == 1 || (text.size() == 2 && text[0].isHighSurrogate());
    if (!oneCharacter || text[0].unicode() < 32 || text[0].unicode() == 127)
        return std::nullopt;
    return layoutByte(text);
}

int virtualKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    if (event.modifiers() & Qt::KeypadModifier) {
        if (const int code = keypadCode(key))
            return code;
    }
    if (const int code = fixedKeyCode(key))
        return code;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (const int code = placeCode(event.nativeScanCode()))
        return code;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (const int code = usPunctuationCode(key))
        return code;
    if (key == 0 && event.nativeScanCode() == 0)
        return 0;
    return kKeyNoCode;
}

} // namespace pladeno

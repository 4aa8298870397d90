// System colours from the palette: the nearest palette role per element.
#include "overlays/systemcolors.h"

#include <QGuiApplication>
#include <QPalette>

namespace pladeno {

namespace {

struct Role {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

bool roleOf(int index, Role& out)
{
    constexpr auto A = QPalette::Active;
    constexpr auto I = QPalette::Inactive;
    constexpr auto D = QPalette::Disabled;
    switch (index) {
    case 0: out = {A, QPalette::Button}; return true;            // scroll bar
    case 1: out = {A, QPalette::Dark}; return true;              // desktop
    case 2: out = {A, QPalette::Highlight}; return true;         // active caption
    case 3: out = {I, QPalette::Highlight}; return true;         // inactive caption
    case 4: out = {A, QPalette::Window}; return true;            // menu
    case 5: out = {A, QPalette::Base}; return true;              // window
    case 6: out = {A, QPalette::Shadow}; return true;            // window frame
    case 7: out = {A, QPalette::WindowText}; return true;        // menu text
    case 8: out = {A, QPalette::Text}; return true;              // window text
    case 9: out = {A, QPalette::HighlightedText}; return true;   // caption text
    case 10: out = {A, QPalette::Button}; return true;           // active border
    case 11: out = {I, QPalette::Button}; return true;           // inactive border
    case 12: out = {A, QPalette::Mid}; return true;              // application workspace
    case 13: out = {A, QPalette::Highlight}; return true;        // highlight
    case 14: out = {A, QPalette::HighlightedText}; return true;  // highlight text
    case 15: out = {A, QPalette::Button}; return true;           // button face
    case 16: out = {A, QPalette::Dark}; return true;             // button shadow
    case 17: out = {D, QPalette::Text}; return true;             // grey text
    case 18: out = {A, QPalette::ButtonText}; return true;       // button text
    case 19: out = {I, QPalette::HighlightedText}; return true;  // inactive caption text
    case 20: out = {A, QPalette::Light}; return true;            // button highlight
    case 21: out = {A, QPalette::Shadow}; return true;           // 3-D dark shadow
    case 22: out = {A, QPalette::Midlight}; return true;         // 3-D light
    case 23: out = {A, QPalette::ToolTipText}; return true;      // tooltip text
    case 24: out = {A, QPalette::ToolTipBase}; return true;      // tooltip background
    case 26: out = {A, QPalette::Link}; return true;             // hot-tracked item
    case 27: out = {A, QPalette::Highlight}; return true;        // caption gradient
    case 28: out = {I, QPalette::Highlight}; return true;        // inactive caption gradient
    case 29: out = {A, QPalette::Highlight}; return true;        // menu highlight
    case 30: out = {A, QPalette::Window}; return true;           // menu bar
    default: return false;
    }
}

} // namespace

ColorValue systemColorValue(int index)
{
    Role role;
    if (!roleOf(index, role))
        return 0;
    return toColorValue(QGuiApplication::palette().color(role.group, role.role));
}

QColor toQColor(ColorValue color)
{
    const ColorValue rgb = colorToRgb(color, systemColorValue);
    return QColor(static_cast<int>(rgb & 0xFFu), static_cast<int>(rgb >> 8 & 0xFFu), static_cast<int>(rgb >> 16 & 0xFFu));
}

ColorValue toColorValue(const QColor& color)
{
    const QRgb rgb = color.rgb();
    return static_cast<ColorValue>(qRed(rgb)) | static_cast<ColorValue>(qGreen(rgb)) << 8
        | static_cast<ColorValue>(qBlue(rgb)) << 16;
}

} // namespace pladeno

// Colour values ($00BBGGRR, or a system element's colour with the top bit
// set) against Qt colours, with the system colours taken from the
// application's palette.
#pragma once

#include "overlays/regions.h"

#include <QColor>

namespace pladeno {

// The current colour of system element `index` (the Windows numbering:
// 5 window, 8 window text, 15 button face, 24 tooltip background, ...), from
// the application palette; 0 for an index that names no element.
ColorValue systemColorValue(int index);

constexpr int kColorBtnFace = 15;
constexpr int kColorWindowText = 8;

// The colour a value stands for; a system colour as the palette gives it at
// the time of the call.
QColor toQColor(ColorValue color);
ColorValue toColorValue(const QColor& color);

} // namespace pladeno

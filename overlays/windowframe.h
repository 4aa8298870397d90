// The information window's frame: a caption bar in the active caption
// colour with the caption in white, and a thin border in the button face
// colour, drawn by the program itself so that the window looks the same
// under every window manager and theme, and without one. The player draws
// its window with it and the editor shows the window the same way.
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace pladeno {

// Border width on the left, right and bottom, and the height from the
// window's outer top to its client area, caption bar included.
inline constexpr int kInfoFrameSide = 3;
inline constexpr int kInfoCaptionHeight = 22;

// The colours: the classic desktop's button face, active caption and
// caption text, and the dark line round the outside.
inline const QColor kInfoFaceColor{212, 208, 200};
inline const QColor kInfoCaptionColor{10, 36, 106};
inline const QColor kInfoCaptionTextColor{255, 255, 255};
inline const QColor kInfoOutlineColor{64, 64, 64};

// Within a window of outer size `outer`: the bar the window is moved by (the
// whole top strip), the coloured caption drawn in it, and the client area.
// Sides too small for a frame give empty rectangles, never negative ones.
QRect infoCaptionBar(QSize outer);
QRect infoCaptionFill(QSize outer);
QRect infoClientArea(QSize outer);
// The client area's size for an outer size, and back.
QSize infoClientSize(QSize outer);
QSize infoOuterSize(QSize client);

// Paints the frame and `caption` with the painter's font over a window of
// outer size `outer`; the client area is left for the window's content.
void drawInfoFrame(QPainter& painter, QSize outer, const QString& caption);

} // namespace pladeno

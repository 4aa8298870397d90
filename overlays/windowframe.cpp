// The information window's frame.
#include "overlays/windowframe.h"

#include <QPainter>

#include <algorithm>

namespace pladeno {

// Derives the caption bar, caption fill and client area from one outer size, and paints the frame
// from the same rectangles, so layout and drawing agree.
QRect infoCaptionBar(QSize outer)
{
    return QRect(0, 0, std::max(outer.width(), 0), std::clamp(outer.height(), 0, kInfoCaptionHeight));
}

QRect infoCaptionFill(QSize outer)
{
    // A 200x100 window gives a 194x19 fill at (3, 3), ending at y 22 where the client area starts.
    const QRect bar = infoCaptionBar(outer);
    return QRect(kInfoFrameSide, kInfoFrameSide, std::max(bar.width() - 2 * kInfoFrameSide, 0),
                 std::max(bar.height() - kInfoFrameSide, 0));
}

QSize infoClientSize(QSize outer)
{
    return QSize(std::max(outer.width() - 2 * kInfoFrameSide, 0),
                 std::max(outer.height() - kInfoCaptionHeight - kInfoFrameSide, 0));
}

// Undoes infoClientSize only where nothing was clamped: outer 4x10 gives client 0x0, which gives
// 6x25 back.
QSize infoOuterSize(QSize client)
{
    return QSize(client.width() + 2 * kInfoFrameSide, client.height() + kInfoCaptionHeight + kInfoFrameSide);
}

QRect infoClientArea(QSize outer)
{
    return QRect(QPoint(kInfoFrameSide, kInfoCaptionHeight), infoClientSize(outer));
}

void drawInfoFrame(QPainter& painter, QSize outer, const QString& caption)
{
    const QRect all(QPoint(0, 0), outer);
    const QRegion frame = QRegion(all) - QRegion(infoClientArea(outer));
    for (const QRect& r : frame)
        painter.fillRect(r, kInfoFaceColor);
    const QRect fill = infoCaptionFill(outer);
    painter.fillRect(fill, kInfoCaptionColor);
    // The clip must be undone before the outline, which lies outside the fill.
    painter.save();
    painter.setClipRect(fill);
    painter.setPen(kInfoCaptionTextColor);
    painter.drawText(fill.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
    painter.restore();
    painter.setPen(kInfoOutlineColor);
    // The pen's line reaches one pixel past the rectangle's size, hence the -1 on both sides.
    if (outer.width() > 0 && outer.height() > 0)
        painter.drawRect(all.adjusted(0, 0, -1, -1));
}

} // namespace pladeno

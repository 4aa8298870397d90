// Bringing regions to Qt: pixel views of QImages, QRegions made from run
// lists in one go, and window shapes that hold whatever number of rectangles
// (the X server's shape request silently gives an empty shape for 32,766
// rectangles or more, so large shapes go to it in chunks).
#pragma once

#include "overlays/regions.h"

#include <QImage>
#include <QRegion>

#include <span>

class QWidget;

namespace pladeno {

// A view of a QImage in QImage::Format_RGB32 or Format_ARGB32 (any other
// format, or a null image, gives a view without pixels of the image's size).
PixelView viewOf(const QImage& image);

// The image in a format viewOf reads (no copy when it is one already).
QImage toPixelWords(const QImage& image);

// The region made of `runs` (one-pixel rows sorted by y, then x), merged into
// bands and handed to QRegion all at once.
QRegion toQRegion(std::span<const Rect> runs);

// Replaces the shape of top-level `window` by the union of `runs`, in window
// coordinates. An empty list leaves nothing of the window showing.
void applyWindowShape(QWidget& window, std::span<const Rect> runs);

// Removes the window's shape: its whole rectangle shows.
void clearWindowShape(QWidget& window);

// The number of band rectangles above which a shape bypasses QWidget::setMask.
constexpr int kLargestQtMask = 16384;

} // namespace pladeno

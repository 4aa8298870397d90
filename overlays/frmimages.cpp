// The picture window.
#include "overlays/frmimages.h"

#include "overlays/shape.h"
#include "overlays/systemcolors.h"

namespace pladeno {

TfrmImage::TfrmImage(QWidget* parent) : OverlayForm(parent, QStringLiteral("frmImage"), false)
{
    createButton();
    createImage();
    FormCreate();
}

void TfrmImage::Button1Click()
{
    const ColorValue transparent = Image1->pixelColor(0, 0);
    // The view refers to Image1's own pixels, so the picture must stay unchanged until the region
    // is built.
    const PixelView bitmap = Image1->canvasView();
    const std::optional<BitmapRegion> region = RegionFromBitmap(&bitmap, transparent, 0, SystemColor);
    // No region differs from an empty one: an empty region is still applied.
    if (region)
        ApplyWindowShape(*this, region->rects);
}

} // namespace pladeno

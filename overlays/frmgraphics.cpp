// The arrow-graphic window.
#include "overlays/frmgraphics.h"

#include "overlays/builtinbitmaps.h"

namespace pladeno {

TfrmGraphic::TfrmGraphic(QWidget* parent) : OverlayForm(parent, QStringLiteral("frmGraphic"), false)
{
    createImage();
    Image1->setAutoSize(true);
    Image1->setStretch(true);
    createButton();
    FormCreate();
}

void TfrmGraphic::LoadBitmap(std::string_view name)
{
    // The lookup throws before setPicture runs. AutoSize resizes Image1 but not the window, whose
    // own size the shaping reads too, so the caller sets that before Button1Click.
    Image1->setPicture(LoadBuiltinBitmap(name));
}

void TfrmGraphic::Button1Click()
{
    shapeFromPixels();
}

} // namespace pladeno

// The picture window: a picture file an annotation names, drawn by its caller
// onto Image1's canvas, optionally shaped to it; it takes no input. Made for
// each such annotation and destroyed at the end of its frame.
#pragma once

#include "overlays/overlayform.h"

namespace pladeno {

class TfrmImage : public OverlayForm {
    Q_OBJECT
public:
    explicit TfrmImage(QWidget* parent = nullptr);

    // Image1's drawing surface (made at Image1's size on first use).
    QImage& canvas() { return Image1->canvas(); }

    void FormCreate() {}
    // Cuts every pixel of the colour of the canvas's top left pixel out of the
    // window. When the region cannot be made the window keeps its shape
    // (a window never shaped shows its whole rectangle); a canvas without
    // pixels leaves nothing of the window showing.
    void Button1Click() override;
};

} // namespace pladeno

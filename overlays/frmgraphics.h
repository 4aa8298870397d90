// The arrow-graphic window: a built-in arrow beside an annotation, shaped to
// the arrow, taking no input. One instance lives for the whole run.
#pragma once

#include "overlays/overlayform.h"

#include <string_view>

namespace pladeno {

class TfrmGraphic : public OverlayForm {
    Q_OBJECT
public:
    explicit TfrmGraphic(QWidget* parent = nullptr);

    // Loads the built-in bitmap `name` into Image1's picture; an unknown name
    // throws Error("Resource <name> not found") and keeps the old picture.
    void LoadBitmap(std::string_view name);

    void FormCreate() {}
    // Cuts every pixel of the colour of Image1's top left pixel out of the window.
    void Button1Click() override;
};

} // namespace pladeno

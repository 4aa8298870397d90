// The instruction window: the notebook picture "INFO" with a short hint on its
// screen, centred on the desktop and shaped to the picture. One instance
// lives for the whole run.
#pragma once

#include "overlays/overlayform.h"

#include <QLabel>

#include <string_view>

namespace pladeno {

class TInstruction : public OverlayForm {
    Q_OBJECT
public:
    explicit TInstruction(QWidget* parent = nullptr);

    // Loads the built-in bitmap `name` into Image1's picture; an unknown name
    // throws Error("Resource <name> not found").
    void LoadBitmap(std::string_view name);

    void FormCreate() {}
    // Cuts every pixel of the colour of Image1's top left pixel out of the window.
    void Button1Click() override;

    // Centred on the desktop whenever it is shown.
    void setVisible(bool visible) override;

    QLabel* Label1 = nullptr;

private:
    // The window sizes itself to its controls.
    void fitToControls();
};

} // namespace pladeno

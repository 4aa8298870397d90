// The arrow window: a built-in arrow beside an annotation, shaped to the
// arrow, taking no input. One instance lives for the whole run.
#pragma once

#include "overlays/overlaywindow.h"

#include <QPoint>

#include <string_view>

namespace pladeno {

class ArrowWindow : public OverlayWindow {
    Q_OBJECT
public:
    explicit ArrowWindow(QWidget* parent = nullptr);

    // Loads the built-in bitmap `name`, sizes the window to it, puts its top
    // left corner at `at` and shapes it to the arrow; showing it is the
    // caller's. An unknown name throws Error("Resource <name> not found") and
    // leaves the window as it was.
    void place(std::string_view name, QPoint at);
};

} // namespace pladeno

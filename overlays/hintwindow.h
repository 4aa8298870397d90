// The hint window: the notebook picture "INFO" with a short hint on its
// screen, centred on the desktop and shaped to the picture. It never takes
// the keyboard from the window the viewer types into. One instance lives for
// the whole run.
#pragma once

#include "overlays/overlaywindow.h"

#include <QLabel>
#include <QPointer>

namespace pladeno {

class HintWindow : public OverlayWindow {
    Q_OBJECT
public:
    explicit HintWindow(QWidget* parent = nullptr);

    // Shows `text` on the notebook, centred on the desktop, and returns once
    // the window is painted on the screen (the caller's wait handles no
    // messages).
    void showKeyHint(const QString& text);
    // Gives the keys back to the window the viewer was typing into, should
    // the window system have handed them to the hint, then closes it. Keys
    // that reach the hint all the same go on to that window.
    void closeKeyHint();

    QString hintText() const { return text_->text(); }

    // Centred on the desktop whenever it is shown.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;

private:
    // The window sizes itself to its controls.
    void fitToControls();

    QLabel* text_ = nullptr;
    // The window the keys went to when the hint came; kept once the hint has
    // closed, for the keys still queued for it.
    QPointer<QWidget> keysBefore_;
};

} // namespace pladeno

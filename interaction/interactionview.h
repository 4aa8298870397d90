// The windows behind the interactive steps: the information window, the
// instruction window that shows the key hint, and the player window's canvas
// for the "Click" hint. The player window is reached through two callbacks so
// that this unit does not depend on the player.
#pragma once

#include "interaction/interaction.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <functional>

namespace pladeno {

class TfrmInfoMessage;
class TInstruction;

class QtInteractionView : public InteractionView {
public:
    // Draws text over the current frame until the frame is repainted.
    using DrawText = std::function<void(const QString& text, QPoint at, const QFont& font, QColor colour)>;

    // Also folds the auto-repeats of a held key that queue up while the
    // player is blocked (keyrepeat.h), for every window of the application.
    QtInteractionView(TfrmInfoMessage* info, TInstruction* instruction, DrawText drawOverlayText,
                      std::function<void()> formPaint);

    bool infoVisible() override;
    void hideInfo() override;
    void closeInfo() override;
    void showInfoAgain() override;
    void showKeyHint(const std::string& labelText) override;
    void closeKeyHint() override;
    void drawClickText(const std::string& text, Point at) override;
    void repaintFrame() override;

    // The click hint's font: the canvas font at 18 points, bold.
    static QFont clickFont();

private:
    TfrmInfoMessage* info_;
    TInstruction* instruction_;
    DrawText drawOverlayText_;
    std::function<void()> formPaint_;
    QPointer<QWidget> keysBefore_;
};

} // namespace pladeno

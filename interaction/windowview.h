// The windows behind the interactive steps: the information window, the hint
// window and the player window's canvas for the "Click" hint.
#pragma once

#include "interaction/interactivesteps.h"

#include <QFont>

namespace pladeno {

class HintWindow;
class InfoWindow;
class PlayerWindow;

class WindowInteractionView : public InteractionView {
public:
    // Also folds the auto-repeats of a held key that queue up while the
    // player is blocked (keyrepeat.h), for every window of the application.
    WindowInteractionView(InfoWindow& info, HintWindow& hint, PlayerWindow& playerWindow);

    bool infoVisible() override;
    void hideInfo() override;
    void closeInfo() override;
    void showInfoAgain() override;
    void showKeyHint(const std::string& text) override;
    void closeKeyHint() override;
    void drawClickText(const std::string& text, Point at) override;
    void repaintFrame() override;

    // The click hint's font: the canvas font at 18 points, bold.
    static QFont clickFont();

private:
    InfoWindow& info_;
    HintWindow& hint_;
    PlayerWindow& playerWindow_;
};

} // namespace pladeno

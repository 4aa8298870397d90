// The choice of the screen the frames are shown on: the common sizes, this
// desktop's own, the recording's and the one the editor was started with.
#pragma once

#include <QComboBox>

namespace pladeno::edit {

class ScreenBox : public QComboBox {
    Q_OBJECT
public:
    // Offers the sizes with `screen` chosen.
    explicit ScreenBox(QSize screen, QWidget* parent = nullptr);

    // Chooses `screen`, offered from now on if it was not.
    void showScreen(QSize screen);
    // What the box calls the screen: "1920x1080 (this desktop)".
    QString screenName(QSize screen) const;

signals:
    void screenChosen(QSize screen);
};

// The screen the player will most likely play on: this desktop's (in device
// pixels), grown to the recording's size where that is larger.
QSize desktopScreenFor(QSize video);

} // namespace pladeno::edit

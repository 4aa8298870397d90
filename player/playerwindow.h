// The player window: black, borderless, covering the primary screen. A thin
// shell that draws what Player gives it and hands its events to Player.
#pragma once

#include "player/player.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace pladeno {

class PlayerWindow : public QWidget, public PlayerScreen {
    Q_OBJECT
public:
    explicit PlayerWindow(Desktop& desktop);

    // The logic the window's events go to; set once, before the window is shown.
    void setPlayer(Player* player) { player_ = player; }

    // Text drawn over the frame until the frame is drawn again.
    void drawOverlayText(const QString& text, QPoint at, const QFont& font, QColor colour);
    // Draws the current frame again, without the texts over it.
    void redrawFrame();

    // PlayerScreen
    void coverScreen(Size screen) override;
    void setShownSize(Size shown) override;
    void drawFrame(const QImage& frame, Point at) override;
    void drawFrameChanges(const QImage& frame, Point at, const QRegion& changed) override;
    void startPromptTimer() override;
    void stopPromptTimer() override;
    void showNotice(const std::string& text) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What is drawn of the frame: the frame itself or its scaled picture.
    const QImage& shownImage() const { return shownSize_.isValid() ? scaled_ : frame_; }
    void scaleFrame();

    struct OverlayText {
        QString text;
        QPoint at;
        QFont font;
        QColor colour;
    };

    Desktop& desktop_;
    Player* player_ = nullptr;
    QTimer promptTimer_;
    // The frame drawn, shared with the video reader, which changes it in place
    // at its next fetch (sharedBits in video/frameconvert.h): the window
    // then draws the changes at once, so no frame is copied whole.
    QImage frame_;
    QPoint frameAt_;
    // Frames shown at another size than their own: the size, and the frame
    // drawn at it (made once per frame drawn).
    QSize shownSize_;
    QImage scaled_;
    std::vector<OverlayText> overlayTexts_;
    // The window's pixels on the X server hold frame_ at frameAt_ and
    // nothing over it, so a frame that differs in places needs only those.
    bool frameOnScreen_ = false;
};

} // namespace pladeno

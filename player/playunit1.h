// The player window: black, borderless, covering the primary screen. A thin
// shell that forwards its events to Player and draws what Player gives it.
#pragma once

#include "annotations/infomessage.h"
#include "player/player.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace pladeno {

class TForm1 : public QWidget, public PlayerView {
    Q_OBJECT
public:
    TForm1(PlayerState& state, Desktop& desktop, VideoOpener& opener, PlayerSteps steps,
           const std::string& firstArgument);

    Player& player() { return player_; }
    // The windows created after this one, which the loop shows, hides and raises.
    void setInfoWindow(TfrmInfoMessage* info) { info_ = info; }
    void setArrowWindow(QWidget* arrow) { arrow_ = arrow; }
    // Picture windows of the current frame's annotation; the loop removes them.
    void addPictureWindow(QWidget* picture) { pictures_.emplace_back(picture); }

    // Hooks for the interactive steps.
    std::function<void(int)> keyUp;
    std::function<void()> mouseDown;

    // Text drawn over the frame until the next repaint of the frame.
    void drawOverlayText(const QString& text, QPoint at, const QFont& font, QColor colour);

    // PlayerView
    void coverScreen(Size screen) override;
    void drawFrame(const QImage& frame, Point at) override;
    void enableTimer1(bool enabled) override;
    bool arrowVisible() override;
    void hideArrow() override;
    void closeArrow() override;
    bool infoVisible() override;
    void bringInfoToFront() override;
    void closeInfo() override;
    void destroyPictureWindows() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct OverlayText {
        QString text;
        QPoint at;
        QFont font;
        QColor colour;
    };

    Desktop& desktop_;
    Player player_;
    QTimer Timer1;
    QImage frame_;
    QPoint frameAt_;
    std::vector<OverlayText> overlayTexts_;
    QPointer<TfrmInfoMessage> info_;
    QPointer<QWidget> arrow_;
    std::vector<QPointer<QWidget>> pictures_;
};

} // namespace pladeno

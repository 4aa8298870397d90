#include "player/playunit1.h"

#include "platform/dispatch.h"
#include "platform/keys.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace pladeno {

TForm1::TForm1(PlayerState& state, Desktop& desktop, VideoOpener& opener, PlayerSteps steps,
               const std::string& firstArgument)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      desktop_(desktop),
      player_(state, desktop, *this, opener, std::move(steps))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Key preview: the window's handlers see every key before any child does.
    installEventFilter(this);

    Timer1.setInterval(100);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded(desktop_, [this] { player_.Timer1Timer(); }); });

    player_.FormCreate(firstArgument);
}

void TForm1::coverScreen(Size screen)
{
    // showFullScreen() leaves a small window without a window manager; a
    // frameless window of the screen's geometry covers it with or without one.
    setGeometry(0, 0, screen.width, screen.height);
}

void TForm1::drawFrame(const QImage& frame, Point at)
{
    frame_ = frame;
    frameAt_ = QPoint(at.x, at.y);
    overlayTexts_.clear();
    // The loop sleeps right after the draw without handling messages, so the
    // frame must reach the screen now, not at the next event.
    if (isVisible())
        repaint();
}

void TForm1::drawOverlayText(const QString& text, QPoint at, const QFont& font, QColor colour)
{
    overlayTexts_.push_back({text, at, font, colour});
    if (isVisible())
        repaint();
}

void TForm1::enableTimer1(bool enabled)
{
    if (enabled)
        Timer1.start();
    else
        Timer1.stop();
}

bool TForm1::arrowVisible() { return arrow_ && arrow_->isVisible(); }
void TForm1::hideArrow() { if (arrow_) arrow_->hide(); }
void TForm1::closeArrow() { if (arrow_) arrow_->close(); }
bool TForm1::infoVisible() { return info_ && info_->isVisible(); }

void TForm1::bringInfoToFront()
{
    // Raising a window that is already on top would make the window manager
    // answer with events, which would wake the wait again and again.
    if (info_ && info_->isVisible() && !info_->isActiveWindow())
        info_->BringToFront();
}

void TForm1::closeInfo() { if (info_) info_->Close(); }

void TForm1::destroyPictureWindows()
{
    for (auto& picture : pictures_)
        delete picture.data();
    pictures_.clear();
}

bool TForm1::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        player_.FormActivate();
    return QWidget::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto typed = typedCharacter(*key))
            player_.FormKeyPress(*typed);
        return true;
    }
    if (watched == this && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && keyUp) {
            // Keys without a code (dead keys, some media keys) are not counted,
            // in this window as in the information window.
            if (const int vk = virtualKeyCode(*key))
                guarded(desktop_, [&] { keyUp(vk); });
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!frame_.isNull())
        painter.drawImage(frameAt_, frame_);
    for (const auto& text : overlayTexts_) {
        painter.setFont(text.font);
        painter.setPen(text.colour);
        const QFontMetrics metrics(text.font);
        painter.drawText(text.at + QPoint(0, metrics.ascent()), text.text);
    }
}

void TForm1::mousePressEvent(QMouseEvent*)
{
    if (mouseDown)
        guarded(desktop_, [&] { mouseDown(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    guarded(desktop_, [this] { player_.FormClose(); });
    event->accept();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a window manager nobody activates the window; ask for it, and
    // run the set-up of the first activation in any case once shown.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        player_.FormActivate();
    });
}

} // namespace pladeno

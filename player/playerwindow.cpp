#include "player/playerwindow.h"

#include "platform/dispatch.h"
#include "platform/keys.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

namespace pladeno {

PlayerWindow::PlayerWindow(Desktop& desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), desktop_(desktop)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Key preview: the window's handlers see every key before any child does.
    installEventFilter(this);

    promptTimer_.setInterval(100);
    promptTimer_.setTimerType(Qt::PreciseTimer);
    connect(&promptTimer_, &QTimer::timeout, this, [this] {
        if (player_)
            guarded(desktop_, [this] { player_->promptToStart(); });
    });
}

void PlayerWindow::coverScreen(Size screen)
{
    // The screen's geometry covers the screen without a window manager, which
    // ignores the state; the full-screen state asks a window manager for the
    // whole screen, above its panels, on every desktop that follows EWMH, so
    // that the video, the pointer and the hit boxes agree.
    setGeometry(0, 0, screen.width, screen.height);
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void PlayerWindow::setShownSize(Size shown)
{
    shownSize_ = shown.width > 0 && shown.height > 0 ? QSize(shown.width, shown.height) : QSize();
    scaleFrame();
}

void PlayerWindow::scaleFrame()
{
    if (shownSize_.isValid() && !frame_.isNull())
        scaled_ = frame_.scaled(shownSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else
        scaled_ = QImage();
}

void PlayerWindow::drawFrame(const QImage& frame, Point at)
{
    frame_ = frame;
    frameAt_ = QPoint(at.x, at.y);
    scaleFrame();
    overlayTexts_.clear();
    frameOnScreen_ = false;
    // The loop sleeps right after the draw without handling messages, so the
    // frame must reach the screen now, not at the next event.
    if (isVisible()) {
        repaint();
        frameOnScreen_ = true;
    }
}

void PlayerWindow::drawFrameChanges(const QImage& frame, Point at, const QRegion& changed)
{
    // Only what the screen holds can be patched: the whole frame after an
    // expose-free gap (hidden, texts over it, moved) or when the picture is
    // not the one held, which the reader changed in place.
    if (!frameOnScreen_ || !isVisible() || shownSize_.isValid() || QPoint(at.x, at.y) != frameAt_ || frame.constBits() != frame_.constBits()
        || frame.size() != frame_.size() || frame.format() != frame_.format()
        || frame.bytesPerLine() != frame_.bytesPerLine()) {
        drawFrame(frame, at);
        return;
    }
    const QRegion inside = changed & frame.rect();
    if (inside.isEmpty())
        return;
    // As in drawFrame: on the screen before the loop sleeps.
    repaint(inside.translated(frameAt_));
}

void PlayerWindow::drawOverlayText(const QString& text, QPoint at, const QFont& font, QColor colour)
{
    overlayTexts_.push_back({text, at, font, colour});
    frameOnScreen_ = false;
    if (isVisible())
        repaint();
}

void PlayerWindow::redrawFrame()
{
    overlayTexts_.clear();
    frameOnScreen_ = false;
    if (isVisible()) {
        repaint();
        frameOnScreen_ = true;
    }
}

void PlayerWindow::showNotice(const std::string& text)
{
    // The family the other windows name: the application's default font would
    // ask the desktop's settings service for it.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(20);
    const QString line = QString::fromStdString(text);
    const QFontMetrics metrics(font);
    const QPoint at((width() - metrics.horizontalAdvance(line)) / 2, (height() - metrics.height()) / 2);
    drawOverlayText(line, at, font, Qt::white);
}

void PlayerWindow::startPromptTimer()
{
    promptTimer_.start();
}

void PlayerWindow::stopPromptTimer()
{
    promptTimer_.stop();
}

bool PlayerWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && player_)
        player_->setUp();
    return QWidget::event(event);
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto typed = typedCharacter(*key); typed && player_)
            player_->keyTyped(*typed);
        return true;
    }
    if (watched == this && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Every key has a code; only an event that names no key (one an
        // input method made up) is not counted, in this window as in the
        // information window.
        if (!key->isAutoRepeat() && player_) {
            if (const int code = virtualKeyCode(*key))
                player_->keyReleased(code);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Each pixel once: black around the frame, the frame's own pixels in it.
    const QImage& shown = shownImage();
    const QRect frameRect = shown.isNull() ? QRect() : QRect(frameAt_, shown.size());
    const QRegion region = event->region();
    for (const QRect& r : region - frameRect)
        painter.fillRect(r, Qt::black);
    if (!shown.isNull()) {
        for (const QRect& r : region & frameRect)
            painter.drawImage(r.topLeft(), shown, r.translated(-frameAt_));
    }
    for (const auto& text : overlayTexts_) {
        painter.setFont(text.font);
        painter.setPen(text.colour);
        const QFontMetrics metrics(text.font);
        painter.drawText(text.at + QPoint(0, metrics.ascent()), text.text);
    }
}

void PlayerWindow::mousePressEvent(QMouseEvent*)
{
    if (player_)
        player_->mousePressed();
}

void PlayerWindow::closeEvent(QCloseEvent* event)
{
    if (player_)
        guarded(desktop_, [this] { player_->windowClosed(); });
    event->accept();
}

void PlayerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a window manager nobody activates the window; ask for it, and
    // run the set-up of the first activation in any case once shown.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        if (player_)
            player_->setUp();
    });
}

} // namespace pladeno

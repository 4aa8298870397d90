#include "annotations/infowindow.h"

#include "overlays/windowframe.h"
#include "rtf/codepages.h"
#include "rtf/rtfreader.h"
#include "platform/dispatch.h"
#include "platform/keys.h"
#include "base/windows1252.h"
#include "platform/x11.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace pladeno {

namespace {

constexpr int kMaxWindowSide = 32767;

// Raises a window. The offscreen platform of the tests cannot raise and says
// so in a warning; there is nothing to raise above there anyway.
void raiseWindow(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
}

QFont infoFont()
{
    // The designed font; fontconfig stands in the nearest sans face where it
    // is missing.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// True when the frame reaches beyond the window on some side.
bool framedOutside(const QMargins& m)
{
    return m.left() > 0 || m.top() > 0 || m.right() > 0 || m.bottom() > 0;
}

} // namespace

bool bypassWindowManager(WindowManager manager, bool framedAnyway)
{
    switch (manager) {
    case WindowManager::Absent:
        return false;
    case WindowManager::Standard:
        return framedAnyway;
    case WindowManager::Other:
        return true;
    }
    return false;
}

InfoWindow::InfoWindow(PlayState& state, Desktop& desktop, QWidget* parent)
    // Its own frame: a window manager's would look different under each
    // manager and theme, and there would be none without a manager. Still a
    // managed window, so that the manager gives it the keys and keeps it on top.
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      state_(state), desktop_(desktop)
{
    setObjectName(QStringLiteral("frmInfoMessage"));
    setWindowTitle(QStringLiteral("Information"));
    setFont(infoFont());
    move(outerPos_);
    resize(infoOuterSize(QSize(kInfoFirstSize.width, kInfoFirstSize.height)));

    // Created first, so the editor lies above it: it holds the focus unseen.
    focusHolder_ = new QPushButton(QStringLiteral("Button1"), this);
    focusHolder_->setObjectName(QStringLiteral("Button1"));
    focusHolder_->setGeometry(16, 40, 75, 25);
    focusHolder_->setAutoDefault(false);

    editor_ = new QTextEdit(this);
    editor_->setObjectName(QStringLiteral("Editor"));
    editor_->setGeometry(infoClientArea(size()));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setReadOnly(true);
    // Nothing in the text can be selected, clicked or given the caret: the
    // keys must keep going to the window, and links are never opened.
    editor_->setTextInteractionFlags(Qt::NoTextInteraction);
    editor_->setFocusPolicy(Qt::NoFocus);
    editor_->setContextMenuPolicy(Qt::NoContextMenu);
    editor_->setAcceptDrops(false);
    editor_->setUndoRedoEnabled(false);
    editor_->setLineWrapMode(QTextEdit::WidgetWidth);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showDocument(std::make_unique<SealedTextDocument>());

    // The key preview: the window sees every key before the focused control
    // (a focused button would take Space for itself).
    installEventFilter(this);
    focusHolder_->installEventFilter(this);
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    editor_->verticalScrollBar()->installEventFilter(this);
    editor_->horizontalScrollBar()->installEventFilter(this);

    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (bypassing_)
            QTimer::singleShot(0, this, &InfoWindow::keepKeysAndPlace);
    });
}

InfoWindow::~InfoWindow()
{
    // The editor must let go of the document before it is deleted.
    delete editor_;
    editor_ = nullptr;
}

void InfoWindow::setBackground(const QColor& color)
{
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Base, color);
    editor_->setPalette(palette);
}

QColor InfoWindow::background() const
{
    return editor_->palette().color(QPalette::Base);
}

void InfoWindow::setCaption(std::string_view text, int codePage)
{
    const QString caption = rtf::decodedText(text, codePage);
    setWindowTitle(caption);
    if (caption.isEmpty())
        setEmptyX11Title(*this);
    update(infoCaptionBar(size()));
}

QMargins InfoWindow::frame() const
{
    // Past the manager no frame but the window's own, whatever Qt still
    // remembers of the manager's.
    if (bypassing_)
        return QMargins();
    // The window manager's own word on its frame where it gives it: the frame
    // Qt works out from the window tree is wrong under some (kwin's came out
    // as large as the window, which then took twice its size).
    if (const std::optional<QMargins> extents = frameExtents(*this)) {
        if (!extents->isNull())
            knownFrame_ = *extents;
        return knownFrame_;
    }
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (!margins.isNull())
        knownFrame_ = margins;
    return knownFrame_;
}

void InfoWindow::applyOuterGeometry()
{
    const QMargins m = frame();
    appliedFrame_ = m;
    int width = this->width();
    int height = this->height();
    if (outerWidth_)
        width = *outerWidth_ - m.left() - m.right();
    if (outerHeight_)
        height = *outerHeight_ - m.top() - m.bottom();
    const QSize size(std::max(width, 0), std::max(height, 0));
    // A fixed size in the size hints: the viewer cannot resize the window,
    // and window managers offer no maximise that would cover the screen.
    // (Only X has size hints to send.)
    if (onX11())
        setFixedSize(size);
    if (m.isNull() && !bypassing_) {
        // No frame known (yet): Qt and the window manager place the frame.
        move(outerPos_);
        resize(size);
    } else {
        // Qt forgets the frame while the window is hidden and would then put
        // the inside where the frame belongs; the inside is placed instead.
        // Past the manager the inside is all there is, whatever frame Qt
        // remembers from before.
        setGeometry(QRect(outerPos_ + QPoint(m.left(), m.top()), size));
    }
    // A hidden window gets its resize event only when shown; the editor
    // follows at once all the same.
    editor_->setGeometry(infoClientArea(size));
}

void InfoWindow::setOuterTop(int top)
{
    outerPos_.setY(top);
    applyOuterGeometry();
    emit boundsSet();
}

void InfoWindow::setOuterLeft(int left)
{
    outerPos_.setX(left);
    applyOuterGeometry();
    emit boundsSet();
}

void InfoWindow::setOuterHeight(int height)
{
    outerHeight_ = std::clamp(height, 0, kMaxWindowSide);
    applyOuterGeometry();
    emit boundsSet();
}

void InfoWindow::setOuterWidth(int width)
{
    outerWidth_ = std::clamp(width, 0, kMaxWindowSide);
    applyOuterGeometry();
    emit boundsSet();
}

int InfoWindow::outerTop() const
{
    return geometry().y() - frame().top();
}

int InfoWindow::outerLeft() const
{
    return geometry().x() - frame().left();
}

int InfoWindow::outerHeight() const
{
    const QMargins m = frame();
    return height() + m.top() + m.bottom();
}

int InfoWindow::outerWidth() const
{
    const QMargins m = frame();
    return width() + m.left() + m.right();
}

void InfoWindow::setMessage(std::string_view bytes)
{
    std::unique_ptr<QTextDocument> doc = readRtf(bytes);
    if (!doc) {
        doc = readPlainMessage(bytes);
        doc->setUndoRedoEnabled(false);
    }
    showDocument(std::move(doc));
}

void InfoWindow::showDocument(std::unique_ptr<QTextDocument> doc)
{
    doc->setDefaultFont(font());
    QTextOption option = doc->defaultTextOption();
    // Long words break too: there is no horizontal scroll bar to reach them.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    editor_->setDocument(doc.get());
    doc_ = std::move(doc);
    editor_->verticalScrollBar()->setValue(0);
}

QString InfoWindow::messageText() const
{
    return editor_->document()->toPlainText();
}

void InfoWindow::showMessage()
{
    // Decided before the window is first seen where the display tells
    // enough; otherwise once the manager has framed it (checkManagerFrame).
    if (!bypassing_ && !isVisible() && bypassWindowManager(windowManager(), false))
        bypassManager();
    show();
    raiseWindow(this);
    activateWindow();
    keepPicturesInFront();
}

void InfoWindow::keepPicturesInFront()
{
    // The arrow, picture and hint windows are not the window manager's,
    // which stacks its own windows as it likes, some as one block that would
    // push a window between them beneath them all: the pictures stay in front
    // of every window the manager stacks, the message included, so that an
    // arrow or a picture is never hidden by the window it goes with.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && (window->windowFlags() & Qt::X11BypassWindowManagerHint))
            raiseWindow(window);
    }
}

void InfoWindow::bypassManager()
{
    if (bypassing_)
        return;
    bypassing_ = true;
    const bool shown = isVisible();
    // A new X window, made past the manager from the start: the old one
    // would come back from the manager's frame where the frame had it, and
    // Qt would remember that frame (and the window as the one with the keys).
    hide();
    destroy();
    setWindowFlag(Qt::X11BypassWindowManagerHint);
    // Past the manager there is no frame but the window's own.
    knownFrame_ = QMargins();
    applyOuterGeometry();
    emit boundsSet();
    if (shown)
        showMessage();
}

void InfoWindow::checkManagerFrame()
{
    if (bypassing_ || frameChecked_ || !isVisible())
        return;
    const std::optional<QMargins> decoration = managerDecoration(*this);
    if (!decoration)
        return;
    frameChecked_ = true;
    if (bypassWindowManager(windowManager(), framedOutside(*decoration)))
        bypassManager();
}

void InfoWindow::keepKeysAndPlace()
{
    if (!bypassing_ || !isVisible() || QApplication::activeModalWidget())
        return;
    // The keys left the program's windows (a manager whose focus follows the
    // pointer gives them to whatever lies beneath it), or went to the player
    // window: the message takes them back and stays in front of it. Any other
    // window of the program that took them (a dialog) keeps them.
    const QWidget* active = QApplication::activeWindow();
    if (active == this || (active && active != parentWidget()))
        return;
    bringToFront();
    activateWindow();
}

void InfoWindow::closeMessage()
{
    hide();
}

void InfoWindow::bringToFront()
{
    raiseWindow(this);
    keepPicturesInFront();
}

void InfoWindow::takeFocus()
{
    focusHolder_->setFocus(Qt::OtherFocusReason);
}

void InfoWindow::keyTyped(char key)
{
    if (state_.interactive && keys_)
        keys_->messageKeyTyped(key);
    if (key == kKeyEscape) {
        if (desktop_.ask(Question::ExitConfirm, "Do you want to exit Pladeno?") == Answer::Yes) {
            state_.playing = false;
            closeMessage();
            desktop_.endNow();
        }
    }
    if (key == kKeySpace && !state_.interactive)
        closeMessage();
}

void InfoWindow::keyReleased(int keyCode)
{
    if (keys_)
        keys_->keyReleased(keyCode);
}

void InfoWindow::messagePressed()
{
    desktop_.beep();
    focusHolder_->setFocus(Qt::MouseFocusReason);
}

void InfoWindow::messageReleased()
{
    focusHolder_->setFocus(Qt::MouseFocusReason);
}

bool InfoWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (const std::optional<char> c = typedCharacter(*key))
            guarded(desktop_, [&] { keyTyped(*c); });
        return true;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            if (const int code = virtualKeyCode(*key))
                guarded(desktop_, [&] { keyReleased(code); });
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (editor_ && watched == editor_->viewport()) {
            guarded(desktop_, [&] { messagePressed(); });
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (editor_ && watched == editor_->viewport()) {
            guarded(desktop_, [&] { messageReleased(); });
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool InfoWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Under a window manager the frame is known only once the window is
    // shown; the outer geometry set before then is applied again.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        && frame() != appliedFrame_) {
        applyOuterGeometry();
        emit boundsSet();
    } else if (event->type() == QEvent::Move && event->spontaneous() && isVisible()) {
        // Where the window really is now, the viewer's drag included: a later
        // block that sets only the size keeps it there.
        outerPos_ = QPoint(outerLeft(), outerTop());
    }
    return handled;
}

void InfoWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        takeFocus();
}

void InfoWindow::closeEvent(QCloseEvent* event)
{
    // Only the window manager closes this window (the program hides it): a
    // close button or Alt+F4 must not skip the message or its step.
    if (isVisible()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void InfoWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Now in the window manager's frame, which it may have raised over them.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        keepPicturesInFront();
    // Window managers that keep a minimise button whatever the window asks
    // for (openbox does) would let the viewer hide the message and its step.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        showMessage();
        // A busy window manager may take the request for the keys before it
        // has shown the window again, and drop it, or give the keys to the
        // player window while the message was away: asked again while none
        // of the program's windows has them or the player window does (a
        // dialog that took them keeps them).
        for (const int ms : {100, 400, 1500}) {
            QTimer::singleShot(ms, this, [this] {
                const QWidget* active = QApplication::activeWindow();
                if (isVisible() && !QApplication::activeModalWidget() && active != this
                    && (!active || active == parentWidget()))
                    activateWindow();
            });
        }
    }
}

void InfoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    editor_->setGeometry(infoClientArea(size()));
}

void InfoWindow::paintEvent(QPaintEvent*)
{
    // Painted once the window is on the screen, its manager's frame around it.
    if (!bypassing_ && !frameChecked_ && onX11())
        QTimer::singleShot(0, this, &InfoWindow::checkManagerFrame);
    QPainter painter(this);
    QFont caption = font();
    caption.setBold(true);
    painter.setFont(caption);
    drawInfoFrame(painter, size(), windowTitle());
}

void InfoWindow::mousePressEvent(QMouseEvent* event)
{
    // The caption bar moves the window, as a title bar does; the rest of
    // the frame does nothing.
    if (event->button() == Qt::LeftButton && infoCaptionBar(size()).contains(event->position().toPoint())) {
        dragFrom_ = event->globalPosition().toPoint() - pos();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void InfoWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *dragFrom_);
        // Where the viewer put it: a later block that sets only the size
        // keeps it there.
        outerPos_ = QPoint(outerLeft(), outerTop());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void InfoWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragFrom_ && event->button() == Qt::LeftButton) {
        dragFrom_.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace pladeno

#include "annotations/infomessage.h"

#include "platform/keys.h"

#include "annotations/dialogframe.h"
#include "annotations/rtf/codepages.h"
#include "annotations/rtf/rtfreader.h"
#include "platform/dispatch.h"
#include "platform/errors.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace pladeno {

namespace {

constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
constexpr qsizetype kMaxPlainCharacters = 2'000'000;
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

// Plain text as the editor reads it: Windows-1252, CR LF or CR or LF ending
// a paragraph.
std::unique_ptr<QTextDocument> plainDocument(std::string_view bytes)
{
    QString text;
    rtf::appendDecoded(text, bytes.substr(0, static_cast<std::size_t>(kMaxPlainCharacters)), 1252);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    auto doc = std::make_unique<SealedTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(text);
    return doc;
}

} // namespace


TfrmInfoMessage::TfrmInfoMessage(PlayerState& state, Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      state_(state), desktop_(desktop)
{
    setObjectName(QStringLiteral("frmInfoMessage"));
    setWindowTitle(QStringLiteral("Information"));
    setFont(infoFont());
    move(outerPos_);
    resize(219, 117);

    // Created first, so the editor lies above it: it holds the focus unseen.
    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(16, 40, 75, 25);
    Button1->setAutoDefault(false);

    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setGeometry(rect());
    Editor->setFrameShape(QFrame::NoFrame);
    Editor->setReadOnly(true);
    // Nothing in the text can be selected, clicked or given the caret: the
    // keys must keep going to the window, and links are never opened.
    Editor->setTextInteractionFlags(Qt::NoTextInteraction);
    Editor->setFocusPolicy(Qt::NoFocus);
    Editor->setContextMenuPolicy(Qt::NoContextMenu);
    Editor->setAcceptDrops(false);
    Editor->setUndoRedoEnabled(false);
    Editor->setLineWrapMode(QTextEdit::WidgetWidth);
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showDocument(std::make_unique<SealedTextDocument>());

    // The key preview: the window sees every key before the focused control
    // (a focused button would take Space for itself).
    installEventFilter(this);
    Button1->installEventFilter(this);
    Editor->installEventFilter(this);
    Editor->viewport()->installEventFilter(this);
    Editor->verticalScrollBar()->installEventFilter(this);
    Editor->horizontalScrollBar()->installEventFilter(this);
}

TfrmInfoMessage::~TfrmInfoMessage()
{
    // The editor must let go of the document before it is deleted.
    delete Editor;
    Editor = nullptr;
}

void TfrmInfoMessage::SetEditorColor(const QColor& color)
{
    QPalette palette = Editor->palette();
    palette.setColor(QPalette::Base, color);
    Editor->setPalette(palette);
}

QColor TfrmInfoMessage::EditorColor() const
{
    return Editor->palette().color(QPalette::Base);
}

void TfrmInfoMessage::SetCaption(const std::string& text)
{
    QString caption;
    rtf::appendDecoded(caption, text, 1252);
    setWindowTitle(caption);
}

QString TfrmInfoMessage::Caption() const
{
    return windowTitle();
}

QMargins TfrmInfoMessage::frame() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (!margins.isNull())
        knownFrame_ = margins;
    return knownFrame_;
}

void TfrmInfoMessage::applyOuterGeometry()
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
    if (m.isNull()) {
        // No frame known (yet): Qt and the window manager place the frame.
        move(outerPos_);
        resize(size);
    } else {
        // Qt forgets the frame while the window is hidden and would then put
        // the inside where the frame belongs; the inside is placed instead.
        setGeometry(QRect(outerPos_ + QPoint(m.left(), m.top()), size));
    }
    // A hidden window gets its resize event only when shown; the editor
    // follows at once all the same.
    Editor->setGeometry(rect());
}

void TfrmInfoMessage::SetTop(int top)
{
    outerPos_.setY(top);
    applyOuterGeometry();
    FormConstrainedResize();
}

void TfrmInfoMessage::SetLeft(int left)
{
    outerPos_.setX(left);
    applyOuterGeometry();
    FormConstrainedResize();
}

void TfrmInfoMessage::SetHeight(int height)
{
    outerHeight_ = std::clamp(height, 0, kMaxWindowSide);
    applyOuterGeometry();
    FormConstrainedResize();
}

void TfrmInfoMessage::SetWidth(int width)
{
    outerWidth_ = std::clamp(width, 0, kMaxWindowSide);
    applyOuterGeometry();
    FormConstrainedResize();
}

int TfrmInfoMessage::Top() const
{
    return geometry().y() - frame().top();
}

int TfrmInfoMessage::Left() const
{
    return geometry().x() - frame().left();
}

int TfrmInfoMessage::Height() const
{
    const QMargins m = frame();
    return height() + m.top() + m.bottom();
}

int TfrmInfoMessage::Width() const
{
    const QMargins m = frame();
    return width() + m.left() + m.right();
}

void TfrmInfoMessage::LoadFile(const std::string& path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        throw Error("Failed to Load Stream");
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxFileBytes)
        throw Error("Failed to Load Stream");
    LoadBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TfrmInfoMessage::LoadBytes(std::string_view bytes)
{
    std::unique_ptr<QTextDocument> doc = ReadRtf(bytes);
    if (!doc)
        doc = plainDocument(bytes);
    showDocument(std::move(doc));
}

void TfrmInfoMessage::showDocument(std::unique_ptr<QTextDocument> doc)
{
    doc->setDefaultFont(font());
    QTextOption option = doc->defaultTextOption();
    // Long words break too: there is no horizontal scroll bar to reach them.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    Editor->setDocument(doc.get());
    doc_ = std::move(doc);
    Editor->verticalScrollBar()->setValue(0);
}

QString TfrmInfoMessage::PlainText() const
{
    return Editor->document()->toPlainText();
}

void TfrmInfoMessage::Show()
{
    if (!framed_) {
        applyDialogFrame(this);
        framed_ = true;
    }
    show();
    raiseWindow(this);
    activateWindow();
}

void TfrmInfoMessage::Close()
{
    hide();
}

void TfrmInfoMessage::BringToFront()
{
    raiseWindow(this);
}

void TfrmInfoMessage::FormShow()
{
    Button1->setFocus(Qt::OtherFocusReason);
}

void TfrmInfoMessage::FormKeyPress(char key)
{
    if (state_.Interactive && expectedKeyPress)
        expectedKeyPress(key);
    if (key == 27) {
        if (desktop_.ask(Question::ExitConfirm, "Do you want to exit Pladeno?") == Answer::Yes) {
            state_.Playing = false;
            Close();
            desktop_.endNow();
        }
    }
    if (key == 32 && !state_.Interactive)
        Close();
}

void TfrmInfoMessage::FormKeyUp(int vk)
{
    if (keyUp)
        keyUp(vk);
}

void TfrmInfoMessage::EditorMouseDown()
{
    desktop_.beep();
    Button1->setFocus(Qt::MouseFocusReason);
}

void TfrmInfoMessage::EditorMouseUp()
{
    Button1->setFocus(Qt::MouseFocusReason);
}

void TfrmInfoMessage::FormConstrainedResize()
{
    if (onBoundsSet)
        onBoundsSet();
}

bool TfrmInfoMessage::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (const std::optional<char> c = typedCharacter(*key))
            guarded(desktop_, [&] { FormKeyPress(*c); });
        return true;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            if (const int vk = virtualKeyCode(*key))
                guarded(desktop_, [&] { FormKeyUp(vk); });
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (Editor && watched == Editor->viewport()) {
            guarded(desktop_, [&] { EditorMouseDown(); });
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (Editor && watched == Editor->viewport()) {
            guarded(desktop_, [&] { EditorMouseUp(); });
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmInfoMessage::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Under a window manager the frame is known only once the window is
    // shown; the outer geometry set before then is applied again.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        && frame() != appliedFrame_) {
        applyOuterGeometry();
        guarded(desktop_, [&] { FormConstrainedResize(); });
    }
    return handled;
}

void TfrmInfoMessage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        guarded(desktop_, [&] { FormShow(); });
}

void TfrmInfoMessage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Editor->setGeometry(rect());
}

} // namespace pladeno

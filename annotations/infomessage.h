// The information window (frmInfoMessage): shows a frame's annotation message
// over the paused video, holds the keyboard focus on its hidden button so that
// every key reaches its own handlers, and answers Space and Escape.
#pragma once

#include "platform/desktop.h"
#include "platform/playerstate.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QKeyEvent;
class QPushButton;
class QTextDocument;
class QTextEdit;

namespace pladeno {


class TfrmInfoMessage : public QWidget {
    Q_OBJECT
public:
    // `parent` is the player window: the information window stays a top-level
    // window, but one the window manager keeps above its full-screen parent.
    TfrmInfoMessage(PlayerState& state, Desktop& desktop, QWidget* parent = nullptr);
    ~TfrmInfoMessage() override;

    // --- hooks for the other parts of the player ---

    // Called first by FormKeyPress while Interactive is on: the expected-key check.
    std::function<void(char key)> expectedKeyPress;
    // Called by FormKeyUp with the released key's virtual-key code.
    std::function<void(int vk)> keyUp;
    // Called each time the program sets the window's position or size (the
    // setters below, and a size re-applied once the window system reports the
    // frame): the player repaints its current frame beneath.
    std::function<void()> onBoundsSet;

    // --- what the annotation loader uses ---

    // The editor's background (Color); the palette's base colour until set.
    void SetEditorColor(const QColor& color);
    QColor EditorColor() const;
    // The caption, given as the annotation file's 8-bit text (Windows-1252).
    void SetCaption(const std::string& text);
    QString Caption() const;
    // Outer geometry, frame and title bar included, in screen pixels. The
    // frame's size is the window system's: until the window has been shown
    // under a window manager it is taken as none, and a width or height set
    // before is applied again as soon as the real frame is known. Sizes are
    // kept within 0..32767, what an X window can have.
    void SetTop(int top);
    void SetLeft(int left);
    void SetHeight(int height);
    void SetWidth(int width);
    int Top() const;
    int Left() const;
    int Height() const;
    int Width() const;
    // Loads a message into the editor, replacing the previous one: rich text
    // when the bytes are RTF (only the document's outermost group is shown),
    // otherwise plain Windows-1252 text. LoadFile fails with "Failed to Load
    // Stream" when the file cannot be opened or read to the end, or is larger
    // than 64 MB; LoadBytes never fails.
    void LoadFile(const std::string& path);
    void LoadBytes(std::string_view bytes);
    // The editor's text as shown, paragraphs separated by "\n".
    QString PlainText() const;

    // Shows the window and makes it the active window (FormShow then gives
    // Button1 the focus).
    void Show();
    // Hides the window; it is never destroyed before the program ends.
    void Close();
    bool Visible() const { return isVisible(); }
    void BringToFront();

    // --- event handlers (each runs inside the error guard when Qt calls it) ---
    void FormShow();
    void FormKeyPress(char key);
    void FormKeyUp(int vk);
    void EditorMouseDown();
    void EditorMouseUp();
    void FormConstrainedResize();

    QPushButton* Button1 = nullptr;
    QTextEdit* Editor = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QMargins frame() const;
    // Places the window so that its frame lies at outerPos_ and, where set,
    // has the outer width and height.
    void applyOuterGeometry();
    void showDocument(std::unique_ptr<QTextDocument> doc);

    PlayerState& state_;
    Desktop& desktop_;
    std::unique_ptr<QTextDocument> doc_;
    QPoint outerPos_{648, 364};
    std::optional<int> outerWidth_, outerHeight_;
    mutable QMargins knownFrame_;
    QMargins appliedFrame_;
    bool framed_ = false;
};

} // namespace pladeno

// The information window: shows a frame's annotation message over the paused
// video in a frame and caption bar of its own (overlays/windowframe.h), moved
// by dragging the caption bar, holds the keyboard focus on a control of its
// own so that every key reaches its handlers, and answers Space and Escape.
// It is left to the window manager, which is asked for no frame of its own,
// except under a manager that would frame it all the same: there it is shown
// past the manager and keeps itself on top and the keys on itself.
#pragma once

#include "demo/layout.h"
#include "platform/desktop.h"
#include "platform/x11.h"
#include "player/playstate.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string_view>

class QPushButton;
class QTextDocument;
class QTextEdit;

namespace pladeno {

// The interactive part of the keys on the information window.
class MessageKeys {
public:
    virtual ~MessageKeys() = default;
    // A typed key while interactive mode is on, before Escape and Space are handled.
    virtual void messageKeyTyped(char key) = 0;
    // Any released key, by its key code.
    virtual void keyReleased(int keyCode) = 0;
};

// Whether the information window is better shown past the window manager:
// under a manager that does not follow the desktop standard, which can be
// asked neither to keep the window on top nor to give it the keys (nor, as
// far as anything tells, to leave it unframed), or under one that has framed
// the window although it was asked for no frame. Without a manager both ways
// are the same, and the window stays an ordinary one.
bool bypassWindowManager(WindowManager manager, bool framedAnyway);

class InfoWindow : public QWidget {
    Q_OBJECT
public:
    // `parent` is the player window: the information window stays a top-level
    // window, but one the window manager keeps above its full-screen parent.
    InfoWindow(PlayState& state, Desktop& desktop, QWidget* parent = nullptr);
    ~InfoWindow() override;

    // Where the interactive part of the keys goes; none until set.
    void setKeyHandler(MessageKeys* keys) { keys_ = keys; }

    // The message's background; the palette's base colour until set.
    void setBackground(const QColor& color);
    QColor background() const;
    // The caption, given as the annotation file's 8-bit text in the code
    // page its message declares (Windows-1252 when it declares none).
    void setCaption(std::string_view text, int codePage = 1252);
    // Outer geometry, frame and caption bar included, in screen pixels; the
    // message lies in the client area inside the frame the window draws.
    // Should a window manager frame the window all the same, its frame counts
    // as part of the outside: until the window has been shown it is taken as
    // none, and a width or height set before is applied again as soon as the
    // real frame is known. Sizes are kept within 0..32767, what an X window
    // can have.
    void setOuterTop(int top);
    void setOuterLeft(int left);
    void setOuterHeight(int height);
    void setOuterWidth(int width);
    int outerTop() const;
    int outerLeft() const;
    int outerHeight() const;
    int outerWidth() const;
    // Shows a message, replacing the previous one: rich text when the bytes
    // are RTF (only the document's outermost group is shown), otherwise plain
    // Windows-1252 text. Never fails.
    void setMessage(std::string_view bytes);
    // The message's text as shown, paragraphs separated by "\n".
    QString messageText() const;

    // Shows the window and makes it the active window, the focus on its
    // focus holder.
    void showMessage();
    // Hides the window; it is never destroyed before the program ends.
    void closeMessage();
    void bringToFront();

    // From now on the window is shown past the window manager (an
    // override-redirect window on X): it keeps its place, size and message,
    // and is shown again at once if it was shown.
    void bypassManager();
    bool bypassesManager() const { return bypassing_; }

    // Input, each run inside the error guard when Qt delivers it.
    void keyTyped(char key);
    void keyReleased(int keyCode);
    void messagePressed();
    void messageReleased();

signals:
    // The program set the window's position or size (and once more when a
    // size is applied again after the window system reported the frame):
    // the frame beneath needs repainting.
    void boundsSet();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QMargins frame() const;
    // Places the window so that its frame lies at outerPos_ and, where set,
    // has the outer width and height.
    void applyOuterGeometry();
    void showDocument(std::unique_ptr<QTextDocument> doc);
    void takeFocus();
    void keepPicturesInFront();
    // Once the window manager has mapped the window: past it from now on if
    // it framed the window all the same.
    void checkManagerFrame();
    // Past the window manager, nobody else gives the window the keys back or
    // keeps it above the player window when either loses them.
    void keepKeysAndPlace();

    PlayState& state_;
    Desktop& desktop_;
    MessageKeys* keys_ = nullptr;
    QPushButton* focusHolder_ = nullptr;
    QTextEdit* editor_ = nullptr;
    std::unique_ptr<QTextDocument> doc_;
    QPoint outerPos_{kInfoFirstPlace.x, kInfoFirstPlace.y};
    std::optional<int> outerWidth_, outerHeight_;
    mutable QMargins knownFrame_;
    QMargins appliedFrame_;
    // While the caption bar is dragged: the pointer's offset from the
    // window's top left corner.
    std::optional<QPoint> dragFrom_;
    bool bypassing_ = false;
    bool frameChecked_ = false;
};

} // namespace pladeno

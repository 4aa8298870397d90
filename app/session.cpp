#include "app/session.h"

#include "annotations/infowindow.h"
#include "demo/demofolder.h"
#include "demo/framescript.h"
#include "video/video.h"
#include "overlays/arrowwindow.h"
#include "player/playerwindow.h"

namespace pladeno {

std::optional<std::int64_t> videoFrameCount(VideoOpener& opener, const std::string& demoPrefix)
{
    try {
        const std::unique_ptr<VideoStream> stream = opener.open(DemoFolder(demoPrefix).video());
        StreamInfoRecord info{};
        if (!stream || !stream->streamInfo(info))
            return std::nullopt;
        return static_cast<std::int32_t>(info.dwLength);
    } catch (...) {
        return std::nullopt;
    }
}

Session::Session(PlayState& state, Desktop& desktop, PlayerWindow& playerWindow, InfoWindow& info,
                 ArrowWindow& arrow, HintWindow& hint)
    : state_(state),
      info_(info),
      arrow_(arrow),
      loader_(state, desktop, info, arrow, playerWindow),
      view_(info, hint, playerWindow),
      steps_(state, desktop, view_)
{
    info_.setKeyHandler(&steps_);
    // The frame beneath a moved or resized message is drawn again at once.
    QObject::connect(&info_, &InfoWindow::boundsSet, &playerWindow, &PlayerWindow::redrawFrame);
}

void Session::showAnnotation(const FrameContext& frame)
{
    loader_.showAnnotation(frame);
}

void Session::carryAnnotation(const FrameContext& frame)
{
    const bool shown = loader_.carryAnnotation(frame);
    // The viewer's part of a frame played unseen, as far as later frames
    // notice it: an interactive message whose frame waits for no key is left
    // with the right click, which ends interactive mode. (A key frame is left
    // with its key, which changes nothing after it.)
    if (!state_.interactive || !shown || !frame.script || !frame.script->line(frame.frame))
        return;
    const std::optional<std::int32_t> key = frame.script->keyAt(frame.frame);
    if ((!key || *key <= 0) && frame.script->positionAt(frame.frame))
        state_.interactive = false;
}

void Session::waitForKey(const FrameContext& frame)
{
    steps_.waitForKey(frame);
}

void Session::checkClick(const FrameContext& frame)
{
    steps_.checkClick(frame);
}

bool Session::messageShown()
{
    return info_.isVisible();
}

std::int64_t Session::messageReadingMs()
{
    return readingTimeMs(info_.messageText().toStdString());
}

void Session::raiseMessage()
{
    // Raising a window that is already on top would make the window manager
    // answer with events, which would wake the wait again and again.
    if (info_.isVisible() && !info_.isActiveWindow())
        info_.bringToFront();
}

void Session::closeMessage()
{
    info_.closeMessage();
}

void Session::hideArrow()
{
    if (arrow_.isVisible())
        arrow_.hide();
}

void Session::clearAnnotation()
{
    info_.closeMessage();
    if (arrow_.isVisible())
        arrow_.close();
    loader_.removePictures();
}

bool Session::playerKeyTyped(char key)
{
    return steps_.playerKeyTyped(key);
}

void Session::playerKeyReleased(int keyCode)
{
    steps_.keyReleased(keyCode);
}

void Session::playerMousePressed()
{
    steps_.playerMousePressed();
}

} // namespace pladeno

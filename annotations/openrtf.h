// The annotation loader: for a frame whose demo folder holds an annotation
// file, applies the file's parameter blocks to the information window, the
// arrow-graphic window, new picture windows and the player state, loads the
// message and shows the windows. It returns once they are shown; waiting for
// the viewer is the playback loop's.
#pragma once

#include "platform/desktop.h"
#include "platform/playerstate.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace pladeno {

class TfrmGraphic;
class TfrmInfoMessage;

// Picture windows are made at most this many pixels wide and high: a
// rectangle beyond every screen would otherwise cost gigabytes of canvas.
constexpr int kLargestPictureSide = 8192;

// A picture file's content: a Windows bitmap, PNG, JPEG or GIF, recognised by
// its first bytes whatever its name. Anything else throws
// Error("Bitmap image is not valid"); a file that cannot be opened throws the
// input/output error.
QImage LoadPictureFile(const std::string& path);

class AnnotationLoader {
public:
    // `playerWindow` owns the picture windows; `addPictureWindow` hands each
    // one to the playback loop, which removes them all at the end of the frame.
    AnnotationLoader(PlayerState& state, Desktop& desktop, TfrmInfoMessage& info, TfrmGraphic& arrow,
                     QWidget& playerWindow, std::function<void(QWidget*)> addPictureWindow);

    // Shows the annotation of frame N (DemoFolder + N + ".rtf"); without such
    // a file nothing happens. An error ends the load where it happens:
    // what was applied stays, windows not yet shown stay hidden, and a
    // picture window made but not yet shown is removed.
    void OpenRTF(std::int32_t frame);

private:
    class Applier;
    void loadArrow();
    void loadPicture();

    PlayerState& state_;
    Desktop& desktop_;
    TfrmInfoMessage& info_;
    TfrmGraphic& arrow_;
    QWidget& playerWindow_;
    std::function<void(QWidget*)> addPictureWindow_;
};

} // namespace pladeno

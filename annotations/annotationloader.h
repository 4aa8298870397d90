// The annotation loader: for a frame whose demo folder holds an annotation
// file, applies the file's settings to the information window, the arrow
// window, new picture windows and interactive mode, loads the message and
// shows the windows. It returns once they are shown; waiting for the viewer
// is the playback loop's.
#pragma once

#include "demo/annotationfile.h"
#include "demo/carriedsettings.h"
#include "platform/desktop.h"
#include "player/framesteps.h"
#include "player/playstate.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace pladeno {

class ArrowWindow;
class InfoWindow;
class PictureWindow;

// Picture windows are made at most this many pixels wide and high: a
// rectangle beyond every screen would otherwise cost gigabytes of canvas.
constexpr int kLargestPictureSide = 8192;

class AnnotationLoader {
public:
    // `pictureParent` (the player window) is the parent of the picture windows.
    AnnotationLoader(PlayState& state, Desktop& desktop, InfoWindow& info, ArrowWindow& arrow,
                     QWidget& pictureParent);
    ~AnnotationLoader();

    // Shows the annotation of the frame (demo folder + N + ".rtf"); without
    // such a file nothing happens. An error ends the load where it happens:
    // what was applied stays, and windows not yet shown stay hidden (a
    // picture window among them goes with the frame's other pictures).
    void showAnnotation(const FrameContext& frame);
    // Applies the frame's annotation as showAnnotation does, for a frame
    // played without being shown: the windows take its settings, an arrow
    // is loaded but not shown, and no picture or message appears. True
    // when the frame has an annotation file.
    bool carryAnnotation(const FrameContext& frame);

    // Applies the settings one by one in file order, positions relative to
    // the frame's video origin; a failing setting throws its message with
    // everything before it applied.
    void apply(const AnnotationFile& file, const FrameContext& frame);

    // Where a picture named in an annotation is taken from: beside the
    // program first, then in the demo folder, each under the exact name, in
    // any case, then read as code page 1252; empty when in neither. Throws
    // Error when the one in the demo folder is a link leading out of it.
    std::string findPicture(const std::string& fileName, const FrameContext& frame);

    // Removes the picture windows of the current frame.
    void removePictures();
    bool arrowWanted() const { return carried_.arrowWanted(); }

private:
    void apply(const AnnotationSetting& setting, const FrameContext& frame, int captionCodePage);
    void loadArrow();
    void loadPicture(const std::string& path, const FrameContext& frame);

    PlayState& state_;
    Desktop& desktop_;
    InfoWindow& info_;
    ArrowWindow& arrow_;
    QWidget& pictureParent_;
    std::vector<QPointer<PictureWindow>> pictures_;
    // Set while a frame is played without being shown.
    bool carryOnly_ = false;

    // Settings carry over from one block and one annotation to the next
    // until a block sets them again. The information window's own and
    // interactive mode live in the window and the play state, which the
    // viewer and the loop change too: only what a setting sets is passed on.
    CarriedSettings carried_;
    // The arrow's place on the screen, taken from the video's origin when
    // its setting was applied: it stays there should the video move.
    Point graphicAt_;
};

} // namespace pladeno

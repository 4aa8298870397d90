// How the playback loop reaches what a frame adds to the video: its
// annotation with the windows it shows, the interactive key and click steps,
// and the interactive part of the player window's input.
#pragma once

#include "base/geometry.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace pladeno {

class FrameScript;

// The frame being played, as the steps need it.
struct FrameContext {
    std::int32_t frame = 0;
    // Top-left corner of the drawn video on the screen: positions in the
    // frame script and in annotation files are relative to it.
    Point videoOrigin;
    // The frame script; null when the demo folder has none.
    const FrameScript* script = nullptr;
    // The demo folder prefix the demo file names are appended to.
    std::string demoFolder;
    // Screen pixels per recorded pixel: 1 unless the video is shown scaled
    // down to fit the screen, when every recorded position is scaled with it.
    double videoScale = 1.0;

    // A length of the recording, in screen pixels.
    std::int64_t scaled(std::int64_t length) const
    {
        return videoScale == 1.0 ? length : std::llround(static_cast<double>(length) * videoScale);
    }
    // A point given relative to the video (the frame script's positions), on the screen.
    Point onScreen(Point inVideo) const
    {
        return {static_cast<std::int32_t>(videoOrigin.x + scaled(inVideo.x)),
                static_cast<std::int32_t>(videoOrigin.y + scaled(inVideo.y))};
    }
};

class FrameSteps {
public:
    virtual ~FrameSteps() = default;

    // Shows the frame's annotation when the demo folder has one, and returns
    // once its windows are shown.
    virtual void showAnnotation(const FrameContext& frame) = 0;
    // A frame played without being shown (before the frame playback starts
    // from): what its annotation and its viewer's part leave for the later
    // frames is taken on, and nothing appears. Throws where showing the
    // annotation would.
    virtual void carryAnnotation(const FrameContext& frame) = 0;
    // Interactive mode: waits for the frame's recorded key, if it has one.
    virtual void waitForKey(const FrameContext& frame) = 0;
    // Interactive mode, once per pass of the message wait: evaluates a
    // pending click against the frame's recorded spot.
    virtual void checkClick(const FrameContext& frame) = 0;

    // The information window that the loop waits on.
    virtual bool messageShown() = 0;
    // Watch mode: how long the shown message stays (its reading time).
    virtual std::int64_t messageReadingMs() { return 2500; }
    virtual void raiseMessage() = 0;
    virtual void closeMessage() = 0;
    // Hides the arrow of the previous frame before the next frame is drawn.
    virtual void hideArrow() = 0;
    // Closes the message and the arrow and removes the pictures at the end
    // of the frame.
    virtual void clearAnnotation() = 0;

    // The interactive part of the player window's input; Escape and Space
    // are the loop's own and follow a typed key. True when the key was the
    // one a key step waited for: it has done its work then.
    virtual bool playerKeyTyped(char key) = 0;
    virtual void playerKeyReleased(int keyCode) = 0;
    virtual void playerMousePressed() = 0;
};

} // namespace pladeno

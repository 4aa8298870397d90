// The player's logic: start-up, the video set-up of the first activation, the
// frame draw, the playback loop with its start prompt, the keys Escape and
// Space, and the ways out. It knows windows only through PlayerView and the
// other subsystems only through PlayerSteps, so the whole loop runs in a test
// with a scripted desktop and virtual time.
#pragma once

#include "platform/desktop.h"
#include "platform/playerstate.h"
#include "platform/video.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pladeno {

// What the logic asks of the windows.
class PlayerView {
public:
    virtual ~PlayerView() = default;
    virtual void coverScreen(Size screen) = 0;
    // Draws the frame unscaled with its top-left corner at `at`, at once.
    virtual void drawFrame(const QImage& frame, Point at) = 0;
    virtual void enableTimer1(bool enabled) = 0;
    virtual bool arrowVisible() = 0;
    virtual void hideArrow() = 0;
    virtual void closeArrow() = 0;
    virtual bool infoVisible() = 0;
    virtual void bringInfoToFront() = 0;
    virtual void closeInfo() = 0;
    // Removes the picture windows of the current frame's annotation.
    virtual void destroyPictureWindows() = 0;
};

// The per-frame steps that other subsystems supply. Each one left empty does
// what happens without the file it reads: no script, no annotation.
struct PlayerSteps {
    std::function<void()> loadScript;                 // reads "1.dat" into the state
    std::function<void()> changeDirAndCalibrate;      // when a script is loaded
    std::function<void(std::int32_t)> openRtf;        // annotation of a frame
    std::function<void()> keyStep;                    // interactive key wait
    std::function<void()> clickStep;                  // one pass of the click check
    std::function<bool(std::int32_t)> lookupPosition; // sets RecordedX/Y
    std::function<void(std::int32_t, std::int32_t)> moveTo;
    std::function<void(char)> expectedKeyPress;       // player window key press, interactive part
};

// The demo folder prefix anchored at the current directory when relative;
// nothing else is added or changed.
std::string AbsolutePrefix(const std::string& prefix);
// Frame period in 10 ms units from the raw stream header values.
std::int32_t FrameDelayFor(std::uint32_t dwScale, std::uint32_t dwRate);
// How long the player really waits for a frame period: never negative, and
// never longer than kLongestFrameWaitMs.
std::int32_t FrameWaitMs(std::int32_t frameDelay);
constexpr std::int32_t kLongestFrameWaitMs = 10000;
// Left (or top) of a video of `videoSize` on a screen of `screenSize`.
std::int32_t CentredOffset(std::int32_t screenSize, std::int32_t videoSize);

class Player {
public:
    // Deepest nesting of playback loops that Space may start.
    static constexpr int kMaxLoopNesting = 4;

    Player(PlayerState& state, Desktop& desktop, PlayerView& view, VideoOpener& opener,
           PlayerSteps steps = {});

    void FormCreate(const std::string& firstArgument);
    void FormActivate();
    void FormPaint();
    void Timer1Timer();
    void RunDemo();
    // The player window's key press, once the set-up has bound it.
    void FormKeyPress(char key);
    void FormClose();

    bool keyPressBound() const { return keyPressBound_; }
    bool videoOpen() const { return stream_ != nullptr; }
    int loopDepth() const { return loopDepth_; }

private:
    void videoSetUp();
    void drawFetched(const QImage& frame);
    [[noreturn]] void throwBadFrame(std::int32_t index);
    const QImage* fetch(std::int32_t index);
    // One pass of the loop; false when the program is ending and every loop must unwind.
    bool pass();

    PlayerState& state_;
    Desktop& desktop_;
    PlayerView& view_;
    VideoOpener& opener_;
    PlayerSteps steps_;
    std::unique_ptr<VideoStream> stream_;
    bool keyPressBound_ = false;
    int loopDepth_ = 0;
    std::optional<std::int32_t> reportedBadFrame_;
};

} // namespace pladeno

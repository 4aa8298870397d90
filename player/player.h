// The player's logic: start-up, the video set-up of the first activation, the
// frame draw, the playback loop with its start prompt, the keys Escape and
// Space, and the ways out. It draws through PlayerScreen and reaches a
// frame's annotation and interactive steps through FrameSteps, so the whole
// loop runs in a test with a scripted desktop and virtual time.
#pragma once

#include "demo/framescript.h"
#include "platform/desktop.h"
#include "video/video.h"
#include "player/framesteps.h"
#include "player/playstate.h"

#include <QImage>
#include <QRegion>

#include <memory>
#include <optional>
#include <string>

namespace pladeno {

class PointerMover;

// What the logic asks of the player window.
class PlayerScreen {
public:
    virtual ~PlayerScreen() = default;
    virtual void coverScreen(Size screen) = 0;
    // Draws the frame unscaled with its top-left corner at `at`, at once.
    virtual void drawFrame(const QImage& frame, Point at) = 0;
    // The same, for a frame that differs from the one drawn before it only
    // inside `changed` (frame coordinates); a screen may then send just that.
    virtual void drawFrameChanges(const QImage& frame, Point at, const QRegion& changed)
    {
        (void)changed;
        drawFrame(frame, at);
    }
    // Frames are drawn scaled to `shown` from now on; an empty size draws
    // them unscaled, as they are until this is called.
    virtual void setShownSize(Size shown) = 0;
    // The start prompt comes 100 ms after the timer is started.
    virtual void startPromptTimer() = 0;
    virtual void stopPromptTimer() = 0;
    // A line of text in the middle of the screen, over whatever is drawn,
    // until the next frame is drawn.
    virtual void showNotice(const std::string& text) { (void)text; }
};

// The demo folder prefix anchored at the current directory when relative;
// nothing else is added or changed.
std::string absolutePrefix(const std::string& prefix);
// The demo folder prefix for the program's argument: anchored like
// absolutePrefix, and with a separator added when the argument names an
// existing folder and does not work as a prefix (no "1.avi" after it).
std::string demoPrefix(const std::string& argument);
// Frame period in 10 ms units from the raw stream header values.
std::int32_t frameDelayFor(std::uint32_t dwScale, std::uint32_t dwRate);
// How long the player really waits for a frame period: the period, or
// nothing for a period that is not positive.
std::int64_t frameWaitMs(std::int32_t frameDelay);
// The recording's own frame period in milliseconds, exact, from the raw
// stream header values; none when they give no positive period.
std::optional<double> recordedPeriodMs(std::uint32_t dwScale, std::uint32_t dwRate);
// The size a video is shown at on a screen when it must fit: scaled down
// with its aspect kept to the largest size the screen holds, or unscaled
// when it fits already. Also the scale, screen pixels per video pixel.
struct FittedVideo {
    Size shown;
    double scale = 1.0;
};
FittedVideo fitVideo(Size screen, Size video);
// Frame periods up to this long are waited without handling events (what the
// viewer does meanwhile is handled right after); longer ones (slide shows)
// keep the keys and the window working during the wait.
constexpr std::int64_t kLongestBlockingWaitMs = 1000;

class Player {
public:
    // Deepest nesting of playback loops that Space may start.
    static constexpr int kMaxLoopNesting = 4;

    // Covers the screen and chooses the demo folder: `firstArgument`, or the
    // program's folder when it is empty.
    Player(PlayState& state, Desktop& desktop, PlayerScreen& screen, FrameSteps& steps, VideoOpener& opener,
           PointerMover& pointer, const std::string& firstArgument);

    // Before the set-up: a video larger than the screen is shown scaled
    // down to fit it (fitVideo), and every position recorded or given for
    // it with it; windows keep their sizes.
    void setFit(bool fit) { fit_ = fit; }
    // Before the set-up: playback starts at `frame`, which the set-up
    // shows; the frames before it are played without being shown
    // (FrameSteps::carryAnnotation) when the loop starts. The caller makes
    // sure the video has that frame.
    void setStartFrame(std::int32_t frame) { frameIndex_ = startFrame_ = frame; }
    // Before the set-up: how the frames pass. With PlayPace::Recorded the
    // pointer is not calibrated, each frame lasts the recording's exact
    // period (recordedPeriodMs, or the glide's period for a header that gives
    // none), counted from frame to frame so that its fractions do not add up
    // to a drift, and the pointer is placed on the frame's recorded position
    // as the frame's period begins; a frame drawn more than a period late (a
    // message or a step waited for the viewer) starts the count anew. The
    // setup's first frame and the steps' own waits and glides are the same
    // in either pace.
    void setPace(PlayPace pace) { pace_ = pace; }

    // The set-up on the window's first activation: frame script, video,
    // the first frame, pointer calibration; then the start prompt's timer.
    // Later calls do nothing. After a failure, once its error box is closed,
    // the screen says how to leave.
    void setUp();
    // The start prompt: plays, or starts the launcher and ends.
    void promptToStart();
    // The playback loop from the current frame to the end: the header's
    // frame count, or the last frame the file holds when it holds fewer.
    void playFrames();

    // The player window's input. Typed keys count once the set-up has bound
    // them; after a failed set-up Escape leaves as closing the window does.
    void keyTyped(char key);
    void keyReleased(int keyCode);
    void mousePressed();
    void windowClosed();

    bool keysBound() const { return keysBound_; }
    bool videoOpen() const { return stream_ != nullptr; }
    int loopDepth() const { return loopDepth_; }
    // The frame the loop draws next; nested loops go on from where the
    // one they interrupted stopped.
    std::int32_t frameIndex() const { return frameIndex_; }
    const std::string& demoFolder() const { return demoFolder_; }
    Point videoOrigin() const { return videoOrigin_; }
    double videoScale() const { return videoScale_; }
    std::int32_t frameDelay() const { return frameDelay_; }
    const FrameScript* script() const { return script_ ? &*script_ : nullptr; }

private:
    void videoSetUp();
    void waitFramePeriod();
    // The frame's period at the recorded pace, with the pointer on the frame's position.
    void waitRecordedPeriod();
    void loadScript();
    void drawFetched(const QImage& frame);
    [[noreturn]] void throwBadFrame();
    const QImage* fetch(std::int32_t index);
    FrameContext context() const;
    // The loop's way out after the last frame.
    void endOfVideo();
    FrameContext contextAt(std::int32_t frame) const;
    // Plays the frames before the start frame without showing them, once.
    void carryToStartFrame();
    // Watch mode's part of a pass after the annotation: the message stays
    // for its reading time (Space closes it sooner), then the steps show
    // their answers; false when the program is ending.
    bool watchFrame();
    // One pass of the loop; false when the program is ending and every loop must unwind.
    bool pass();

    PlayState& state_;
    Desktop& desktop_;
    PlayerScreen& screen_;
    FrameSteps& steps_;
    VideoOpener& opener_;
    PointerMover& pointer_;
    std::string demoFolder_;
    std::optional<FrameScript> script_;
    std::unique_ptr<VideoStream> stream_;
    StreamInfoRecord streamInfo_{};
    std::int32_t frameDelay_ = 0;
    PlayPace pace_ = PlayPace::Glide;
    double recordedPeriodMs_ = 0.0;
    // When the frame being played ends at the recorded pace, on the desktop's clock.
    std::optional<double> frameDeadline_;
    Point videoOrigin_;
    double videoScale_ = 1.0;
    bool fit_ = false;
    std::int32_t frameIndex_ = 0;
    std::int32_t startFrame_ = 0;
    // Frames before the start frame taken on so far.
    std::int32_t carriedFrames_ = 0;
    bool setUpPending_ = true;
    bool setUpFailed_ = false;
    bool keysBound_ = false;
    int loopDepth_ = 0;
};

} // namespace pladeno

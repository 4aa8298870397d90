#include "player/player.h"

#include "platform/dispatch.h"
#include "platform/errors.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace pladeno {

namespace {

const char kStartPrompt[] = "Press Escape to quit or Spacbar to continue.";
const char kExitQuestion[] = "Do you want to exit Pladeno?";
const char kBadFrame[] = "Failed to decompress AVI frame";

// Windows' MulDiv: a * b / c with a 64-bit intermediate, rounded to the
// nearest whole number with halves away from zero; -1 when c is 0 or the
// result does not fit.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0)
        return -1;
    std::int64_t num = static_cast<std::int64_t>(a) * b;
    std::int64_t q = num / c;
    std::int64_t r = num % c;
    if (2 * std::llabs(r) >= std::llabs(c))
        q += ((num < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<std::int32_t>::max() || q < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<std::int32_t>(q);
}

class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

} // namespace

std::string AbsolutePrefix(const std::string& prefix)
{
    // The set-up makes the demo folder the current directory when a frame
    // script exists; a relative prefix would then point below itself and the
    // annotation files would silently go missing. Anchor it once, at start.
    if (prefix.empty() || prefix.front() == '/')
        return prefix;
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error)
        return prefix;
    std::string base = cwd.string();
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + prefix;
}

std::int32_t FrameDelayFor(std::uint32_t dwScale, std::uint32_t dwRate)
{
    const auto scale = static_cast<std::int32_t>(dwScale);
    const auto rate = static_cast<std::int32_t>(dwRate);
    if (rate > 0)
        return MulDiv(scale, 100, rate);
    return scale / 100;
}

std::int32_t FrameWaitMs(std::int32_t frameDelay)
{
    // A header whose scale has its top bit set gives a negative period; taken
    // as a number of milliseconds it would be a wait of weeks. No wait then,
    // and no single frame may freeze the player for more than a few seconds.
    if (frameDelay <= 0)
        return 0;
    const std::int64_t ms = static_cast<std::int64_t>(frameDelay) * 10;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, kLongestFrameWaitMs));
}

std::int32_t CentredOffset(std::int32_t screenSize, std::int32_t videoSize)
{
    if (screenSize > videoSize)
        return static_cast<std::int32_t>((static_cast<std::int64_t>(screenSize) - videoSize) / 2);
    return 0;  // the player window's own edge
}

Player::Player(PlayerState& state, Desktop& desktop, PlayerView& view, VideoOpener& opener,
               PlayerSteps steps)
    : state_(state), desktop_(desktop), view_(view), opener_(opener), steps_(std::move(steps))
{
}

void Player::FormCreate(const std::string& firstArgument)
{
    view_.coverScreen(desktop_.screenSize());
    state_.ClickPending = false;
    state_.WaitingForKey = false;
    state_.Interactive = false;
    state_.KeyMisses = 0;
    state_.ClickMisses = 0;
    state_.DemoFolder = firstArgument.empty() ? desktop_.programFolder() : AbsolutePrefix(firstArgument);
    state_.FirstActivation = true;
    state_.FrameIndex = 0;
}

void Player::FormActivate()
{
    if (!state_.FirstActivation)
        return;
    guarded(desktop_, [this] { videoSetUp(); });
}

void Player::videoSetUp()
{
    state_.FirstActivation = false;
    state_.VideoFile = state_.DemoFolder + "1.avi";
    if (steps_.loadScript) {
        steps_.loadScript();
    } else {
        state_.ScriptLoaded = false;
        state_.ScriptLines.reset();
    }

    desktop_.setAppCursor(AppCursor::AppStart);
    try {
        stream_ = opener_.open(state_.VideoFile);
    } catch (...) {
        desktop_.setAppCursor(AppCursor::Default);
        throw;
    }
    desktop_.setAppCursor(AppCursor::Default);

    if (!stream_->streamInfo(state_.StreamInfo))
        throw Error("Failed to get AVI stream info");
    state_.FrameDelay = FrameDelayFor(state_.StreamInfo.dwScale, state_.StreamInfo.dwRate);

    const bool started = stream_->openDecompressor();
    desktop_.pump(PumpMode::AllEvents);
    if (!started)
        throw Error("Failed to start AVI decompression");

    const QImage* first = fetch(state_.FrameIndex);
    if (!first)
        throwBadFrame(state_.FrameIndex);
    drawFetched(*first);

    desktop_.pump(PumpMode::AllEvents);
    desktop_.sleep(FrameWaitMs(state_.FrameDelay));
    desktop_.pump(PumpMode::AllEvents);

    if (state_.ScriptLoaded && steps_.changeDirAndCalibrate)
        steps_.changeDirAndCalibrate();

    state_.Playing = true;
    desktop_.setAppCursor(AppCursor::Default);
    keyPressBound_ = true;
    view_.enableTimer1(true);
}

const QImage* Player::fetch(std::int32_t index)
{
    if (!stream_ || !stream_->decompressorOpen())
        return nullptr;
    return stream_->frame(index);
}

void Player::throwBadFrame(std::int32_t index)
{
    reportedBadFrame_ = index;
    throw Error(kBadFrame);
}

void Player::drawFetched(const QImage& frame)
{
    const Size screen = desktop_.screenSize();
    const auto width = static_cast<std::int32_t>(state_.StreamInfo.rcFrame.right);
    const auto height = static_cast<std::int32_t>(state_.StreamInfo.rcFrame.bottom);
    state_.VideoLeft = CentredOffset(screen.width, width);
    state_.VideoTop = CentredOffset(screen.height, height);
    view_.drawFrame(frame, {state_.VideoLeft, state_.VideoTop});
}

void Player::FormPaint()
{
    if (state_.LastDrawnFrame >= static_cast<std::int32_t>(state_.StreamInfo.dwLength))
        return;
    // Without a decompressor (the set-up failed before it opened) there is
    // nothing to draw and nothing new to report.
    if (!stream_ || !stream_->decompressorOpen())
        return;
    const QImage* frame = fetch(state_.LastDrawnFrame);
    if (!frame) {
        // A frame that cannot be decoded is reported once, not on every repaint.
        if (reportedBadFrame_ == state_.LastDrawnFrame)
            return;
        throwBadFrame(state_.LastDrawnFrame);
    }
    drawFetched(*frame);
}

void Player::Timer1Timer()
{
    view_.enableTimer1(false);
    if (desktop_.ask(Question::StartPrompt, kStartPrompt) == Answer::Ok) {
        RunDemo();
        return;
    }
    desktop_.startLauncher();
    desktop_.requestTerminate();
}

void Player::RunDemo()
{
    DepthGuard depth(loopDepth_);
    while (state_.Playing && !desktop_.ending()) {
        if (!pass())
            return;
    }
}

bool Player::pass()
{
    if (state_.FrameIndex >= static_cast<std::int32_t>(state_.StreamInfo.dwLength)) {
        state_.Playing = false;
        desktop_.startLauncher();
        desktop_.requestTerminate();
        desktop_.pump(PumpMode::AllEvents);
        return true;
    }

    if (view_.arrowVisible())
        view_.hideArrow();

    const QImage* frame = fetch(state_.FrameIndex);
    state_.LastDrawnFrame = state_.FrameIndex;
    if (!frame)
        throwBadFrame(state_.FrameIndex);
    drawFetched(*frame);

    desktop_.sleep(FrameWaitMs(state_.FrameDelay));
    // Handle what the viewer did during the frame, so that Escape, Space and
    // closing the window work in a video without annotations or pointer moves.
    desktop_.pump(PumpMode::AllEvents);
    if (desktop_.ending())
        return false;

    if (steps_.openRtf)
        steps_.openRtf(state_.FrameIndex);
    if (desktop_.ending())
        return false;

    if (state_.Interactive && steps_.keyStep) {
        steps_.keyStep();
        if (desktop_.ending())
            return false;
    }

    bool firstPass = true;
    while (view_.infoVisible()) {
        // The first pass only takes what is queued, so a click made before the
        // message appeared is evaluated at once; later passes sleep on the
        // event queue until something happens.
        desktop_.pump(firstPass ? PumpMode::AllEvents : PumpMode::WaitForEvents);
        firstPass = false;
        if (desktop_.ending())
            return false;
        view_.bringInfoToFront();
        if (state_.Interactive && steps_.clickStep)
            steps_.clickStep();
    }

    view_.closeInfo();
    if (view_.arrowVisible())
        view_.closeArrow();
    view_.destroyPictureWindows();

    if (state_.ScriptLoaded && steps_.lookupPosition && steps_.lookupPosition(state_.FrameIndex)
        && steps_.moveTo) {
        steps_.moveTo(state_.RecordedX + state_.VideoLeft, state_.RecordedY + state_.VideoTop);
        if (desktop_.ending())
            return false;
    }

    ++state_.FrameIndex;
    return true;
}

void Player::FormKeyPress(char key)
{
    if (!keyPressBound_)
        return;
    silenced([&] {
        if (steps_.expectedKeyPress)
            steps_.expectedKeyPress(key);
        if (key == 27) {
            if (desktop_.ask(Question::ExitConfirm, kExitQuestion) == Answer::Yes) {
                state_.Playing = false;
                desktop_.startLauncher();
                desktop_.pump(PumpMode::AllEvents);
                desktop_.endNow();
            }
        } else if (key == 32) {
            state_.Playing = true;
            desktop_.setAppCursor(AppCursor::Default);
            view_.closeInfo();
            // A held Space key must not stack loops without end: beyond the
            // nesting limit, Space only lets the running loop go on.
            if (loopDepth_ >= kMaxLoopNesting)
                return;
            RunDemo();
            desktop_.setAppCursor(AppCursor::Default);
        }
    });
}

void Player::FormClose()
{
    if (stream_ && stream_->decompressorOpen()) {
        stream_->closeDecompressor();
        stream_.reset();
        state_.ScriptLines.reset();
    }
    desktop_.startLauncher();
    desktop_.requestTerminate();
}

} // namespace pladeno

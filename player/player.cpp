#include "player/player.h"

#include "demo/demofolder.h"
#include "demo/layout.h"
#include "platform/dispatch.h"
#include "base/errors.h"
#include "base/files.h"
#include "platform/keys.h"
#include "pointer/pointermover.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace pladeno {

namespace {

const char kStartPrompt[] = "Press Escape to quit or Spacbar to continue.";
const char kExitQuestion[] = "Do you want to exit Pladeno?";
const char kBadFrame[] = "Failed to decompress AVI frame";
const char kLeaveNotice[] = "Press Escape to close";

// Windows' mulDiv: a * b / c with a 64-bit intermediate, rounded to the
// nearest whole number with halves away from zero; -1 when c is 0 or the
// result does not fit.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c)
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

// How far the clock reading `now` is past `deadline`, across the clock's wrap.
double msPast(std::uint32_t now, double deadline)
{
    constexpr double kWrap = 4294967296.0;
    double past = std::fmod(static_cast<double>(now) - deadline, kWrap);
    if (past >= kWrap / 2)
        past -= kWrap;
    else if (past < -kWrap / 2)
        past += kWrap;
    return past;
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

std::string absolutePrefix(const std::string& prefix)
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

std::string demoPrefix(const std::string& argument)
{
    return withFolderSeparator(absolutePrefix(argument));
}

std::int32_t frameDelayFor(std::uint32_t dwScale, std::uint32_t dwRate)
{
    const auto scale = static_cast<std::int32_t>(dwScale);
    const auto rate = static_cast<std::int32_t>(dwRate);
    if (rate > 0)
        return mulDiv(scale, 100, rate);
    return scale / 100;
}

std::optional<double> recordedPeriodMs(std::uint32_t dwScale, std::uint32_t dwRate)
{
    // Read as signed, as frameDelayFor reads them: a scale with its top bit
    // set is a broken header, not a period of weeks.
    const auto scale = static_cast<std::int32_t>(dwScale);
    const auto rate = static_cast<std::int32_t>(dwRate);
    if (scale <= 0 || rate <= 0)
        return std::nullopt;
    return 1000.0 * scale / rate;
}

FittedVideo fitVideo(Size screen, Size video)
{
    if (video.width <= screen.width && video.height <= screen.height)
        return {video, 1.0};
    if (video.width <= 0 || video.height <= 0 || screen.width <= 0 || screen.height <= 0)
        return {video, 1.0};
    const double scale = std::min(static_cast<double>(screen.width) / video.width,
                                  static_cast<double>(screen.height) / video.height);
    // Rounded down, so that the side that fits exactly is never a pixel too long.
    const auto side = [scale](std::int32_t length) {
        return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::floor(length * scale + 1e-9)));
    };
    return {{side(video.width), side(video.height)}, scale};
}

std::int64_t frameWaitMs(std::int32_t frameDelay)
{
    // A header whose scale has its top bit set gives a negative period; taken
    // as a number of milliseconds it would be a wait of weeks. No wait then.
    if (frameDelay <= 0)
        return 0;
    return static_cast<std::int64_t>(frameDelay) * 10;
}

Player::Player(PlayState& state, Desktop& desktop, PlayerScreen& screen, FrameSteps& steps, VideoOpener& opener,
               PointerMover& pointer, const std::string& firstArgument)
    : state_(state), desktop_(desktop), screen_(screen), steps_(steps), opener_(opener), pointer_(pointer)
{
    screen_.coverScreen(desktop_.screenSize());
    state_.interactive = false;
    demoFolder_ = firstArgument.empty() ? desktop_.programFolder() : demoPrefix(firstArgument);
}

void Player::setUp()
{
    if (!setUpPending_)
        return;
    guarded(desktop_, [this] {
        try {
            videoSetUp();
        } catch (...) {
            setUpFailed_ = true;
            throw;
        }
    });
    // Nothing else will happen on the black window: say how to leave it.
    if (setUpFailed_ && !desktop_.ending())
        screen_.showNotice(kLeaveNotice);
}

void Player::loadScript()
{
    const DemoFolder::InsideFile file = DemoFolder(demoFolder_).resolveInside(kScriptFileName);
    script_.reset();
    // A folder or a loop of links under the name is an error, not a folder
    // without a frame script.
    if (!nameInUse(file.path))
        return;
    if (!file)
        throw Error(file.refusal);
    script_ = FrameScript::fromBytes(readFileBytes(file.path, kMaxFrameScriptBytes));
}

void Player::videoSetUp()
{
    setUpPending_ = false;
    loadScript();

    desktop_.setAppCursor(AppCursor::AppStart);
    try {
        const DemoFolder::InsideFile video = DemoFolder(demoFolder_).resolveInside(kVideoFileName);
        if (!video)
            throw Error(video.refusal);
        stream_ = opener_.open(video.path);
    } catch (...) {
        desktop_.setAppCursor(AppCursor::Default);
        throw;
    }
    desktop_.setAppCursor(AppCursor::Default);

    if (!stream_->streamInfo(streamInfo_))
        throw Error("Failed to get AVI stream info");
    frameDelay_ = frameDelayFor(streamInfo_.dwScale, streamInfo_.dwRate);
    recordedPeriodMs_ = recordedPeriodMs(streamInfo_.dwScale, streamInfo_.dwRate)
                            .value_or(static_cast<double>(frameWaitMs(frameDelay_)));

    const bool started = stream_->openDecompressor();
    desktop_.pump(PumpMode::AllEvents);
    if (!started)
        throw Error("Failed to start AVI decompression");

    const QImage* first = fetch(frameIndex_);
    if (!first)
        throwBadFrame();
    drawFetched(*first);

    desktop_.pump(PumpMode::AllEvents);
    waitFramePeriod();
    desktop_.pump(PumpMode::AllEvents);

    if (script_) {
        // The demo folder becomes the current one, as the recording's own
        // relative paths expect.
        changeCurrentFolder(demoFolder_);
        // The recorded pace never glides between frames, so it needs no
        // calibration, nor the pointer parked in a corner to glide from.
        if (pace_ == PlayPace::Glide)
            pointer_.calibrate();
    }

    state_.playing = true;
    desktop_.setAppCursor(AppCursor::Default);
    keysBound_ = true;
    screen_.startPromptTimer();
}

void Player::waitFramePeriod()
{
    std::int64_t ms = frameWaitMs(frameDelay_);
    if (ms <= kLongestBlockingWaitMs) {
        desktop_.sleep(static_cast<std::int32_t>(ms));
        return;
    }
    // A slide show's frame keeps its whole period, and Escape, Space and
    // closing the window work meanwhile rather than after it.
    while (ms > 0 && !desktop_.ending()) {
        const auto part = static_cast<std::int32_t>(std::min<std::int64_t>(ms, std::numeric_limits<std::int32_t>::max()));
        desktop_.waitHandlingEvents(part);
        ms -= part;
    }
}

void Player::waitRecordedPeriod()
{
    if (!frameDeadline_ || msPast(desktop_.milliseconds(), *frameDeadline_) > recordedPeriodMs_)
        frameDeadline_ = static_cast<double>(desktop_.milliseconds());
    *frameDeadline_ += recordedPeriodMs_;
    const double deadline = *frameDeadline_;

    if (script_) {
        if (const std::optional<Point> recorded = script_->positionAt(frameIndex_))
            pointer_.placeAt(context().onScreen(*recorded));
    }
    if (recordedPeriodMs_ <= static_cast<double>(kLongestBlockingWaitMs)) {
        desktop_.sleepUntil(deadline);
        return;
    }
    // A slide show's frame, as at the glide's pace: the keys and the window
    // work during it.
    while (!desktop_.ending()) {
        const double left = -msPast(desktop_.milliseconds(), deadline);
        if (left <= 0)
            break;
        desktop_.waitHandlingEvents(static_cast<std::int32_t>(
            std::min(std::ceil(left), static_cast<double>(std::numeric_limits<std::int32_t>::max()))));
    }
}

const QImage* Player::fetch(std::int32_t index)
{
    if (!stream_ || !stream_->decompressorOpen())
        return nullptr;
    return stream_->frame(index);
}

void Player::throwBadFrame()
{
    throw Error(kBadFrame);
}

void Player::drawFetched(const QImage& frame)
{
    const Size screen = desktop_.screenSize();
    const auto width = static_cast<std::int32_t>(streamInfo_.rcFrame.right);
    const auto height = static_cast<std::int32_t>(streamInfo_.rcFrame.bottom);
    if (fit_) {
        const FittedVideo fitted = fitVideo(screen, Size{width, height});
        videoScale_ = fitted.scale;
        videoOrigin_ = centredVideoOrigin(screen, fitted.shown);
        screen_.setShownSize(fitted.scale == 1.0 ? Size{} : fitted.shown);
    } else {
        videoOrigin_ = centredVideoOrigin(screen, Size{width, height});
    }
    if (const std::optional<QRegion> changed = stream_->changedByLastFetch())
        screen_.drawFrameChanges(frame, videoOrigin_, *changed);
    else
        screen_.drawFrame(frame, videoOrigin_);
}

void Player::promptToStart()
{
    screen_.stopPromptTimer();
    if (desktop_.ask(Question::StartPrompt, kStartPrompt) == Answer::Ok) {
        playFrames();
        return;
    }
    desktop_.startLauncher();
    desktop_.requestTerminate();
}

void Player::playFrames()
{
    DepthGuard depth(loopDepth_);
    carryToStartFrame();
    while (state_.playing && !desktop_.ending()) {
        if (!pass())
            return;
    }
}

FrameContext Player::context() const
{
    return contextAt(frameIndex_);
}

FrameContext Player::contextAt(std::int32_t frame) const
{
    return FrameContext{frame, videoOrigin_, script(), demoFolder_, videoScale_};
}

void Player::carryToStartFrame()
{
    while (carriedFrames_ < startFrame_ && !desktop_.ending()) {
        try {
            steps_.carryAnnotation(contextAt(carriedFrames_));
        } catch (...) {
            // Playback stops where it would have stopped playing them all:
            // that frame, shown, is the one Space goes on from.
            frameIndex_ = carriedFrames_;
            carriedFrames_ = startFrame_;
            throw;
        }
        ++carriedFrames_;
    }
}

void Player::endOfVideo()
{
    state_.playing = false;
    desktop_.startLauncher();
    desktop_.requestTerminate();
    desktop_.pump(PumpMode::AllEvents);
}

bool Player::watchFrame()
{
    if (steps_.messageShown()) {
        const double deadline = static_cast<double>(desktop_.milliseconds()) + static_cast<double>(steps_.messageReadingMs());
        // In short slices, so that a message closed by Space ends the wait.
        while (steps_.messageShown() && !desktop_.ending()) {
            const double left = deadline - static_cast<double>(desktop_.milliseconds());
            if (left <= 0)
                break;
            desktop_.waitHandlingEvents(static_cast<std::int32_t>(std::min(left, 100.0)));
        }
        if (desktop_.ending())
            return false;
    }
    if (state_.interactive) {
        steps_.waitForKey(context());
        if (desktop_.ending())
            return false;
        steps_.checkClick(context());
        if (desktop_.ending())
            return false;
    }
    if (steps_.messageShown())
        steps_.closeMessage();
    return true;
}

bool Player::pass()
{
    if (frameIndex_ >= static_cast<std::int32_t>(streamInfo_.dwLength)) {
        endOfVideo();
        return true;
    }

    steps_.hideArrow();

    const QImage* frame = fetch(frameIndex_);
    if (!frame) {
        // A header may count more frames than the file holds: past the last
        // one the video has ended, as it would had the header said so.
        if (const std::optional<std::int32_t> held = stream_ ? stream_->framesHeld() : std::nullopt;
            held && frameIndex_ >= *held) {
            endOfVideo();
            return true;
        }
        throwBadFrame();
    }
    drawFetched(*frame);

    if (pace_ == PlayPace::Recorded)
        waitRecordedPeriod();
    else
        waitFramePeriod();
    // Handle what the viewer did during the frame, so that Escape, Space and
    // closing the window work in a video without annotations or pointer moves.
    desktop_.pump(PumpMode::AllEvents);
    if (desktop_.ending())
        return false;

    steps_.showAnnotation(context());
    if (desktop_.ending())
        return false;

    if (state_.mode == PlayMode::Watch) {
        if (!watchFrame())
            return false;
    } else if (state_.interactive) {
        steps_.waitForKey(context());
        if (desktop_.ending())
            return false;
    }

    bool firstPass = true;
    while (steps_.messageShown()) {
        // The first pass only takes what is queued, so a click made before the
        // message appeared is evaluated at once; later passes sleep on the
        // event queue until something happens.
        desktop_.pump(firstPass ? PumpMode::AllEvents : PumpMode::WaitForEvents);
        firstPass = false;
        if (desktop_.ending())
            return false;
        steps_.raiseMessage();
        if (state_.interactive)
            steps_.checkClick(context());
    }

    steps_.clearAnnotation();

    if (script_ && pace_ == PlayPace::Glide) {
        if (const std::optional<Point> recorded = script_->positionAt(frameIndex_)) {
            pointer_.moveTo(context().onScreen(*recorded));
            if (desktop_.ending())
                return false;
        }
    }

    ++frameIndex_;
    return true;
}

void Player::keyTyped(char key)
{
    if (!keysBound_) {
        // After a failed set-up the black window would otherwise ignore every
        // key, and without a window manager nothing could close it.
        if (setUpFailed_ && key == kKeyEscape)
            windowClosed();
        return;
    }
    silenced([&] {
        const bool expected = steps_.playerKeyTyped(key);
        if (key == kKeyEscape) {
            if (desktop_.ask(Question::ExitConfirm, kExitQuestion) == Answer::Yes) {
                state_.playing = false;
                desktop_.startLauncher();
                desktop_.pump(PumpMode::AllEvents);
                desktop_.endNow();
            }
        } else if (key == kKeySpace && !expected) {
            // Space that was the awaited key ends its step and nothing else:
            // replaying the frame would wait for it once more.
            state_.playing = true;
            desktop_.setAppCursor(AppCursor::Default);
            steps_.closeMessage();
            // A held Space key must not stack loops without end: beyond the
            // nesting limit, Space only lets the running loop go on.
            if (loopDepth_ >= kMaxLoopNesting)
                return;
            playFrames();
            desktop_.setAppCursor(AppCursor::Default);
        }
    });
}

void Player::keyReleased(int keyCode)
{
    guarded(desktop_, [&] { steps_.playerKeyReleased(keyCode); });
}

void Player::mousePressed()
{
    guarded(desktop_, [&] { steps_.playerMousePressed(); });
}

void Player::windowClosed()
{
    if (stream_ && stream_->decompressorOpen()) {
        stream_->closeDecompressor();
        stream_.reset();
        script_.reset();
    }
    desktop_.startLauncher();
    desktop_.requestTerminate();
}

} // namespace pladeno

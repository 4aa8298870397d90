#include "interaction/interactivesteps.h"

#include "base/errors.h"
#include "demo/framescript.h"
#include "platform/keys.h"

#include <limits>
#include <utility>

namespace pladeno {

std::string keyName(std::int32_t code, KeyNames names)
{
    if (names == KeyNames::Full) {
        if (code == kKeyBackspace)
            return "Backspace";
        if (code == kKeyTab)
            return "Tab";
    }
    if (code == kKeyReturn)
        return "Enter";
    // With EnterOnly, Backspace and Tab also end here and give the control character itself; 321
    // is cut to 65 and gives "A".
    return std::string(1, keyCharacter(code));
}

std::string keyHintText(const std::string& name)
{
    return "Press \"" + name + "\".";
}

char keyCharacter(std::int32_t code)
{
    return static_cast<char>(static_cast<std::uint32_t>(code) & 0xFFu);
}

char upCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool inHitBox(Point spot, Point p)
{
    const std::int64_t cx = spot.x;
    const std::int64_t cy = spot.y;
    return cx - kHitBoxHalfWidth < p.x && p.x < cx + kHitBoxHalfWidth && cy - kHitBoxHalfHeight < p.y
        && p.y < cy + kHitBoxHalfHeight;
}

Point hitBoxCorner(Point spot)
{
    // This corner lies on the border, so inHitBox does not count it as inside.
    return {spot.x - kHitBoxHalfWidth, spot.y - kHitBoxHalfHeight};
}

namespace {

// Marks the input handled inside it as made while a hint was up; a hint
// inside a hint (which input can no longer bring) keeps the outer mark.
class HintScope {
public:
    explicit HintScope(bool& shown) : shown_(shown), before_(shown) { shown_ = true; }
    ~HintScope() { shown_ = before_; }
    HintScope(const HintScope&) = delete;
    HintScope& operator=(const HintScope&) = delete;

private:
    bool& shown_;
    bool before_;
};

} // namespace

InteractiveSteps::InteractiveSteps(PlayState& state, Desktop& desktop, InteractionView& view)
    : state_(state), desktop_(desktop), view_(view)
{
}

void InteractiveSteps::lookUpKey(const FrameContext& frame)
{
    const std::optional<std::int32_t> key = frame.script ? frame.script->keyAt(frame.frame) : std::nullopt;
    expectedKey_ = key.value_or(0);
    if (!key)
        waitingForKey_ = false;
}

void InteractiveSteps::beginStep(std::int32_t frame, StepKind kind)
{
    if (!testing() || (stepOpen_ && step_.frame == frame && step_.kind == kind))
        return;
    endLesson();
    stepOpen_ = true;
    step_ = StepRecord{frame, kind, StepOutcome::First, 1, 0};
    stepStartMs_ = desktop_.milliseconds();
}

void InteractiveSteps::endLesson()
{
    if (!stepOpen_)
        return;
    // Left with Space or by the end of the video: not answered, so failed.
    stepOpen_ = false;
    step_.outcome = StepOutcome::Failed;
    step_.ms = desktop_.milliseconds() - stepStartMs_;
    results_.push_back(step_);
}

void InteractiveSteps::stepPassed()
{
    if (!testing() || !stepOpen_)
        return;
    stepOpen_ = false;
    step_.outcome = step_.tries > 1 ? StepOutcome::Later : StepOutcome::First;
    step_.ms = desktop_.milliseconds() - stepStartMs_;
    results_.push_back(step_);
}

bool InteractiveSteps::stepMissed()
{
    if (!stepOpen_)
        return false;
    if (step_.tries < state_.tries) {
        ++step_.tries;
        return false;
    }
    stepOpen_ = false;
    step_.outcome = StepOutcome::Failed;
    step_.ms = desktop_.milliseconds() - stepStartMs_;
    results_.push_back(step_);
    return true;
}

void InteractiveSteps::showKeyAnswer()
{
    if (expectedKey_ > 0)
        showKeyHint(keyName(expectedKey_, KeyNames::Full));
    keyMisses_ = 0;
    waitingForKey_ = false;
}

void InteractiveSteps::showClickAnswer(Point spot)
{
    if (glide_)
        glide_(spot);
    else
        desktop_.setCursorPos(spot);
    {
        const HintScope scope(hintShown_);
        view_.drawClickText(kClickText, hitBoxCorner(spot));
        desktop_.pump(PumpMode::AllEvents);
        desktop_.sleep(kClickFlashMs);
        view_.repaintFrame();
    }
    view_.hideInfo();
    pendingClick_.reset();
    clickDuringHint_ = false;
    state_.interactive = false;
    clickMisses_ = 0;
}

bool InteractiveSteps::keptAhead(char key)
{
    if (!aheadFrame_ || waitingForKey_ || hintShown_ || view_.infoVisible() || key == kKeyEscape)
        return false;
    // A viewer types a few words ahead, not pages.
    if (typedAhead_.size() < 256)
        typedAhead_ += key;
    return true;
}

void InteractiveSteps::keepTypingAhead()
{
    if (!waitingForKey_)
        return;
    inRun_ = false;
    typedAhead_.clear();
    aheadFrame_.reset();
    if (nextFrameKeyed_)
        aheadFrame_ = keyFrame_ + 1;
}

void InteractiveSteps::waitForKey(const FrameContext& frame)
{
    if (!state_.interactive)
        return;
    lookUpKey(frame);
    if (aheadFrame_ && (aheadFrame_ != frame.frame || expectedKey_ <= 0)) {
        typedAhead_.clear();
        aheadFrame_.reset();
    }
    if (expectedKey_ <= 0)
        return;
    if (state_.mode == PlayMode::Watch) {
        showKeyAnswer();
        return;
    }
    beginStep(frame.frame, StepKind::Key);
    waitingForKey_ = true;
    keyFrame_ = frame.frame;
    nextFrameKeyed_ = false;
    if (frame.frame < std::numeric_limits<std::int32_t>::max() && frame.script->line(frame.frame + 1)) {
        // The next frame's own wait reports a key field that does not convert.
        try {
            nextFrameKeyed_ = frame.script->keyAt(frame.frame + 1).value_or(0) > 0;
        } catch (const Error&) {
        }
    }
    inRun_ = aheadFrame_ == frame.frame;
    if (inRun_) {
        const std::string ahead = std::exchange(typedAhead_, {});
        aheadFrame_.reset();
        for (std::size_t i = 0; i < ahead.size() && waitingForKey_; ++i) {
            messageKeyTyped(ahead[i]);
            // Those after the key that ends this step are for the next frame.
            if (!waitingForKey_ && aheadFrame_)
                typedAhead_ = ahead.substr(i + 1);
        }
    }
    // Sleeps on the event queue rather than spinning; the ways out end the
    // program through `ending`, so the wait gives up then too.
    while (waitingForKey_ && !desktop_.ending())
        desktop_.pump(PumpMode::WaitForEvents);
}

void InteractiveSteps::checkClick(const FrameContext& frame)
{
    if (!state_.interactive || !frame.script || !frame.script->line(frame.frame))
        return;
    lookUpKey(frame);
    const std::optional<Point> recorded = frame.script->positionAt(frame.frame);
    if (!recorded)
        return;
    if (!pendingClick_ && state_.mode == PlayMode::Practice)
        return;
    // Recorded fields have four characters and the video lies on the
    // screen, so the sum stays far from the 32-bit ends.
    const Point spot = frame.onScreen(*recorded);
    if (state_.mode == PlayMode::Watch) {
        showClickAnswer(spot);
        return;
    }
    beginStep(frame.frame, StepKind::Click);
    if (!pendingClick_)
        return;
    if (testing() && !inHitBox(spot, *pendingClick_)) {
        const bool duringHint = clickDuringHint_;
        pendingClick_.reset();
        clickDuringHint_ = false;
        if (!duringHint && stepMissed())
            showClickAnswer(spot);
        return;
    }
    if (inHitBox(spot, *pendingClick_)) {
        stepPassed();
        view_.hideInfo();
        pendingClick_.reset();
        clickDuringHint_ = false;
        state_.interactive = false;
        clickMisses_ = 0;
    } else if (clickDuringHint_) {
        pendingClick_.reset();
        clickDuringHint_ = false;
    } else if (clickMisses_ <= 2) {
        desktop_.beep();
        ++clickMisses_;
        pendingClick_.reset();
    } else {
        // The count stays, so every further miss flashes again. The flash
        // handles events: a click made meanwhile stays pending, to be judged
        // at the next pass, where only a hit counts.
        const std::uint64_t clicksBefore = clicks_;
        flashClickHint(spot);
        if (clicks_ == clicksBefore)
            pendingClick_.reset();
        desktop_.beep();
    }
}

void InteractiveSteps::showKeyHint(const std::string& name)
{
    const HintScope scope(hintShown_);
    view_.showKeyHint(keyHintText(name));
    desktop_.pump(PumpMode::AllEvents);
    desktop_.sleep(kKeyHintMs);
    view_.closeKeyHint();
    // What the viewer did during the wait is handled while the hint still
    // counts as up: a key typed meanwhile must not bring it back.
    desktop_.pump(PumpMode::AllEvents);
}

void InteractiveSteps::flashClickHint(Point spot)
{
    // The last write handles what queued up during the flash.
    const HintScope scope(hintShown_);
    const Point at = hitBoxCorner(spot);
    for (int shown = 1; shown <= 3; ++shown) {
        view_.drawClickText(kClickText, at);
        desktop_.pump(PumpMode::AllEvents);
        if (shown == 3)
            break;
        desktop_.sleep(kClickFlashMs);
        view_.repaintFrame();
        desktop_.sleep(kClickFlashMs);
    }
}

bool InteractiveSteps::matchesExpected(char key) const
{
    return upCase(key) == upCase(keyCharacter(expectedKey_));
}

void InteractiveSteps::keyHit()
{
    keepTypingAhead();
    stepPassed();
    waitingForKey_ = false;
    keyMisses_ = 0;
}

void InteractiveSteps::endKeyStep()
{
    keepTypingAhead();
    stepPassed();
    keyMisses_ = 0;
    waitingForKey_ = false;
    expectedKey_ = 0;
    view_.closeInfo();
}

void InteractiveSteps::keyMissed()
{
    if (testing()) {
        if (stepMissed())
            showKeyAnswer();
        return;
    }
    ++keyMisses_;
    if (keyMisses_ > 2)
        showKeyHint(keyName(expectedKey_, KeyNames::Full));
}

bool InteractiveSteps::playerKeyTyped(char key)
{
    if (!state_.interactive)
        return false;
    if (keptAhead(key))
        return true;
    if (inRun_ && waitingForKey_) {
        messageKeyTyped(key);
        return true;
    }
    const bool waited = waitingForKey_;
    if (matchesExpected(key)) {
        keyHit();
        return waited;
    }
    if (waitingForKey_ && !hintShown_)
        keyMissed();
    return false;
}

void InteractiveSteps::messageKeyTyped(char key)
{
    if (!state_.interactive)
        return;
    // The window manager may give the keyboard away from a hidden message
    // only a moment later.
    if (keptAhead(key))
        return;
    if (matchesExpected(key)) {
        endKeyStep();
    } else if (testing()) {
        if (!hintShown_ && waitingForKey_ && stepMissed()) {
            showKeyAnswer();
            endKeyStep();
        }
    } else if (!hintShown_) {
        ++keyMisses_;
        if (keyMisses_ > 2 && expectedKey_ > 0)
            showKeyHint(keyName(expectedKey_, KeyNames::EnterOnly));
    }
}

void InteractiveSteps::keyReleased(int keyCode)
{
    if (!state_.interactive)
        return;
    if (keyCode == kKeyTab && keptAhead('\t'))
        return;
    // Tab types no character: its release is its press. Like any expected
    // key it ends the whole step, the message included.
    if (keyCode == kKeyTab && expectedKey_ == kKeyTab)
        endKeyStep();
    else if (waitingForKey_ && !hintShown_ && !testing())
        keyMissed();
}

void InteractiveSteps::playerMousePressed()
{
    if (hintShown_) {
        // Judged at the next pass, as a hit only.
        ++clicks_;
        clickDuringHint_ = true;
        pendingClick_ = desktop_.cursorPos();
        return;
    }
    clickDuringHint_ = false;
    if (!state_.interactive && !testing())
        desktop_.beep();
    if (view_.infoVisible())
        view_.showInfoAgain();
    ++clickMisses_;
    ++clicks_;
    pendingClick_ = desktop_.cursorPos();
}

} // namespace pladeno

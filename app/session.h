// One playing session: the windows of a demonstration and what a frame adds
// to the video, wired together. It is what the playback loop reaches for a
// frame's annotation and its interactive steps.
#pragma once

#include "annotations/annotationloader.h"
#include "interaction/interactivesteps.h"
#include "interaction/windowview.h"
#include "player/framesteps.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {

class VideoOpener;

// The number of frames the loop plays of the demo's video (the stream's
// length), without decoding any; none when the video cannot be opened, which
// the player then reports itself.
std::optional<std::int64_t> videoFrameCount(VideoOpener& opener, const std::string& demoPrefix);

class ArrowWindow;
class HintWindow;
class InfoWindow;
class PlayerWindow;

class Session : public FrameSteps {
public:
    // The windows live as long as the session; the information, arrow and
    // hint windows have the player window as their parent.
    Session(PlayState& state, Desktop& desktop, PlayerWindow& playerWindow, InfoWindow& info, ArrowWindow& arrow,
            HintWindow& hint);

    void showAnnotation(const FrameContext& frame) override;
    void carryAnnotation(const FrameContext& frame) override;
    void waitForKey(const FrameContext& frame) override;
    void checkClick(const FrameContext& frame) override;
    bool messageShown() override;
    std::int64_t messageReadingMs() override;
    void raiseMessage() override;
    void closeMessage() override;
    void hideArrow() override;
    void clearAnnotation() override;
    bool playerKeyTyped(char key) override;
    void playerKeyReleased(int keyCode) override;
    void playerMousePressed() override;

    // The key and click state of the interactive steps.
    const InteractiveSteps& interactiveSteps() const { return steps_; }
    // The test's results, with a step gone past unanswered failed.
    const std::vector<StepRecord>& lessonResults()
    {
        steps_.endLesson();
        return steps_.results();
    }
    // How the pointer glides when a step shows its answer.
    void setPointerGlide(std::function<void(Point)> glide) { steps_.setPointerGlide(std::move(glide)); }

private:
    PlayState& state_;
    InfoWindow& info_;
    ArrowWindow& arrow_;
    AnnotationLoader loader_;
    WindowInteractionView view_;
    InteractiveSteps steps_;
};

} // namespace pladeno

/*
 * Joins a frame number box, a frame strip and stepping keys into one control. A choice made in any
 * of them goes out as frameChosen, and showFrames brings the shown frame back in. The keys step
 * from the frame last given to showFrames, so the receiver has to call it after a choice for the
 * next step to move on.
 */
#include "edit/timeline.h"

#include "edit/demoproject.h"
#include "edit/framestrip.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace pladeno::edit {

Timeline::Timeline(std::string programFolder, QWidget* parent)
    : QWidget(parent), number_(new QSpinBox), strip_(new FrameStrip(std::move(programFolder)))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Frame")));
    layout->addWidget(number_);
    layout->addWidget(strip_, 1);
    const auto zoomButton = [&](const QString& text, const QString& tip, void (FrameStrip::*zoom)()) {
        auto* button = new QToolButton;
        button->setText(text);
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, strip_, zoom);
        layout->addWidget(button);
    };
    zoomButton(QStringLiteral("-"), QStringLiteral("Zoom out (Ctrl+wheel)"), &FrameStrip::zoomOut);
    zoomButton(QStringLiteral("+"), QStringLiteral("Zoom in (Ctrl+wheel)"), &FrameStrip::zoomIn);
    setFocusProxy(strip_);
    connect(strip_, &FrameStrip::frameChosen, this, &Timeline::frameChosen);
    connect(number_, &QSpinBox::valueChanged, this, [this](int value) { emit frameChosen(value); });
}

void Timeline::showFrames(DemoProject& project, std::int32_t frame)
{
    frames_ = project.frameCount();
    frame_ = frame;
    // Only the address is kept, so the project's set has to outlive its use by the stepping keys.
    marks_ = &project.annotatedFrames();
    // Without the blocker, setRange and setValue could send the shown frame out again as a choice.
    const QSignalBlocker numberBlocker(number_);
    // The range comes first, or a frame past the old end would be cut to it.
    number_->setRange(0, std::max(0, frames_ - 1));
    number_->setValue(frame);
    strip_->showFrames(project, frame);
}

void Timeline::addSteppingKeys(QWidget& window)
{
    const auto step = [&](Qt::Key key, auto to) {
        auto* action = new QAction(&window);
        action->setShortcut(key);
        // The callable is captured by copy, because the action outlives this call.
        connect(action, &QAction::triggered, this, [this, to] {
            // With no frames the upper bound would be -1, below the lower one, which std::clamp
            // does not allow.
            if (frames_ <= 0)
                return;
            if (const std::optional<std::int32_t> frame = to())
                emit frameChosen(*frame);
        });
        window.addAction(action);
    };
    const auto marked = [this](bool after) -> std::optional<std::int32_t> {
        if (!marks_)
            return std::nullopt;
        // With marks at 3, 10 and 25 and frame 10 shown, going on gives 25 and going back gives 3;
        // past either end there is no frame and so no signal.
        if (after) {
            const auto it = marks_->upper_bound(frame_);
            return it == marks_->end() ? std::nullopt : std::optional(*it);
        }
        const auto it = marks_->lower_bound(frame_);
        return it == marks_->begin() ? std::nullopt : std::optional(*std::prev(it));
    };
    step(Qt::Key_Left, [this] { return std::optional(std::clamp(frame_ - 1, 0, frames_ - 1)); });
    step(Qt::Key_Right, [this] { return std::optional(std::clamp(frame_ + 1, 0, frames_ - 1)); });
    step(Qt::Key_PageUp, [marked] { return marked(false); });
    step(Qt::Key_PageDown, [marked] { return marked(true); });
}

} // namespace pladeno::edit

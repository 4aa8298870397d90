#include "edit/timeline.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <optional>


namespace pladeno::edit {

namespace {

// The marked frames drawn along the slider's groove.
class MarkedSlider : public QSlider {
public:
    MarkedSlider() : QSlider(Qt::Horizontal) {}
    void setMarks(const std::set<std::int32_t>* marks)
    {
        marks_ = marks;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QSlider::paintEvent(event);
        if (!marks_)
            return;
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const int handle = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
        QPainter painter(this);
        painter.setPen(QPen(QColor(230, 120, 0), 2));
        for (const std::int32_t frame : *marks_) {
            const int x = groove.left() + handle / 2
                          + QStyle::sliderPositionFromValue(minimum(), maximum(), frame, groove.width() - handle);
            painter.drawLine(x, 0, x, height() / 3);
        }
    }

private:
    const std::set<std::int32_t>* marks_ = nullptr;
};

} // namespace

Timeline::Timeline(QWidget* parent) : QWidget(parent), number_(new QSpinBox), slider_(new MarkedSlider)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Frame")));
    layout->addWidget(number_);
    layout->addWidget(slider_, 1);
    setFocusProxy(slider_);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) { emit frameChosen(value); });
    connect(number_, &QSpinBox::valueChanged, this, [this](int value) { emit frameChosen(value); });
}

void Timeline::showFrames(std::int32_t frames, std::int32_t frame, const std::set<std::int32_t>* marks)
{
    frames_ = frames;
    frame_ = frame;
    marks_ = marks;
    const QSignalBlocker sliderBlocker(slider_);
    const QSignalBlocker numberBlocker(number_);
    const int last = std::max(0, frames - 1);
    slider_->setRange(0, last);
    number_->setRange(0, last);
    slider_->setValue(frame);
    number_->setValue(frame);
    static_cast<MarkedSlider*>(slider_)->setMarks(marks);
}

void Timeline::addSteppingKeys(QWidget& window)
{
    const auto step = [&](Qt::Key key, auto to) {
        auto* action = new QAction(&window);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, to] {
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

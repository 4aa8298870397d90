#include "edit/timeline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>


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
    const QSignalBlocker sliderBlocker(slider_);
    const QSignalBlocker numberBlocker(number_);
    const int last = std::max(0, frames - 1);
    slider_->setRange(0, last);
    number_->setRange(0, last);
    slider_->setValue(frame);
    number_->setValue(frame);
    static_cast<MarkedSlider*>(slider_)->setMarks(marks);
}

} // namespace pladeno::edit

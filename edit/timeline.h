// The frames of the open folder along the editor's bottom: the frame number
// to type and a slider with the annotated frames marked on its groove.
#pragma once

#include <QWidget>

#include <cstdint>
#include <set>

class QSlider;
class QSpinBox;

namespace pladeno::edit {

class Timeline : public QWidget {
    Q_OBJECT
public:
    explicit Timeline(QWidget* parent = nullptr);

    // `frames` frames, `frame` shown, `marks` annotated (kept until the next
    // call, or none). Says nothing back through frameChosen.
    void showFrames(std::int32_t frames, std::int32_t frame, const std::set<std::int32_t>* marks);

    // Left and Right step a frame, Page Up and Page Down go to the annotated
    // frame before and after, as shortcuts of `window`: through frameChosen.
    void addSteppingKeys(QWidget& window);

signals:
    // The author has moved the slider or typed a frame.
    void frameChosen(std::int32_t frame);

private:
    QSpinBox* number_;
    QSlider* slider_;
    std::int32_t frames_ = 0;
    std::int32_t frame_ = 0;
    const std::set<std::int32_t>* marks_ = nullptr;
};

} // namespace pladeno::edit

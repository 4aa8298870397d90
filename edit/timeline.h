// The frames of the open folder along the editor's bottom: the frame number
// to type, the strip of frames to scrub with what the viewer meets marked
// on it, and its zoom.
#pragma once

#include <QWidget>

#include <cstdint>
#include <set>
#include <string>

class QSpinBox;

namespace pladeno::edit {

class DemoProject;
class FrameStrip;

class Timeline : public QWidget {
    Q_OBJECT
public:
    // Pictures a playthrough shows are looked for in `programFolder` (with
    // its trailing separator), then in the demo folder.
    explicit Timeline(std::string programFolder, QWidget* parent = nullptr);

    // The project's frames with `frame` shown; the project is read until
    // the next call. Says nothing back through frameChosen.
    void showFrames(DemoProject& project, std::int32_t frame);

    // Left and Right step a frame, Page Up and Page Down go to the annotated
    // frame before and after, as shortcuts of `window`: through frameChosen.
    void addSteppingKeys(QWidget& window);

signals:
    // The author has clicked or dragged on the strip, or typed a frame.
    void frameChosen(std::int32_t frame);

private:
    QSpinBox* number_;
    FrameStrip* strip_;
    std::int32_t frames_ = 0;
    std::int32_t frame_ = 0;
    const std::set<std::int32_t>* marks_ = nullptr;
};

} // namespace pladeno::edit

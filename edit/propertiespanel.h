// The shown frame's step as numbers: the information window's place and
// size, the arrow by what it looks like, the key a key step waits for (by
// name, recorded from the next keystroke), the spot a click step waits on,
// and whether interactive mode ends after this frame. Every change goes
// through the annotation and step editors as an undo step.
#pragma once

#include "edit/stepeditor.h"

#include <QLineEdit>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace pladeno::edit {

// A field that takes the next key pressed in it as the player's key code.
class KeyField : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyField(QWidget* parent = nullptr);
    void showKey(int code);

signals:
    void keyRecorded(int code);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The arrows by what they look like: "Up, red", in the order the format
// bar lists them; the name's code in the item's data.
QString arrowDescription(const std::string& name);

class PropertiesPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesPanel(QWidget* parent = nullptr);

    // The editors of the open folder, or none (everything disabled).
    void attach(DemoProject* project, AnnotationEditor* annotations, StepEditor* steps, QSize screen);
    void showFrame(std::int32_t frame);

    // What the arrow keys move in the frame view, chosen by clicking it.
    std::optional<NudgeTarget> target() const { return target_; }
    void setTarget(std::optional<NudgeTarget> target);

private:
    void placeWindow();

    DemoProject* project_ = nullptr;
    AnnotationEditor* annotations_ = nullptr;
    StepEditor* steps_ = nullptr;
    QSize screen_;
    std::int32_t frame_ = 0;
    std::optional<NudgeTarget> target_;
    bool showing_ = false;
    QSpinBox *x_, *y_, *width_, *height_;
    QComboBox* arrow_;
    QLabel* kind_;
    KeyField* key_;
    QSpinBox *spotX_, *spotY_;
    QCheckBox* thisFrameOnly_;
    QLabel* selected_;
};

} // namespace pladeno::edit

// Find and replace across every message and caption of the folder: Find
// next goes to the next frame that holds the text, Replace all changes
// them all in one undo step.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pladeno::edit {

class StepEditor;

class FindReplace : public QWidget {
    Q_OBJECT
public:
    explicit FindReplace(QWidget* parent = nullptr);

    // The step editor of the open folder (none: nothing to search) and
    // the frame shown, from which Find next searches.
    void attach(StepEditor* steps) { steps_ = steps; }
    std::function<std::int32_t()> currentFrame;

    void findNext();
    void replaceAll();
    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replace_; }

signals:
    void frameChosen(std::int32_t frame);

private:
    StepEditor* steps_ = nullptr;
    QLineEdit* find_;
    QLineEdit* replace_;
    QCheckBox* matchCase_;
    QLabel* result_;
};

} // namespace pladeno::edit

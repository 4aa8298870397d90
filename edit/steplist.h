// The steps of a demo folder as a list: every annotated frame with its
// caption, the first words of its message, what the viewer does there
// (read a message, click, type a key) and the checker's warnings on it.
// Choosing a row asks for its frame; Delete and Duplicate ask for the
// step's removal or copy, which the annotation editor makes; Renumber asks
// for the "Step N" captions to be numbered in order again.
#pragma once

#include "demo/problem.h"
#include "edit/demoproject.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace pladeno::edit {

struct StepRow {
    enum class Kind { Message, Click, Key, Stuck, Unreadable };
    std::int32_t frame = 0;
    Kind kind = Kind::Message;
    QString caption;
    QString firstWords;
    QString keyName;  // for Key
    QStringList warnings;
};

// The steps of the project, in frame order, by its playthrough and the
// checker's problems (those of other frames are ignored).
std::vector<StepRow> stepRows(DemoProject& project, QSize screen, const std::string& programFolder,
                              const std::vector<Problem>& problems);

// How the list names a kind: "message", "click", "key A", ...
QString kindText(const StepRow& row);

class StepList : public QWidget {
    Q_OBJECT
public:
    explicit StepList(QWidget* parent = nullptr);

    // The rows, the one of `current` selected when there is one. Says
    // nothing back through frameChosen.
    void showSteps(const std::vector<StepRow>& rows, std::int32_t current);
    // Selects the row of `frame`, or none; says nothing back.
    void selectFrame(std::int32_t frame);
    QTreeWidget* tree() const { return tree_; }

signals:
    void frameChosen(std::int32_t frame);
    void deleteRequested(std::int32_t frame);
    void duplicateRequested(std::int32_t frame);
    void renumberRequested();

private:
    std::int32_t selectedFrame() const;

    QTreeWidget* tree_;
    QPushButton* delete_;
    QPushButton* duplicate_;
    QPushButton* renumber_;
    bool showing_ = false;
};

} // namespace pladeno::edit

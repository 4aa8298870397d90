// The checker's findings on the folder, one line each as the checker prints
// them; choosing one that names a frame asks for that frame. A finding with
// a clear fix has a line under it that makes the fix in one click.
#pragma once

#include "check/foldercheck.h"

#include <QListWidget>

#include <functional>
#include <map>

namespace pladeno::edit {

class ProblemsPanel : public QListWidget {
    Q_OBJECT
public:
    explicit ProblemsPanel(QWidget* parent = nullptr);

    // The report's problems, or its summary when it found none. A problem
    // that `fixFor` gives a text and an action for gets its fix line.
    struct Fix {
        QString text;
        std::function<void()> apply;
    };
    void showReport(const check::Report& report,
                    const std::function<std::optional<Fix>(const Problem&)>& fixFor = {});

signals:
    void frameChosen(std::int32_t frame);

private:
    std::map<const QListWidgetItem*, std::function<void()>> fixes_;
};

} // namespace pladeno::edit

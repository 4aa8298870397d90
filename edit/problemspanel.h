// The checker's findings on the folder as saved, one line each as the
// checker prints them; choosing one that names a frame asks for that frame.
#pragma once

#include "check/foldercheck.h"

#include <QListWidget>

namespace pladeno::edit {

class ProblemsPanel : public QListWidget {
    Q_OBJECT
public:
    explicit ProblemsPanel(QWidget* parent = nullptr);

    // The report's problems, or its summary when it found none.
    void showReport(const check::Report& report);

signals:
    void frameChosen(std::int32_t frame);
};

} // namespace pladeno::edit

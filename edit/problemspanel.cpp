#include "edit/problemspanel.h"

#include "check/output.h"

namespace pladeno::edit {

ProblemsPanel::ProblemsPanel(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QVariant frame = item->data(Qt::UserRole);
        if (frame.isValid())
            emit frameChosen(frame.toInt());
    });
}

void ProblemsPanel::showReport(const check::Report& report)
{
    clear();
    for (const Problem& problem : report.problems) {
        auto* item = new QListWidgetItem(QString::fromStdString(check::problemLine(problem)), this);
        if (problem.frame)
            item->setData(Qt::UserRole, *problem.frame);
    }
    if (report.problems.empty())
        new QListWidgetItem(QString::fromStdString(check::summaryLine(report)), this);
}

} // namespace pladeno::edit

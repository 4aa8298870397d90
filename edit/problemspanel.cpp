/*
 * Turns a check report into list lines and lets two kinds of them act. A problem's line carries
 * its frame in the item's data, and a fix line has its action in fixes_, keyed by the item itself.
 */
#include "edit/problemspanel.h"

#include "check/output.h"

#include <QTimer>

namespace pladeno::edit {

ProblemsPanel::ProblemsPanel(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QVariant frame = item->data(Qt::UserRole);
        // Fix lines, the summary and problems without a frame carry no number and are passed over
        // here.
        if (frame.isValid())
            emit frameChosen(frame.toInt());
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const auto fix = fixes_.find(item);
        if (fix == fixes_.end())
            return;
        // The fix changes the folder, which lists the findings again and
        // takes this item away: not while its click is being handled.
        QTimer::singleShot(0, this, fix->second);
    });
}

void ProblemsPanel::showReport(const check::Report& report,
                               const std::function<std::optional<Fix>(const Problem&)>& fixFor)
{
    // The keys point to items that clear() deletes, so both are emptied together.
    fixes_.clear();
    clear();
    for (const Problem& problem : report.problems) {
        auto* item = new QListWidgetItem(QString::fromStdString(check::problemLine(problem)), this);
        if (problem.frame)
            item->setData(Qt::UserRole, *problem.frame);
        if (!fixFor)
            continue;
        if (const std::optional<Fix> fix = fixFor(problem)) {
            auto* line = new QListWidgetItem(QStringLiteral("    \u2192 ") + fix->text, this);
            line->setForeground(palette().color(QPalette::Link));
            line->setToolTip(QStringLiteral("Click to make this change (it can be undone)"));
            // The action is found again by this pointer when the line is clicked.
            fixes_[line] = fix->apply;
        }
    }
    if (report.problems.empty())
        new QListWidgetItem(QString::fromStdString(check::summaryLine(report)), this);
}

} // namespace pladeno::edit

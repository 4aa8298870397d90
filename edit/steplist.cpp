/*
 * Works out one row per annotated frame and shows the rows in a tree with buttons below it. The
 * rows are built from the project without any widget; the widget displays them and changes no step
 * itself, but passes choices and button presses on as signals. Each tree item carries its frame
 * number as data, which links a selection back to its step. While the list is filled or a row is
 * selected from code, a flag keeps the new selection from being reported as the user's choice.
 */
#include "edit/steplist.h"

#include "demo/playthrough.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pladeno::edit {

namespace {

constexpr int kFirstWords = 6;

QString firstWords(const QString& text)
{
    // simplified() turns line breaks and runs of spaces into single spaces, so a message of
    // several paragraphs fits one row. Six words are shown as they are; a seventh brings the
    // ellipsis.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString shown = words.mid(0, kFirstWords).join(QLatin1Char(' '));
    if (words.size() > kFirstWords)
        shown += QStringLiteral(" …");
    return shown;
}

} // namespace

std::vector<StepRow> stepRows(DemoProject& project, QSize screen, const std::string& programFolder,
                              const std::vector<Problem>& problems)
{
    std::vector<StepRow> rows;
    const Playthrough& run = project.playthrough(programFolder);
    for (const std::int32_t frame : project.annotatedFrames()) {
        StepRow row;
        row.frame = frame;
        // An annotation that cannot be read still gets its row: the error's text takes the place
        // of the first words, and the loop goes on with the next frame.
        try {
            const EditableAnnotation& annotation = project.annotation(frame);
            row.firstWords = firstWords(annotation.message->toPlainText());
            row.caption = project.placementAt(frame, screen).caption;
            const FrameVisit* visit = visitAt(run, frame);
            // Without a visit to this frame, Space stands in and falls to the default, a plain
            // message.
            switch (visit ? visit->action : ViewerAction::Space) {
            case ViewerAction::Click: row.kind = StepRow::Kind::Click; break;
            case ViewerAction::Key:
                row.kind = StepRow::Kind::Key;
                row.keyName = QString::fromStdString(keyLabel(visit->key));
                break;
            case ViewerAction::Quit: row.kind = StepRow::Kind::Stuck; break;
            default: row.kind = StepRow::Kind::Message; break;
            }
        } catch (const Error& error) {
            row.kind = StepRow::Kind::Unreadable;
            row.firstWords = QString::fromStdString(error.what());
        }
        rows.push_back(std::move(row));
    }
    for (const Problem& problem : problems) {
        if (!problem.frame)
            continue;
        // The search needs the rows in frame order and gives the first row not before the frame.
        // With rows 3, 10 and 25, a problem at 10 finds its row, while one at 12 lands on 25 and
        // fails the equality test.
        const auto at = std::lower_bound(rows.begin(), rows.end(), *problem.frame,
                                         [](const StepRow& row, std::int32_t frame) { return row.frame < frame; });
        if (at != rows.end() && at->frame == *problem.frame)
            at->warnings << QString::fromStdString(problem.code + ": " + problem.message);
    }
    return rows;
}

QString kindText(const StepRow& row)
{
    switch (row.kind) {
    case StepRow::Kind::Message: return QStringLiteral("message");
    case StepRow::Kind::Click: return QStringLiteral("click");
    case StepRow::Kind::Key: return QStringLiteral("key %1").arg(row.keyName);
    case StepRow::Kind::Stuck: return QStringLiteral("no way on");
    case StepRow::Kind::Unreadable: return QStringLiteral("unreadable");
    }
    return {};
}

StepList::StepList(QWidget* parent)
    : QWidget(parent), tree_(new QTreeWidget), delete_(new QPushButton(QStringLiteral("Delete"))),
      duplicate_(new QPushButton(QStringLiteral("Duplicate"))), renumber_(new QPushButton(QStringLiteral("Renumber")))
{
    tree_->setObjectName(QStringLiteral("steps"));
    tree_->setColumnCount(5);
    tree_->setHeaderLabels({QStringLiteral("Frame"), QStringLiteral("Kind"), QStringLiteral("Caption"),
                            QStringLiteral("Message"), QStringLiteral("Warnings")});
    tree_->setRootIsDecorated(false);
    tree_->setUniformRowHeights(true);
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    delete_->setToolTip(QStringLiteral("Delete the selected step's annotation"));
    duplicate_->setToolTip(QStringLiteral("Copy the selected step onto the next frame without one"));
    renumber_->setToolTip(QStringLiteral("Number the \"Step N\" captions 1, 2, 3 ... in frame order"));
    // The widgets were made without a parent; placing them in this widget's layouts makes it their
    // owner.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(delete_);
    buttons->addWidget(duplicate_);
    buttons->addWidget(renumber_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The buttons follow the selection even while showing_ is set; only the signal is held
        // back.
        delete_->setEnabled(item != nullptr);
        duplicate_->setEnabled(item != nullptr);
        if (item && !showing_)
            emit frameChosen(item->data(0, Qt::UserRole).toInt());
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (const std::int32_t frame = selectedFrame(); frame >= 0)
            emit deleteRequested(frame);
    });
    connect(duplicate_, &QPushButton::clicked, this, [this] {
        if (const std::int32_t frame = selectedFrame(); frame >= 0)
            emit duplicateRequested(frame);
    });
    connect(renumber_, &QPushButton::clicked, this, &StepList::renumberRequested);
    delete_->setEnabled(false);
    duplicate_->setEnabled(false);
}

std::int32_t StepList::selectedFrame() const
{
    const QTreeWidgetItem* item = tree_->currentItem();
    // Frame 0 is a real frame, so -1 stands for no selection and the callers test for >= 0.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void StepList::showSteps(const std::vector<StepRow>& rows, std::int32_t current)
{
    // clear() and setCurrentItem() can both change the current item; without the flag a mere
    // refresh would emit frameChosen.
    showing_ = true;
    tree_->clear();
    QTreeWidgetItem* selected = nullptr;
    for (const StepRow& row : rows) {
        auto* item = new QTreeWidgetItem(tree_, {QString::number(row.frame), kindText(row), row.caption,
                                                 row.firstWords, row.warnings.join(QStringLiteral("; "))});
        item->setData(0, Qt::UserRole, row.frame);
        if (!row.warnings.isEmpty()) {
            item->setForeground(4, QColor(170, 90, 0));
            item->setToolTip(4, row.warnings.join(QLatin1Char('\n')));
        }
        if (row.frame == current)
            selected = item;
    }
    tree_->setCurrentItem(selected);
    // Set directly, because setCurrentItem() signals nothing when the current item stays the same,
    // as from none to none.
    delete_->setEnabled(selected != nullptr);
    duplicate_->setEnabled(selected != nullptr);
    showing_ = false;
}

} // namespace pladeno::edit

namespace pladeno::edit {

void StepList::selectFrame(std::int32_t frame)
{
    showing_ = true;
    QTreeWidgetItem* found = nullptr;
    for (int row = 0; row < tree_->topLevelItemCount() && !found; ++row)
        if (tree_->topLevelItem(row)->data(0, Qt::UserRole).toInt() == frame)
            found = tree_->topLevelItem(row);
    // When no row has the frame, found is null and no row stays current; the buttons follow
    // through currentItemChanged.
    tree_->setCurrentItem(found);
    showing_ = false;
}

} // namespace pladeno::edit

/*
 * Builds a small floating window with two text fields and turns its buttons into calls on the
 * attached step editor, which does the searching and replacing. A search picks one of the frames
 * found and announces it through frameChosen, while a replacement shows the count it gets back.
 * Without a step editor both do nothing.
 */
#include "edit/findreplace.h"

#include "edit/stepeditor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pladeno::edit {

FindReplace::FindReplace(QWidget* parent)
    : QWidget(parent), find_(new QLineEdit), replace_(new QLineEdit),
      matchCase_(new QCheckBox(QStringLiteral("Match case"))), result_(new QLabel)
{
    setWindowTitle(QStringLiteral("Find and replace"));
    setWindowFlag(Qt::Tool);
    find_->setObjectName(QStringLiteral("find"));
    replace_->setObjectName(QStringLiteral("replace"));
    auto* next = new QPushButton(QStringLiteral("Find next"));
    auto* all = new QPushButton(QStringLiteral("Replace all"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(matchCase_);
    buttons->addStretch(1);
    buttons->addWidget(next);
    buttons->addWidget(all);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Find"), find_);
    form->addRow(QStringLiteral("Replace with"), replace_);
    form->addRow(buttons);
    form->addRow(result_);
    connect(next, &QPushButton::clicked, this, &FindReplace::findNext);
    connect(find_, &QLineEdit::returnPressed, this, &FindReplace::findNext);
    connect(all, &QPushButton::clicked, this, &FindReplace::replaceAll);
}

void FindReplace::findNext()
{
    if (!steps_)
        return;
    const std::vector<std::int32_t> frames = steps_->find(find_->text(), matchCase_->isChecked());
    if (frames.empty()) {
        result_->setText(QStringLiteral("Not found"));
        return;
    }
    // Without a currentFrame callback the search starts at -1, before frame 0.
    const std::int32_t from = currentFrame ? currentFrame() : -1;
    // Needs the frames in ascending order. With hits 3, 8 and 12, frame 8 leads to 12, while frame
    // 12 has none above it and wraps round to 3.
    const auto after = std::upper_bound(frames.begin(), frames.end(), from);
    const std::int32_t frame = after == frames.end() ? frames.front() : *after;
    result_->setText(QStringLiteral("%1 frames hold it").arg(frames.size()));
    // The listener has to show the frame, as the next search starts from what currentFrame then
    // returns.
    emit frameChosen(frame);
}

void FindReplace::replaceAll()
{
    if (!steps_)
        return;
    const int count = steps_->replaceAll(find_->text(), replace_->text(), matchCase_->isChecked());
    result_->setText(QStringLiteral("%1 replaced").arg(count));
}

} // namespace pladeno::edit

/*
 * Turns frame numbers into the rows of a modal list and the chosen row back into its number; rows
 * are built in the order of `frames`, so an index into one fits the other.
 */
#include "edit/dialogs.h"

#include <QInputDialog>
#include <QStringList>

#include <algorithm>

namespace pladeno::edit {

std::optional<std::int32_t> askSourceFrame(QWidget* parent, const std::vector<std::int32_t>& frames,
                                           std::int32_t suggested)
{
    QStringList items;
    for (const std::int32_t frame : frames)
        items << QStringLiteral("Frame %1").arg(frame);
    const auto at = std::find(frames.begin(), frames.end(), suggested);
    bool ok = false;
    const QString item =
        QInputDialog::getItem(parent, QStringLiteral("Duplicate from frame"), QStringLiteral("Copy the annotation of"),
                              items, static_cast<int>(at - frames.begin()), false, &ok);
    // With an empty `frames` no row can match, and indexOf would give -1, a huge index once cast;
    // this test returns none first.
    if (!ok || !items.contains(item))
        return std::nullopt;
    return frames[static_cast<std::size_t>(items.indexOf(item))];
}

} // namespace pladeno::edit

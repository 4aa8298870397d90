/*
 * Compares the visited frame's number with the number of the frame that last set each value, and
 * puts a difference into words. The window and arrow notes are built only for a frame with an
 * annotation file, while the interactive note is built for any frame, since a wait can carry on
 * into frames that have no file.
 */
#include "edit/carriednotes.h"

#include <QStringList>

namespace pladeno::edit {

namespace {

// "what from frame N", or the player's first value when no block has set it.
QString origin(const QString& what, std::int32_t from, const QString& designed)
{
    return from < 0 ? designed : QStringLiteral("%1 from frame %2").arg(what).arg(from);
}

QString waitText(const FrameVisit& visit)
{
    switch (visit.action) {
    case ViewerAction::Key:
        return QStringLiteral("waits for the key %1").arg(QString::fromStdString(keyLabel(visit.key)));
    case ViewerAction::Click:
        return QStringLiteral("waits for a click at (%1, %2) on the video").arg(visit.spot.x).arg(visit.spot.y);
    case ViewerAction::Quit:
        return QStringLiteral("nothing but quitting leaves the frame");
    // Both leave the switch for the empty text, which carriedNotes takes to mean that there is no
    // wait to report.
    case ViewerAction::Watch:
    case ViewerAction::Space:
        break;
    }
    return {};
}

} // namespace

CarriedNotes carriedNotes(const FrameVisit& visit)
{
    CarriedNotes notes;
    const std::int32_t frame = visit.frame;
    // Each value is compared on its own, so a frame that sets its caption but not its colour gets
    // a note about the colour alone.
    if (!visit.annotationFile.empty()) {
        QStringList window;
        if (visit.infoFrame != frame)
            window << origin(QStringLiteral("place and size"), visit.infoFrame, QStringLiteral("the player's first place and size"));
        if (visit.captionFrame != frame)
            window << origin(QStringLiteral("caption"), visit.captionFrame, QStringLiteral("the player's first caption"));
        if (visit.colorFrame != frame)
            window << origin(QStringLiteral("colour"), visit.colorFrame, QStringLiteral("the player's first colour"));
        notes.window = window.join(QStringLiteral(", "));
        // The fallback is empty, so an arrow with a negative frame number gives no note.
        if (visit.arrow && visit.arrowFrame != frame)
            notes.arrow = origin(QStringLiteral("arrow"), visit.arrowFrame, QString());
    }
    const QString wait = waitText(visit);
    if (!wait.isEmpty() && visit.interactiveFrame != frame)
        notes.interactive = QStringLiteral("interactive mode still on from frame %1: %2")
                                .arg(visit.interactiveFrame)
                                .arg(wait);
    return notes;
}

} // namespace pladeno::edit

#include "interaction/keyrepeat.h"

#include "platform/x11.h"

#include <QElapsedTimer>
#include <QKeyEvent>

namespace pladeno {

bool RepeatFolder::keep(int key, bool press, bool autoRepeat, std::uint32_t serverMs, std::int64_t localMs)
{
    // The two clocks differ by a fixed offset plus the delivery delay; the
    // least difference seen stands for no delay. Server time wraps at 2^32 ms
    // (49 days); an event across the wrap merely resets the estimate.
    const std::int64_t offset = localMs - static_cast<std::int64_t>(serverMs);
    if (!quickest_ || offset < *quickest_ || offset - *quickest_ > (std::int64_t{1} << 31))
        quickest_ = offset;
    const bool late = offset - *quickest_ > kLateMs;

    if (press && !held_.insert(key).second)
        autoRepeat = true;
    else if (!press && !autoRepeat)
        held_.erase(key);

    if (!autoRepeat) {
        // A press that itself waited in the queue takes in the repeats queued
        // behind it, as Windows merges them into the unread key-down.
        if (press && late)
            foldingKey_ = key;
        else
            foldingKey_.reset();
        return true;
    }
    if (!press)
        return true;  // the windows ignore repeated releases anyway
    if (!late) {
        foldingKey_.reset();
        return true;
    }
    if (foldingKey_ == key)
        return false;
    foldingKey_ = key;
    return true;
}

void RepeatFolder::forgetHeldKeys()
{
    held_.clear();
}

namespace {

std::int64_t steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

RepeatFoldFilter::RepeatFoldFilter(QObject* parent) : QObject(parent)
{
    // Without it, X sends a release and a press for every repeat, and Qt
    // marks the release as a repeat only when the press has already been
    // read from the connection: many of a held arrow key's releases would
    // count as wrong keys. Where the server cannot, that remains the way.
    setDetectableAutoRepeat();
}

bool RepeatFoldFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationDeactivate)
        folder_.forgetHeldKeys();
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !event->spontaneous())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    // An event passed on from a widget to its parent comes by again; it keeps
    // the first decision.
    const Seen seen{event, event->type(), key->key(), key->timestamp()};
    if (seen == last_)
        return lastDropped_;
    last_ = seen;
    // The key's place names it alike on press and release; Qt's key can
    // differ between them (Shift let go in between).
    const int which = key->nativeScanCode() ? -int(key->nativeScanCode()) : key->key();
    lastDropped_ = !folder_.keep(which, event->type() == QEvent::KeyPress, key->isAutoRepeat(),
                                 static_cast<std::uint32_t>(key->timestamp()), steadyMs());
    return lastDropped_;
}

} // namespace pladeno

// Held keys while the player is blocked. Windows folds the auto-repeats of a
// held key that queue up while a program handles no messages into one key
// press with a repeat count; X delivers every one of them. Each wrong key
// press can show the 3-second key hint, during which messages wait, so a
// wrong key held for a second would chain a minute of hints with no way out.
// These classes fold such backlogged repeats the way Windows does.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <optional>

namespace pladeno {

// Decides, key event by key event in arrival order, which auto-repeated
// presses to drop: of a run of repeats of one key that arrive late (queued
// while the program was busy), only the first goes through. Presses that are
// not repeats, and repeats that arrive on time, always go through.
class RepeatFolder {
public:
    // A repeat handled this much later than the quickest delivery seen counts
    // as backlogged.
    static constexpr std::int64_t kLateMs = 100;

    // `serverMs`: the window system's time stamp of the event; `localMs`: a
    // steady clock when it is handled. Returns false for a press to drop.
    bool keep(int key, bool press, bool autoRepeat, std::uint32_t serverMs, std::int64_t localMs);

private:
    std::optional<std::int64_t> quickest_;  // least (local - server) seen
    std::optional<int> foldingKey_;         // a late run of this key is going on
};

// Installed on the application: drops the key presses RepeatFolder folds,
// before any window sees them.
class RepeatFoldFilter : public QObject {
    Q_OBJECT
public:
    explicit RepeatFoldFilter(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Seen {
        const QEvent* event = nullptr;
        int type = 0;
        int key = 0;
        quint64 timestamp = 0;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    RepeatFolder folder_;
    Seen last_;
    bool lastDropped_ = false;
};

} // namespace pladeno

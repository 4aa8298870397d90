// Held keys while the player is blocked. Windows folds the auto-repeats of a
// held key that queue up while a program handles no messages into one key
// press with a repeat count; X delivers every one of them. Each wrong key
// press can show the 3-second key hint, during which messages wait, so a
// wrong key held for a second would chain a minute of hints with no way out.
// These classes fold such backlogged repeats the way Windows does, and tell
// repeats from keys typed again whatever X and Qt report, so that a held key
// is released once.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <optional>
#include <set>

namespace pladeno {

// Decides, key event by key event in arrival order, which auto-repeated
// presses to drop: of a run of repeats of one key that arrive late (queued
// while the program was busy), only the first goes through. Presses that are
// not repeats, and repeats that arrive on time, always go through. A press of
// a key that is held (pressed and not released) is a repeat whatever the
// event says: with detectable auto-repeat X sends a held key as presses alone,
// which Qt does not mark as repeats.
class RepeatFolder {
public:
    // A repeat handled this much later than the quickest delivery seen counts
    // as backlogged.
    static constexpr std::int64_t kLateMs = 100;

    // `key`: the same number for a key's press and release; `serverMs`: the
    // window system's time stamp of the event; `localMs`: a steady clock when
    // it is handled. Returns false for a press to drop.
    bool keep(int key, bool press, bool autoRepeat, std::uint32_t serverMs, std::int64_t localMs);
    // The program lost the keyboard: the releases of the keys held at that
    // moment go to another program, so every key counts as released.
    void forgetHeldKeys();

private:
    std::set<int> held_;
    std::optional<std::int64_t> quickest_;  // least (local - server) seen
    std::optional<int> foldingKey_;         // a late run of this key is going on
};

// Installed on the application: drops the key presses RepeatFolder folds,
// before any window sees them. Creating it turns on the X server's detectable
// auto-repeat for the program: a held key then sends no releases until it is
// let go, so the windows count its release once.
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

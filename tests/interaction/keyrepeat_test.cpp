// Folding the repeats of a held key that queued up while the player was
// blocked: only the first of a late run goes through, as on Windows, whether
// X reports the repeats as release-press pairs or, with detectable
// auto-repeat, as presses alone that Qt does not mark.
#include "interaction/keyrepeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace pladeno {
namespace {

struct KeyEvent {
    int key;
    bool press;
    bool autoRepeat;
    std::uint32_t serverMs;
    std::int64_t localMs;
};

std::vector<bool> fold(const std::vector<KeyEvent>& events)
{
    RepeatFolder folder;
    std::vector<bool> kept;
    for (const auto& e : events)
        kept.push_back(folder.keep(e.key, e.press, e.autoRepeat, e.serverMs, e.localMs));
    return kept;
}

// A held key's repeats every 33 ms from server time `from`, handled at `handled` + i ms
// (a backlog handled in one burst) or on time (handled < 0).
std::vector<KeyEvent> repeats(int key, int count, std::uint32_t from, std::int64_t offset, std::int64_t handled)
{
    std::vector<KeyEvent> out;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t t = from + 33u * i;
        const std::int64_t local = handled < 0 ? t + offset : handled + i;
        out.push_back({key, false, true, t, local});
        out.push_back({key, true, true, t, local});
    }
    return out;
}

// The same held key as detectable auto-repeat reports it: presses alone, none
// marked as a repeat.
std::vector<KeyEvent> heldPresses(int key, int count, std::uint32_t from, std::int64_t offset, std::int64_t handled)
{
    std::vector<KeyEvent> out;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t t = from + 33u * i;
        out.push_back({key, true, false, t, handled < 0 ? t + offset : handled + i});
    }
    return out;
}

std::vector<bool> pressesKept(const std::vector<KeyEvent>& events, const std::vector<bool>& kept)
{
    std::vector<bool> out;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].press)
            out.push_back(kept[i]);
    return out;
}

TEST(RepeatFolder, RepeatsHandledOnTimeAllGoThrough)
{
    auto events = repeats('B', 10, 5000, 1000000, -1);
    events.insert(events.begin(), {'B', true, false, 4500, 1004500});
    const auto kept = fold(events);
    EXPECT_EQ(pressesKept(events, kept), std::vector<bool>(11, true));
}

TEST(RepeatFolder, BacklogOfRepeatsFoldsToOnePress)
{
    // The first press arrives on time; the player then blocks for three
    // seconds and handles the 45 queued repeats at once.
    std::vector<KeyEvent> events{{'B', true, false, 5000, 1005000}};
    const auto backlog = repeats('B', 45, 5500, 0, 1008000);
    events.insert(events.end(), backlog.begin(), backlog.end());
    events.push_back({'B', false, false, 7000, 1008050});  // the real release
    const auto kept = fold(events);
    std::vector<bool> expected(46, false);
    expected[0] = expected[1] = true;
    EXPECT_EQ(pressesKept(events, kept), expected);
    EXPECT_TRUE(kept.back());  // releases are never dropped
}

TEST(RepeatFolder, LatePressTakesInItsLateRepeats)
{
    // Pressed and held while the player was blocked: one press in all.
    std::vector<KeyEvent> events{{'A', true, false, 100, 1000100}, {'B', true, false, 500, 1004000}};
    const auto backlog = repeats('B', 20, 1000, 0, 1004001);
    events.insert(events.end(), backlog.begin(), backlog.end());
    events.push_back({'B', false, false, 1700, 1004100});
    const auto kept = fold(events);
    std::vector<bool> expected(22, false);
    expected[0] = expected[1] = true;
    EXPECT_EQ(pressesKept(events, kept), expected);
    EXPECT_TRUE(kept.back());
}

TEST(RepeatFolder, KeysThatAreNotRepeatsAreNeverDropped)
{
    // Separate presses typed during a block are all late, and all kept.
    std::vector<KeyEvent> events{{'A', true, false, 100, 1000100}};
    for (int i = 0; i < 5; ++i) {
        events.push_back({'B', true, false, 200u + 100u * i, 1004000 + i});
        events.push_back({'B', false, false, 250u + 100u * i, 1004000 + i});
    }
    EXPECT_EQ(fold(events), std::vector<bool>(11, true));
}

TEST(RepeatFolder, EachLateRunOfAnotherKeyKeepsItsFirst)
{
    std::vector<KeyEvent> events{{'A', true, false, 100, 1000100}};
    auto b = repeats('B', 3, 500, 0, 1005000);
    auto c = repeats('C', 3, 700, 0, 1005010);
    events.insert(events.end(), b.begin(), b.end());
    events.insert(events.end(), c.begin(), c.end());
    const auto kept = fold(events);
    EXPECT_EQ(pressesKept(events, kept), (std::vector<bool>{true, true, false, false, true, false, false}));
}

TEST(RepeatFolder, OnTimeAgainEndsTheFolding)
{
    std::vector<KeyEvent> events{{'B', true, false, 100, 1000100}};
    auto late = repeats('B', 3, 200, 0, 1004000);
    auto onTime = repeats('B', 3, 3950, 1000100, -1);
    events.insert(events.end(), late.begin(), late.end());
    events.insert(events.end(), onTime.begin(), onTime.end());
    const auto kept = fold(events);
    EXPECT_EQ(pressesKept(events, kept), (std::vector<bool>{true, true, false, false, true, true, true}));
}

TEST(RepeatFolder, UnmarkedPressesOfAHeldKeyFoldLikeRepeats)
{
    struct Case {
        const char* name;
        std::int64_t handled;  // -1: on time
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"on time, every one goes through", -1, std::vector<bool>(9, true)},
        {"a backlog folds into the first", 1008000, {true, true, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KeyEvent> events{{'B', true, false, 5000, 1005000}};
        const auto held = heldPresses('B', 8, 5500, 1000000, c.handled);
        events.insert(events.end(), held.begin(), held.end());
        events.push_back({'B', false, false, 7000, c.handled < 0 ? 1007000 : 1008050});
        const auto kept = fold(events);
        EXPECT_EQ(pressesKept(events, kept), c.expected);
        EXPECT_TRUE(kept.back());
    }
}

TEST(RepeatFolder, AKeyReleasedIsPressedAnewNotRepeated)
{
    // Released and pressed again while the player was blocked: each press
    // is the viewer's own, late or not.
    std::vector<KeyEvent> events{{'A', true, false, 100, 1000100}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        events.push_back({'B', true, false, 500 + 200 * i, 1004000 + i});
        events.push_back({'B', false, false, 600 + 200 * i, 1004000 + i});
    }
    EXPECT_EQ(fold(events), std::vector<bool>(9, true));
}

TEST(RepeatFolder, KeysHeldWhenTheKeyboardWentElsewhereAreNotHeldAnyMore)
{
    // B's late run is folding when another program takes the keyboard (and
    // B's release); B pressed again later is the viewer's.
    for (const bool forget : {true, false}) {
        SCOPED_TRACE(forget ? "keyboard lost" : "keyboard kept");
        RepeatFolder folder;
        EXPECT_TRUE(folder.keep('A', true, false, 100, 1000100));
        EXPECT_TRUE(folder.keep('B', true, false, 500, 1004000));
        EXPECT_FALSE(folder.keep('B', true, false, 533, 1004001));
        if (forget)
            folder.forgetHeldKeys();
        EXPECT_EQ(folder.keep('B', true, false, 3000, 1004002), forget);
    }
}

} // namespace
} // namespace pladeno

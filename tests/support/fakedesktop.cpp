/*
 * Stands in for the desktop with a simulated clock, a queue of timed events and scripted answers,
 * so code that waits can be tested without real delay. Handlers queued by at() run only inside
 * pump() or waitHandlingEvents(), once nowMs has reached their time; sleep() moves the clock but
 * runs none. Calls are also logged for tests to inspect.
 */
#include "tests/support/fakedesktop.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pladeno::testing {

void FakeDesktop::at(double atMs, std::function<void()> handler)
{
    events_.push_back({atMs, std::move(handler)});
    // A stable sort keeps events with equal times in the order they were added.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.atMs < b.atMs; });
}

bool FakeDesktop::runDue()
{
    // Only what was due when the pump began: a handler that posts another
    // event leaves it for the next pump, as a real event queue does.
    std::size_t due = 0;
    while (due < events_.size() && events_[due].atMs <= nowMs)
        ++due;
    bool ran = false;
    for (; due > 0 && !events_.empty() && events_.front().atMs <= nowMs; --due) {
        // The handler is taken out of the queue before it runs, since it may call at() or pump()
        // itself, which changes events_ and could otherwise run it twice.
        auto handler = std::move(events_.front().handler);
        events_.erase(events_.begin());
        handler();
        ran = true;
    }
    return ran;
}

void FakeDesktop::pump(PumpMode mode)
{
    ++pumps;
    if (mode == PumpMode::AllEvents) {
        runDue();
        return;
    }
    if (runDue())
        return;
    if (events_.empty()) {
        ADD_FAILURE() << "the code waits for an event that will never come";
        throw StuckWaiting{};
    }
    // With nothing due, waiting jumps straight to the next event: from 100 to 250 if that is its
    // time.
    nowMs = std::max(nowMs, events_.front().atMs);
    runDue();
}

void FakeDesktop::sleep(std::int32_t milliseconds)
{
    sleeps.push_back(milliseconds);
    if (milliseconds > 0)
        nowMs += milliseconds;
}

void FakeDesktop::waitHandlingEvents(std::int32_t milliseconds)
{
    eventWaits.push_back(milliseconds);
    if (milliseconds <= 0)
        return;
    const double deadline = nowMs + milliseconds;
    // From 100, a wait of 50 runs an event at 120, leaves one at 200 queued and ends at 150.
    while (!ending() && !events_.empty() && events_.front().atMs <= deadline) {
        nowMs = std::max(nowMs, events_.front().atMs);
        ++pumps;
        runDue();
    }
    if (!ending())
        nowMs = std::max(nowMs, deadline);
}

std::uint32_t FakeDesktop::milliseconds()
{
    nowMs += clockReadCostMs;
    return clockBase + static_cast<std::uint32_t>(static_cast<std::int64_t>(nowMs));
}

void FakeDesktop::sleepUntil(double deadline)
{
    constexpr double kWrap = 4294967296.0;
    const double now = std::fmod(static_cast<double>(clockBase) + nowMs, kWrap);
    // The clock wraps at 2^32, so the shorter way round counts: from 4294967290 to a deadline of 4
    // is 10 ms ahead.
    double ahead = std::fmod(deadline - now, kWrap);
    if (ahead < -kWrap / 2)
        ahead += kWrap;
    else if (ahead >= kWrap / 2)
        ahead -= kWrap;
    if (ahead > 0)
        nowMs += ahead;
}

void FakeDesktop::setCursorPos(Point p)
{
    cursor = p;
    cursorMoves.push_back(p);
    nowMs += cursorMoveCostMs;
}

Answer FakeDesktop::ask(Question question, const std::string& text)
{
    questions.emplace_back(question, text);
    if (onAsk)
        onAsk(question);
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return question == Question::StartPrompt ? Answer::Cancel : Answer::No;
    }
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

void FakeDesktop::endNow()
{
    ended = true;
    throw ProgramEnded{};
}

} // namespace pladeno::testing

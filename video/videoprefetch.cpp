// Decoding one frame ahead on a helper thread.
#include "video/videoprefetch.h"

#include <chrono>
#include <utility>

namespace pladeno {
namespace {

// How long each thread watches for the other before it sleeps: the prefetch
// thread for the next start, the player's thread for the frame it wants.
// Waking a sleeping thread was measured at 15 to 30 us, a sixth to a quarter
// of the time a 1024x768 screen frame takes to decode, and fetching back to
// back hands a frame over each way per frame. A wait in vain costs playback
// a fraction of a percent of a core.
constexpr std::chrono::microseconds kStartSpin{50};
constexpr std::chrono::microseconds kFrameSpin{100};

void relaxCpu()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

FramePrefetch::FramePrefetch(FrameSource& frames, FramePreparer* preparer)
    : frames_(frames), preparer_(preparer), thread_([this] { run(); })
{
}

FramePrefetch::~FramePrefetch()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FramePrefetch::start()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ != Slot::Empty)
            return;
        setState(Slot::Decoding);
        preparingAllowed_ = false;
        wanted_ = false;
    }
    changed_.notify_all();
}

void FramePrefetch::allowPreparing()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ != Slot::Decoding)
            return;
        preparingAllowed_ = true;
    }
    changed_.notify_all();
}

void FramePrefetch::setState(Slot state)
{
    state_ = state;
    stateSeen_.store(state, std::memory_order_release);
}

void FramePrefetch::spinUntil(bool (*done)(Slot), std::chrono::microseconds most) const
{
    const auto until = std::chrono::steady_clock::now() + most;
    for (int i = 1; !done(stateSeen_.load(std::memory_order_acquire)); ++i) {
        relaxCpu();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return;
    }
}

std::unique_lock<std::mutex> FramePrefetch::finished()
{
    std::unique_lock lock(mutex_);
    if (state_ == Slot::Decoding) {
        // A frame wanted now is not prepared first, nor further: converting
        // it here while the next one decodes costs less than waiting.
        wanted_ = true;
        changed_.notify_all();
        lock.unlock();
        spinUntil([](Slot s) { return s != Slot::Decoding; }, kFrameSpin);
        lock.lock();
        changed_.wait(lock, [this] { return state_ != Slot::Decoding; });
    }
    return lock;
}

DecodedFrame FramePrefetch::next()
{
    {
        std::unique_lock lock = finished();
        if (state_ == Slot::Ready) {
            setState(Slot::Empty);
            return std::move(slot_);
        }
    }
    return frames_.next();
}

std::optional<std::int64_t> FramePrefetch::seek(std::int64_t key)
{
    {
        std::unique_lock lock = finished();
        setState(Slot::Empty);
        slot_ = {};
    }
    return frames_.seek(key);
}

std::int64_t FramePrefetch::keyframeAtOrBefore(std::int64_t ts)
{
    finished();
    return frames_.keyframeAtOrBefore(ts);
}

void FramePrefetch::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (state_ != Slot::Decoding && !stop_) {
            lock.unlock();
            spinUntil([](Slot s) { return s == Slot::Decoding; }, kStartSpin);
            lock.lock();
        }
        changed_.wait(lock, [this] { return state_ == Slot::Decoding || stop_; });
        if (state_ != Slot::Decoding)
            return;
        lock.unlock();
        DecodedFrame frame = frames_.next();
        lock.lock();
        if (preparer_ && preparer_->canPrepare(frame)) {
            changed_.wait(lock, [this] { return preparingAllowed_ || wanted_ || stop_; });
            if (preparingAllowed_ && !wanted_ && !stop_) {
                lock.unlock();
                preparer_->prepare(frame, wanted_);
                lock.lock();
            }
        }
        slot_ = std::move(frame);
        setState(Slot::Ready);
        changed_.notify_all();
    }
}

} // namespace pladeno

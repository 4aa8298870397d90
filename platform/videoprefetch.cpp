// Decoding one frame ahead on a helper thread.
#include "platform/videoprefetch.h"

#include <utility>

namespace pladeno {

// The thread enters run() as soon as it is constructed, so the members run() uses have to be
// initialised before thread_.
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
        state_ = Slot::Decoding;
        preparingAllowed_ = false;
        // Clears the request an earlier finished() left behind, which would otherwise make run()
        // skip preparing this frame.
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

// Returns holding the mutex with no decode under way. The helper touches frames_ only while the
// state is Decoding, so the caller may then use frames_ even after unlocking, until start() is
// called again.
std::unique_lock<std::mutex> FramePrefetch::finished()
{
    std::unique_lock lock(mutex_);
    if (state_ == Slot::Decoding) {
        // A frame wanted now is not prepared first, nor further: converting
        // it here while the next one decodes costs less than waiting.
        wanted_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return state_ != Slot::Decoding; });
    }
    return lock;
}

DecodedFrame FramePrefetch::next()
{
    {
        std::unique_lock lock = finished();
        if (state_ == Slot::Ready) {
            // The slot holds the frame that precedes the source's current position, so it must go
            // out before frames_.next() is asked.
            state_ = Slot::Empty;
            return std::move(slot_);
        }
    }
    return frames_.next();
}

std::optional<std::int64_t> FramePrefetch::seek(std::int64_t key)
{
    {
        std::unique_lock lock = finished();
        state_ = Slot::Empty;
        // A frame decoded ahead belongs to the old position and is dropped.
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
        changed_.wait(lock, [this] { return state_ == Slot::Decoding || stop_; });
        // A pending decode wins over stop_: it is completed, and the next pass leaves the loop.
        if (state_ != Slot::Decoding)
            return;
        lock.unlock();
        DecodedFrame frame = frames_.next();
        lock.lock();
        if (preparer_) {
            // With a preparer, the frame stays unpublished until allowPreparing(), finished() or
            // the destructor wakes this wait.
            changed_.wait(lock, [this] { return preparingAllowed_ || wanted_ || stop_; });
            if (preparingAllowed_ && !wanted_ && !stop_) {
                // Unlocked so that finished() can set wanted_ while prepare() is working.
                lock.unlock();
                preparer_->prepare(frame, wanted_);
                lock.lock();
            }
        }
        slot_ = std::move(frame);
        state_ = Slot::Ready;
        changed_.notify_all();
    }
}

} // namespace pladeno

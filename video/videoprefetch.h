// The one place where the video is decoded on two threads: a helper thread
// decodes the frame after the one fetched, since playback asks for it next,
// and prepares its conversion, while the player's thread shows the fetched
// one.
#pragma once

#include "video/videodecoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace pladeno {

// Work on each frame decoded ahead, done on the prefetch thread before the
// frame is handed over.
class FramePreparer {
public:
    virtual ~FramePreparer() = default;
    // Whether `frame` can be prepared at all, from the frame alone: when not,
    // it is handed over as soon as it is decoded.
    virtual bool canPrepare(const DecodedFrame& frame) const = 0;
    // Ends early, leaving the frame unprepared, once `wanted` turns true.
    virtual void prepare(DecodedFrame& frame, const std::atomic<bool>& wanted) = 0;
};

// A FrameSource that can take its next frame from `frames` a step early, on
// its own thread.
//
// Thread rules. The player's thread makes every call. The prefetch thread
// does one thing: between start() and the moment the player's thread takes
// the result, it calls frames.next(), passes the frame to the preparer once
// allowPreparing() was called, unless the player's thread asked for the frame
// first or the preparer cannot prepare it, and puts it in the slot. For that
// time `frames` (with the demuxer and the kind's decoding behind it) and the
// slot belong to the prefetch thread; every call of the player's thread waits
// for the frame before it touches either. What the preparer uses belongs to
// the prefetch thread from allowPreparing() until the player's thread takes
// the frame; meanwhile the player's thread only reads it (the picture shown,
// say). A frame, with the picture it carries, belongs to the thread that
// holds it; what that picture shares with the decoder that made it is shared
// by the decoder's own rule (blockpicture.h). What VideoDecoder holds stays
// on the player's thread. One mutex guards the slot's state; one condition
// signals each change. An atomic copy of the state lets each thread watch
// for the other a moment before it sleeps; both act on the state only under
// the mutex.
class FramePrefetch : public FrameSource {
public:
    // Throws std::system_error when no thread can be started. `preparer`,
    // when given, outlives this.
    explicit FramePrefetch(FrameSource& frames, FramePreparer* preparer = nullptr);
    ~FramePrefetch() override;
    FramePrefetch(const FramePrefetch&) = delete;
    FramePrefetch& operator=(const FramePrefetch&) = delete;

    // Starts decoding the next frame, unless it is decoded or being decoded.
    void start();
    // Lets the frame being decoded be prepared once decoded: what the
    // preparer uses is settled until the frame is taken.
    void allowPreparing();

    // The frame decoded ahead, or, when none was started, the next one
    // decoded now.
    DecodedFrame next() override;
    // Drops the frame decoded ahead.
    std::optional<std::int64_t> seek(std::int64_t key) override;
    std::int64_t keyframeAtOrBefore(std::int64_t ts) override;

private:
    enum class Slot { Empty, Decoding, Ready };

    // Waits until `frames_` and slot_ are the player's thread's again.
    std::unique_lock<std::mutex> finished();
    void run();
    // Sets state_ and its mirror; the caller holds the mutex.
    void setState(Slot state);
    // Waits at most `most`, without the mutex and without sleeping, until
    // `done` holds for the state.
    void spinUntil(bool (*done)(Slot), std::chrono::microseconds most) const;

    FrameSource& frames_;
    FramePreparer* const preparer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot state_ = Slot::Empty;
    std::atomic<Slot> stateSeen_ = Slot::Empty; // state_, for spinning without the mutex
    DecodedFrame slot_; // holds a frame when Ready
    bool preparingAllowed_ = false;
    std::atomic<bool> wanted_ = false; // the player's thread waits for the slot
    bool stop_ = false;
    std::thread thread_; // last: starts when the rest is ready
};

} // namespace pladeno

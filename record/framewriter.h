// The recorder's writer thread: closed frames go to the frame script and the
// video off the capture thread, so that encoding and the disk never hold up
// the next capture. Pictures are the grabber's own buffers, taken by
// reference: no picture is copied on its way to the encoder.
//
// The hand-over:
// - One thread (the capture thread) makes the FrameWriter, calls push() and
//   finish() and destroys it. The writer thread alone touches the AviWriter
//   and the TextFile from construction until finish() returns or throws;
//   after that the capture thread may use them again (to finish and close).
// - A Picture is shared and its bytes never change while anyone holds it:
//   the capture thread may hand the same one to several frames (a frame
//   repeated for a late period) and keep holding it. The writer lets go of
//   each one once its frame is written, except that the AviWriter keeps the
//   last one written until the next is written or the video is finished
//   (the next frame is compared with it). Its memory goes back to what made
//   it (the grabber's buffers) when the last holder drops it, on either
//   thread, so what made it outlives every picture it made, including those
//   still queued in a FrameWriter and the one the AviWriter keeps.
// - At most `maxQueued` frames wait; push() blocks while that many do.
// - The first write that fails stops the writer and drops what is queued;
//   the next push() or finish() throws that failure. The script then holds a
//   line for each frame the video holds: a frame whose picture could not be
//   written takes its line back.
// - Destroying a FrameWriter without finish() lets the frame being written
//   end and drops the rest.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pladeno {

class AviWriter;

// A file written in pieces, each in the kernel's hands once written (a
// killed recorder keeps it). Errors throw Error("Cannot write PATH: reason").
class TextFile {
public:
    // Creates or empties the file.
    explicit TextFile(const std::filesystem::path& path);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Appends `text` whole or not at all: a write that fails midway is cut
    // off again before it throws.
    void write(const std::string& text);
    // The bytes written so far.
    std::uint64_t size() const { return size_; }
    // Cuts the file back to its first `bytes` (at most size()).
    void cutTo(std::uint64_t bytes);
    void close();

private:
    [[noreturn]] void fail(int error) const;

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// A captured picture: rows of the writer's stride from its first byte.
using Picture = std::shared_ptr<const std::uint8_t>;

// A black picture of `bytes`, whose memory is taken from the system only as
// it is read (a large one reads as the system's one page of zeros).
Picture blackPicture(std::size_t bytes);

// Writes each frame's script line, then its picture, in the order pushed.
class FrameWriter {
public:
    // Pictures are rows of `stride` bytes in the AviWriter's layout.
    FrameWriter(AviWriter& video, TextFile& script, int stride, std::size_t maxQueued);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Queues frame `index`; throws the writer's failure if it has failed.
    void push(std::string scriptLine, Picture picture, std::int64_t index);
    // Returns once every frame pushed is written; throws the writer's failure.
    void finish();

private:
    struct Job {
        std::string scriptLine;
        Picture picture;
        std::int64_t index = 0;
    };

    void run();

    AviWriter& video_;
    TextFile& script_;
    int stride_;
    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool writing_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: starts when the rest is ready
};

} // namespace pladeno

/*
 * Writes each frame's text line and picture from one background thread fed by a bounded queue.
 * push() adds a job, run() takes it out and writes it with the lock released, and finish() waits
 * until nothing is queued or being written. The three wait on one condition variable for different
 * things, hence notify_all() and a condition tested by each waiter. A failed write is kept in
 * failure_, ends run() and is rethrown to the caller.
 */
#include "record/framewriter.h"

#include "base/errors.h"
#include "record/aviwriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>

namespace pladeno {

TextFile::TextFile(const std::filesystem::path& path) : path_(path.string())
{
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        fail(errno);
}

TextFile::~TextFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TextFile::fail(int error) const
{
    throw Error("Cannot write " + path_ + ": " + std::system_category().message(error));
}

void TextFile::write(const std::string& text)
{
    // The kernel may take fewer bytes than asked: of 10 bytes it may take 6, and the next round
    // offers the 4 from offset 6.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first, because the calls below may overwrite errno; a write of 0 bytes sets no
            // errno and is told as EIO.
            const int error = n < 0 ? errno : EIO;
            // A line half written would read as a frame of its own.
            if (done > 0 && ::ftruncate(fd_, off_t(size_)) == 0)
                ::lseek(fd_, off_t(size_), SEEK_SET);
            fail(error);
        }
        done += std::size_t(n);
    }
    // Counted only once the whole text is out, so that until then size_ is the length to cut back
    // to.
    size_ += done;
}

void TextFile::cutTo(std::uint64_t bytes)
{
    if (bytes >= size_)
        return;
    // Truncating leaves the file offset where it was; without the seek the next write would leave
    // a gap of zero bytes.
    if (::ftruncate(fd_, off_t(bytes)) != 0 || ::lseek(fd_, off_t(bytes), SEEK_SET) < 0)
        fail(errno);
    size_ = bytes;
}

void TextFile::close()
{
    const int r = ::close(fd_);
    // Forgotten before a failure can throw, so that the destructor does not close a number that
    // may by then belong to another file.
    fd_ = -1;
    if (r != 0)
        fail(errno);
}

Picture blackPicture(std::size_t bytes)
{
    // calloc() hands a large block over as fresh pages, known to be zero.
    auto* zeros = static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(bytes, 1), 1));
    if (!zeros)
        throw std::bad_alloc();
    return Picture(zeros, [](const std::uint8_t* p) { std::free(const_cast<std::uint8_t*>(p)); });
}

FrameWriter::FrameWriter(AviWriter& video, TextFile& script, int stride, std::size_t maxQueued)
    : video_(video), script_(script), stride_(stride), maxQueued_(maxQueued), thread_([this] { run(); })
{
}

FrameWriter::~FrameWriter()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FrameWriter::push(std::string scriptLine, Picture picture, std::int64_t index)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < maxQueued_ || failure_; });
    if (failure_)
        std::rethrow_exception(failure_);
    queue_.push_back(Job{std::move(scriptLine), std::move(picture), index});
    changed_.notify_all();
}

void FrameWriter::finish()
{
    std::unique_lock lock(mutex_);
    // run() takes a job out of the queue before writing it, so an empty queue alone does not mean
    // the last frame is written.
    changed_.wait(lock, [this] { return (queue_.empty() && !writing_) || failure_; });
    if (failure_)
        std::rethrow_exception(failure_);
}

void FrameWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || stop_; });
        if (stop_)
            return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        std::exception_ptr failed;
        const std::uint64_t scriptBefore = script_.size();
        try {
            script_.write(job.scriptLine);
            video_.writeFrame(std::move(job.picture), stride_, job.index);
        } catch (...) {
            failed = std::current_exception();
            // The frame did not reach the video: neither may its line stay.
            try {
                script_.cutTo(scriptBefore);
            } catch (const Error&) {
            }
        }
        job.picture.reset(); // back to the grabber before the capture needs it
        lock.lock();
        writing_ = false;
        if (failed) {
            failure_ = failed;
            queue_.clear();
        }
        changed_.notify_all();
        if (failed)
            return;
    }
}

} // namespace pladeno

#include "record/framewriter.h"

#include "base/errors.h"
#include "record/aviwriter.h"

#include <algorithm>

namespace pladeno {

TextFile::TextFile(const std::filesystem::path& path) : path_(path.string())
{
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_)
        throw Error("Cannot write " + path_);
}

TextFile::~TextFile()
{
    if (file_)
        std::fclose(file_);
}

void TextFile::write(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
        throw Error("Cannot write " + path_);
}

void TextFile::close()
{
    const int r = std::fclose(file_);
    file_ = nullptr;
    if (r != 0)
        throw Error("Cannot write " + path_);
}

PicturePool::Picture PicturePool::copyOf(const std::uint8_t* data)
{
    std::unique_ptr<std::vector<std::uint8_t>> buffer;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!buffer)
        buffer = std::make_unique<std::vector<std::uint8_t>>(bytes_);
    std::copy(data, data + bytes_, buffer->begin());
    return Picture(buffer.release(), [this](const std::vector<std::uint8_t>* done) {
        std::lock_guard lock(mutex_);
        spare_.emplace_back(const_cast<std::vector<std::uint8_t>*>(done));
    });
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

void FrameWriter::push(std::string scriptLine, PicturePool::Picture picture, std::int64_t index)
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
        try {
            script_.write(job.scriptLine);
            video_.writeFrame(job.picture->data(), stride_, job.index);
        } catch (...) {
            failed = std::current_exception();
        }
        job.picture.reset(); // back to the pool before the capture needs it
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

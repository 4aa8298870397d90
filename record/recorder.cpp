#include "record/recorder.h"

#include "base/errors.h"
#include "demo/demofolder.h"
#include "record/aviwriter.h"
#include "demo/framescriptwriter.h"
#include "record/keycodes.h"
#include "record/stepannotation.h"
#include "record/timeline.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pladeno {

namespace {

std::atomic<int> g_stopSignal{0};

void onStopSignal(int signal)
{
    g_stopSignal = signal;
}

std::int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The output folder, made when missing. Annotation files of an earlier
// recording would belong to other frames, so a folder holding any, misnamed
// ones among them, is refused rather than emptied: they are an author's work.
std::filesystem::path prepareFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path dir(folder);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec))
        throw Error("Cannot make the folder " + folder);
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (namesAnnotationOrNearMiss(entry.path().filename().string()))
            throw Error(folder + " already holds annotation files (" + entry.path().filename().string()
                        + "); record into a new folder or move them away");
    return dir;
}

class TextFile {
public:
    explicit TextFile(const std::filesystem::path& path) : path_(path.string())
    {
        file_ = std::fopen(path_.c_str(), "wb");
        if (!file_)
            throw Error("Cannot write " + path_);
    }
    ~TextFile()
    {
        if (file_)
            std::fclose(file_);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // On disk (in the kernel's hands) before it returns.
    void write(const std::string& text)
    {
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
            throw Error("Cannot write " + path_);
    }
    void close()
    {
        const int r = std::fclose(file_);
        file_ = nullptr;
        if (r != 0)
            throw Error("Cannot write " + path_);
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

void writeWholeFile(const std::filesystem::path& path, const std::string& text)
{
    TextFile f(path);
    f.write(text);
    f.close();
}

// Captured pictures, shared by the frames that show them; a picture's buffer
// goes back to the pool when its last frame is written, so that a steady
// recording allocates no new ones.
class PicturePool {
public:
    using Picture = std::shared_ptr<const std::vector<std::uint8_t>>;
    explicit PicturePool(std::size_t bytes) : bytes_(bytes) {}

    Picture copyOf(const std::uint8_t* data)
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

private:
    std::size_t bytes_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> spare_;
};

// Writes the closed frames on a thread of its own, each frame's script line
// before its picture and in frame order, so that encoding and the disk never
// hold up the next capture. At most `maxQueued` frames wait; more make the
// capture wait (and count late). A failure to write ends the recording at
// the next push() or at finish().
class FrameWriter {
public:
    FrameWriter(AviWriter& video, TextFile& script, int stride, std::size_t maxQueued)
        : video_(video), script_(script), stride_(stride), maxQueued_(maxQueued), thread_([this] { run(); })
    {
    }
    ~FrameWriter()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    void push(std::string scriptLine, PicturePool::Picture picture, std::int64_t index)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < maxQueued_ || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        queue_.push_back(Job{std::move(scriptLine), std::move(picture), index});
        changed_.notify_all();
    }

    // Returns once every frame pushed is written.
    void finish()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return (queue_.empty() && !writing_) || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    struct Job {
        std::string scriptLine;
        PicturePool::Picture picture;
        std::int64_t index = 0;
    };

    void run()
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

// The X server as the recorder uses it: the screen, the pointer, and raw
// button and key events of every device, which come whatever window has the
// pointer or the focus.
class XInputWatch {
public:
    XInputWatch()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            throw Error("Cannot open the X display (is DISPLAY set?)");
        root_ = DefaultRootWindow(display_);
        int event = 0, error = 0;
        int major = 2, minor = 0;
        if (!XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error)
            || XIQueryVersion(display_, &major, &minor) != Success)
            throw Error("The X server has no XInput 2 extension, which recording keys and clicks needs");
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawButtonPress);
        XISelectEvents(display_, root_, &mask, 1);
        XFlush(display_);
    }
    ~XInputWatch() { XCloseDisplay(display_); }
    XInputWatch(const XInputWatch&) = delete;
    XInputWatch& operator=(const XInputWatch&) = delete;

    Display* display() const { return display_; }
    int fd() const { return ConnectionNumber(display_); }
    Size screen() const
    {
        return {DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
    }
    Point pointer() const
    {
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display_, root_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }
    std::optional<CaptureArea> windowArea(Window window) const
    {
        XWindowAttributes attributes;
        XSync(display_, False);
        const auto oldHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const Status got = XGetWindowAttributes(display_, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        const bool placed = got && XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
        XSync(display_, False);
        XSetErrorHandler(oldHandler);
        if (!placed)
            return std::nullopt;
        return CaptureArea{attributes.width, attributes.height, x, y};
    }

    struct Input {
        bool isClick = false;
        KeySym keysym = 0;
    };
    // Events that have arrived, without waiting.
    std::vector<Input> pending()
    {
        std::vector<Input> inputs;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != xiOpcode_ || !XGetEventData(display_, cookie))
                continue;
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (cookie->evtype == XI_RawButtonPress && raw->detail >= 1 && raw->detail <= 3)
                inputs.push_back({true, 0});
            else if (cookie->evtype == XI_RawKeyPress)
                inputs.push_back({false, XkbKeycodeToKeysym(display_, KeyCode(raw->detail), 0, 0)});
            XFreeEventData(display_, cookie);
        }
        return inputs;
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    int xiOpcode_ = 0;
};

// libavdevice's X11 grabber over one rectangle, pointer not drawn. Its own
// pacing is set far above the recording's rate so that it never waits: the
// recorder decides when each picture is taken.
class ScreenGrab {
public:
    explicit ScreenGrab(const CaptureArea& area)
    {
        avdevice_register_all();
        const AVInputFormat* grabber = av_find_input_format("x11grab");
        if (!grabber)
            throw Error("This FFmpeg has no X11 grabber (x11grab)");
        AVDictionary* options = nullptr;
        const std::string size = std::to_string(area.width) + "x" + std::to_string(area.height);
        av_dict_set(&options, "video_size", size.c_str(), 0);
        av_dict_set(&options, "framerate", "1000", 0);
        av_dict_set(&options, "draw_mouse", "0", 0);
        av_dict_set_int(&options, "grab_x", area.x, 0);
        av_dict_set_int(&options, "grab_y", area.y, 0);
        const char* display = std::getenv("DISPLAY");
        const int r = avformat_open_input(&input_, display ? display : ":0", grabber, &options);
        av_dict_free(&options);
        if (r < 0)
            throw Error("Cannot capture the screen area " + size + "+" + std::to_string(area.x) + "+"
                        + std::to_string(area.y) + ": " + ffmpegError(r));
        packet_ = av_packet_alloc();
        const AVCodecParameters* par = input_->streams[0]->codecpar;
        if (par->format != AV_PIX_FMT_BGR0 && par->format != AV_PIX_FMT_BGRA)
            throw Error(std::string("The screen's pixel format is not supported (") +
                        av_get_pix_fmt_name(AVPixelFormat(par->format)) + "); a 24-bit screen is needed");
        stride_ = par->width * 4;
    }
    ~ScreenGrab()
    {
        av_packet_free(&packet_);
        avformat_close_input(&input_);
    }
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    // Takes a picture now; valid until the next grab.
    const AVPacket& grab()
    {
        av_packet_unref(packet_);
        const int r = av_read_frame(input_, packet_);
        if (r < 0)
            throw Error("Screen capture failed: " + ffmpegError(r));
        return *packet_;
    }
    int stride() const { return stride_; }

private:
    AVFormatContext* input_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stride_ = 0;
};

CaptureArea chooseArea(const RecordOptions& options, XInputWatch& x)
{
    const Size screen = x.screen();
    CaptureArea area{screen.width, screen.height, 0, 0};
    if (options.area) {
        area = *options.area;
    } else if (options.window) {
        const auto placed = x.windowArea(Window(*options.window));
        if (!placed)
            throw Error("No window with the id " + std::to_string(*options.window));
        area = *placed;
    }
    // What lies outside the screen cannot be grabbed.
    const int right = std::min(area.x + area.width, screen.width);
    const int bottom = std::min(area.y + area.height, screen.height);
    area.x = std::max(area.x, 0);
    area.y = std::max(area.y, 0);
    area.width = right - area.x;
    area.height = bottom - area.y;
    AviWriter::codecSize(options.codec, area.width, area.height);
    if (area.width <= 0 || area.height <= 0)
        throw Error("The area to record lies outside the screen");
    return area;
}

// On a terminal, one line updated in place; elsewhere (a log, a script) only
// the final figures, once.
class StatusLine {
public:
    StatusLine(bool live, bool summary) : live_(live), summary_(summary) {}
    void show(std::int64_t elapsedUs, std::int64_t frames, std::int64_t late)
    {
        if (!live_ || elapsedUs - lastShown_ < 250000)
            return;
        lastShown_ = elapsedUs;
        print("\r", elapsedUs, frames, late, " (Ctrl+C stops) ");
    }
    void end(std::int64_t elapsedUs, std::int64_t frames, std::int64_t late)
    {
        if (live_)
            print("\r", elapsedUs, frames, late, "                \n");
        else if (summary_)
            print("", elapsedUs, frames, late, "\n");
    }

private:
    static void print(const char* start, std::int64_t elapsedUs, std::int64_t frames, std::int64_t late, const char* tail)
    {
        const std::int64_t s = elapsedUs / 1000000;
        std::fprintf(stderr, "%srecording %02lld:%02lld  frames %lld  late %lld %s", start, (long long)(s / 60),
                     (long long)(s % 60), (long long)frames, (long long)late, tail);
        std::fflush(stderr);
    }

    bool live_;
    bool summary_;
    std::int64_t lastShown_ = -1000000;
};

void installStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

void recordScreen(const RecordOptions& options)
{
    installStopSignals();
    XInputWatch x;
    KeySym stopKey = NoSymbol;
    if (!options.stopKey.empty()) {
        stopKey = XStringToKeysym(options.stopKey.c_str());
        if (stopKey == NoSymbol)
            throw Error("No X key is named '" + options.stopKey + "' (try Pause, Scroll_Lock or F12)");
    }
    const CaptureArea area = chooseArea(options, x);
    const std::filesystem::path folder = prepareFolder(options.outputFolder);

    // The delay lets the author switch to the program to record.
    const std::int64_t delayEnd = nowUs() + std::int64_t(options.delay * 1e6);
    while (!g_stopSignal && nowUs() < delayEnd)
        ::usleep(useconds_t(std::min<std::int64_t>(20000, std::max<std::int64_t>(0, delayEnd - nowUs()))));
    if (g_stopSignal)
        return;

    ScreenGrab grab(area);
    AviWriter video((folder / kVideoFileName).string(), area.width, area.height, options.fps, 1, options.codec);
    TextFile script(folder / kScriptFileName);
    RecordingTimeline timeline(options.fps);
    StatusLine status(!options.quiet && ::isatty(STDERR_FILENO), !options.quiet);
    const std::size_t pictureBytes = std::size_t(grab.stride()) * std::size_t(area.height);
    PicturePool pictures(pictureBytes);
    const std::vector<std::uint8_t> black(pictureBytes);
    PicturePool::Picture picture = pictures.copyOf(black.data());
    // Up to about 128 MB of pictures, at least two and at most two seconds.
    const std::size_t maxQueued = std::clamp<std::size_t>((std::size_t(128) << 20) / std::max<std::size_t>(pictureBytes, 1),
                                                          2, std::size_t(2 * options.fps));
    FrameWriter writer(video, script, grab.stride(), maxQueued);
    int stepNumber = 0;
    const Size areaSize{area.width, area.height};

    const auto emit = [&](const std::vector<ClosedFrame>& frames) {
        for (const ClosedFrame& f : frames) {
            writer.push(frameScriptLine(f.position, f.keyCode), picture, f.index);
            if (!options.steps)
                continue;
            const auto name = folder / annotationFileName(f.index);
            if (f.clicked)
                writeWholeFile(name, clickStepAnnotation(f.position, areaSize, ++stepNumber));
            else if (f.keyCode > 0 && canBeKeyStep(f.keyCode))
                writeWholeFile(name, keyStepAnnotation(f.keyCode, f.position, areaSize, ++stepNumber));
        }
    };
    const auto relative = [&](Point p) { return Point{p.x - area.x, p.y - area.y}; };

    x.pending(); // what happened before the start is not recorded
    const std::int64_t start = nowUs();
    bool stopped = false;
    const auto takeInput = [&]() {
        for (const auto& input : x.pending()) {
            const std::int64_t t = nowUs() - start;
            if (input.isClick) {
                timeline.click(t, relative(x.pointer()));
            } else if (stopKey != NoSymbol && input.keysym == stopKey) {
                stopped = true;
            } else if (!isModifierKeysym(std::uint32_t(input.keysym))) {
                const int code = virtualKeyFromKeysym(std::uint32_t(input.keysym));
                if (code > 0)
                    timeline.key(t, code);
            }
        }
    };

    std::int64_t next = 0;
    for (;;) {
        const std::int64_t due = timeline.frameTime(next);
        if (options.duration && due >= std::int64_t(*options.duration * 1e6 + 0.5))
            break;
        // Wait for the period while watching the keys, the clicks and the signals.
        for (;;) {
            takeInput();
            const std::int64_t left = due - (nowUs() - start);
            if (stopped || g_stopSignal || left <= 0)
                break;
            pollfd fd{x.fd(), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<std::int64_t>((left + 999) / 1000, 50)));
        }
        if (stopped || g_stopSignal)
            break;
        const AVPacket& shot = grab.grab();
        const std::int64_t t = nowUs() - start;
        const Point pointer = relative(x.pointer());
        if (shot.size < grab.stride() * area.height)
            throw Error("Screen capture gave a short picture");
        bool used = false;
        emit(timeline.capture(t, pointer, &used));
        if (used)
            picture = pictures.copyOf(shot.data);
        next = timeline.frameAt(t) + 1;
        status.show(t, timeline.closedFrames(), timeline.repeatedFrames());
    }
    takeInput();
    emit(timeline.finish());
    writer.finish();
    video.finish();
    script.close();
    status.end(nowUs() - start, timeline.closedFrames(), timeline.repeatedFrames());
}

void importVideo(const RecordOptions& options)
{
    AVFormatContext* input = nullptr;
    int r = avformat_open_input(&input, options.importFile.c_str(), nullptr, nullptr);
    if (r < 0)
        throw Error("Cannot open " + options.importFile + ": " + ffmpegError(r));
    struct Closer {
        AVFormatContext** input;
        AVCodecContext* decoder = nullptr;
        AVFrame* frame = nullptr;
        AVPacket* packet = nullptr;
        SwsContext* convert = nullptr;
        ~Closer()
        {
            sws_freeContext(convert);
            av_packet_free(&packet);
            av_frame_free(&frame);
            avcodec_free_context(&decoder);
            avformat_close_input(input);
        }
    } c{&input};
    if ((r = avformat_find_stream_info(input, nullptr)) < 0)
        throw Error("Cannot read " + options.importFile + ": " + ffmpegError(r));
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        throw Error(options.importFile + " holds no video this FFmpeg can decode");
    AVStream* stream = input->streams[index];
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        throw Error(options.importFile + " does not say its frame rate");
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 1 << 30);
    c.decoder = avcodec_alloc_context3(codec);
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.decoder || !c.frame || !c.packet)
        throw Error("Out of memory");
    avcodec_parameters_to_context(c.decoder, stream->codecpar);
    if ((r = avcodec_open2(c.decoder, codec, nullptr)) < 0)
        throw Error("Cannot decode " + options.importFile + ": " + ffmpegError(r));
    int width = c.decoder->width, height = c.decoder->height;
    AviWriter::codecSize(options.codec, width, height);
    if (width <= 0 || height <= 0)
        throw Error(options.importFile + " has no picture size");
    const std::filesystem::path folder = prepareFolder(options.outputFolder);
    AviWriter video((folder / kVideoFileName).string(), width, height, rate.num, rate.den, options.codec);
    std::vector<std::uint8_t> picture(std::size_t(width) * 4 * std::size_t(height));
    std::int64_t written = 0;
    std::int64_t first = AV_NOPTS_VALUE;
    const auto take = [&]() {
        for (;;) {
            const int got = avcodec_receive_frame(c.decoder, c.frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            if (got < 0)
                throw Error("Cannot decode " + options.importFile + ": " + ffmpegError(got));
            c.convert = sws_getCachedContext(c.convert, c.frame->width, c.frame->height,
                                             AVPixelFormat(c.frame->format), width, height, AV_PIX_FMT_BGR0,
                                             SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (!c.convert)
                throw Error("Cannot convert the pictures of " + options.importFile);
            std::uint8_t* planes[4] = {picture.data(), nullptr, nullptr, nullptr};
            const int strides[4] = {width * 4, 0, 0, 0};
            sws_scale(c.convert, c.frame->data, c.frame->linesize, 0, c.frame->height, planes, strides);
            // Frame number from the time stamp, so that a variable-rate
            // source keeps its timing: gaps repeat a picture, extras drop.
            std::int64_t n = written;
            const std::int64_t ts = c.frame->best_effort_timestamp;
            if (ts != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE)
                    first = ts;
                n = av_rescale_q(ts - first, stream->time_base, AVRational{rate.den, rate.num});
            }
            if (n < written)
                continue;
            while (written <= n)
                video.writeFrame(picture.data(), width * 4, written++);
            av_frame_unref(c.frame);
        }
    };
    while (av_read_frame(input, c.packet) >= 0) {
        if (c.packet->stream_index == index && avcodec_send_packet(c.decoder, c.packet) >= 0)
            take();
        av_packet_unref(c.packet);
    }
    avcodec_send_packet(c.decoder, nullptr);
    take();
    if (written == 0)
        throw Error(options.importFile + " gave no picture");
    video.finish();
}

} // namespace pladeno

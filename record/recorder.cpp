/*
 * Records the screen into a take folder, or re-encodes an existing video into one. While
 * recording, a single loop waits for each frame's due time, reads the input, grabs the screen and
 * hands both to the timeline. Frames the timeline closes go through the step maker, and what comes
 * out is queued for the video and the script. Gestures are tied to their frames, releases and
 * control names by the tag the step maker gives them. Both jobs write into the unfinished folder
 * and put the files in place as their last step, so a failure before that leaves them there.
 */
#include "record/recorder.h"

#include "base/errors.h"
#include "demo/demofolder.h"
#include "record/aviwriter.h"
#include "record/controlname.h"
#include "video/ffmpegerror.h"
#include "demo/framescriptwriter.h"
#include "record/framewriter.h"
#include "record/inputwatch.h"
#include "record/keycodes.h"
#include "record/screengrab.h"
#include "record/statusline.h"
#include "record/stepmaker.h"
#include "record/takefolder.h"
#include "record/timeline.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pladeno {

namespace {

// The number of the last stop signal, 0 until one arrives. The handler does nothing but set it;
// the delay and the recording loop look at it, and the end of the recording tells SIGINT from the
// others by it.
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

// Annotation files of an earlier recording would belong to other frames, so
// a folder holding any, misnamed ones among them, is refused rather than
// emptied: they are an author's work.
void refuseAnnotations(const TakeFolder& take, const std::string& folder)
{
    // With ec, a folder that cannot be opened, such as one not there yet, gives no entries instead
    // of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(take.folder(), ec))
        if (namesAnnotationOrNearMiss(entry.path().filename().string()))
            throw Error(folder + " already holds annotation files (" + entry.path().filename().string()
                        + "); record into a new folder or move them away");
}

// Runs `write`, which writes the take's files; a failure then also says
// where what was written until then is.
template <typename Write>
void writeTake(const TakeFolder& take, Write write)
{
    try {
        write();
    } catch (const Error& error) {
        // With no files left behind there is no place to name, so the error goes on unchanged.
        if (!take.hasUnfinishedFiles())
            throw;
        throw Error(std::string(error.what()) + "; what was written until then is in " + take.unfinished().string());
    }
}

// A step file is there whole or not at all: an empty one would stop the
// player.
void writeWholeFile(const std::filesystem::path& path, const std::string& text)
{
    // close() stands inside the try so that a failure there removes the file too. The removal
    // takes ec so that its own failure cannot hide the first error.
    try {
        TextFile f(path);
        f.write(text);
        f.close();
    } catch (const Error&) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
}

std::string geometryText(const CaptureArea& area)
{
    // A negative offset comes out as "+-10", which X geometry also uses for a place left of or
    // above the screen.
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x) + "+"
           + std::to_string(area.y);
}

// The explicit area goes before the window, and without either the whole screen is taken. The
// window's place is read once, so the area stays put if the window moves later.
CaptureArea chooseArea(const RecordOptions& options, const InputWatch& x)
{
    const Size screen = x.screen();
    CaptureArea area{screen.width, screen.height, 0, 0};
    std::string asked;
    if (options.area) {
        area = *options.area;
        asked = "--area " + geometryText(area);
    } else if (options.window) {
        const auto placed = x.windowArea(*options.window);
        if (!placed)
            throw Error("No window with the id " + std::to_string(*options.window));
        area = *placed;
        asked = "the window's area " + geometryText(area);
    }
    // What lies outside the screen cannot be grabbed.
    const CaptureArea whole = area;
    // The far edges must be worked out before x and y are raised to 0. A window 800 wide at x =
    // -100 ends at 700 and keeps a width of 700; with x raised first it would seem to reach 800.
    const int right = std::min(area.x + area.width, screen.width);
    const int bottom = std::min(area.y + area.height, screen.height);
    area.x = std::max(area.x, 0);
    area.y = std::max(area.y, 0);
    area.width = right - area.x;
    area.height = bottom - area.y;
    // Compared before codecSize() sees the size, so that only the screen's edges count as a cut.
    const bool cut = area != whole;
    AviWriter::codecSize(options.codec, area.width, area.height);
    // An area wholly outside gives a size of zero or less: x = 2000 on a screen 1920 wide leaves
    // 1920 - 2000 = -80.
    if (area.width <= 0 || area.height <= 0)
        throw Error("The area to record lies outside the screen");
    if (cut)
        std::fprintf(stderr,
                     "pladeno-record: warning: %s reaches outside the %dx%d screen; it was cut to %s, which is "
                     "recorded\n",
                     asked.c_str(), screen.width, screen.height, geometryText(area).c_str());
    return area;
}

// The recording itself, into `folder`, until it is stopped; true when it
// ended because the X server went away.
bool recordFrames(const RecordOptions& options, InputWatch& x, const CaptureArea& area, std::uint32_t stopKey,
                  const std::filesystem::path& folder);

void installStopSignals()
{
    // The flags stay 0, without SA_RESTART, so a signal cuts usleep() and poll() short and the
    // loops see g_stopSignal soon.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The terminal closing is no reason to lose the recording.
    sigaction(SIGHUP, &action, nullptr);
    // A write to a lost X server fails instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

void recordScreen(const RecordOptions& options)
{
    // Comes before the connection to the X server, so that SIGPIPE is already ignored and a stop
    // during the delay is noticed.
    installStopSignals();
    InputWatch x;
    std::uint32_t stopKey = 0;
    if (!options.stopKey.empty()) {
        stopKey = InputWatch::keysymNamed(options.stopKey);
        if (stopKey == 0)
            throw Error("No X key is named '" + options.stopKey + "' (try Pause, Scroll_Lock or F12)");
    }
    // The stop key and the area are checked before the take folder is set up, so a wrong option
    // ends the run before the output is touched.
    const CaptureArea area = chooseArea(options, x);
    TakeFolder output(options.outputFolder, {std::string(kVideoFileName), std::string(kScriptFileName)}, options.replace);
    refuseAnnotations(output, options.outputFolder);
    // The take's files are written here and put in place at the end.
    const std::filesystem::path folder = output.unfinished();

    // The delay lets the author switch to the program to record.
    const std::int64_t delayEnd = nowUs() + std::int64_t(options.delay * 1e6);
    // Sleeps at most 20 ms at a time to look at the stop signal. The lower bound of 0 matters
    // because time passes between the two clock readings, and a negative rest would turn into a
    // huge unsigned sleep.
    while (!g_stopSignal && nowUs() < delayEnd)
        ::usleep(useconds_t(std::min<std::int64_t>(20000, std::max<std::int64_t>(0, delayEnd - nowUs()))));
    // Stopped before the first frame: the function returns without putting anything in place.
    if (g_stopSignal)
        return;

    bool serverGone = false;
    writeTake(output, [&] { serverGone = recordFrames(options, x, area, stopKey, folder); });
    // Comes before the error below, so that a recording cut off by a lost server is still in its
    // final place when the caller hears of it.
    output.putInPlace();
    if (serverGone)
        throw Error("The X server " + x.displayName() + " went away (it ended or crashed); what was recorded until "
                    "then is in " + options.outputFolder);
}

namespace {

// Frames lag behind captures: a capture closes the frames before it, which are then written with
// the picture held until then. Input is stamped with the time since start at which it was read,
// the same scale the captures use.
bool recordFrames(const RecordOptions& options, InputWatch& x, const CaptureArea& area, std::uint32_t stopKey,
                  const std::filesystem::path& folder)
{
    ScreenGrab grab(area);
    AviWriter video((folder / kVideoFileName).string(), area.width, area.height, options.fps, 1, options.codec);
    TextFile script(folder / kScriptFileName);
    RecordingTimeline timeline(options.fps);
    StatusLine status(!options.quiet && ::isatty(STDERR_FILENO), !options.quiet, options.stopKey);
    const std::size_t pictureBytes = std::size_t(grab.stride()) * std::size_t(area.height);
    // Black until the first capture.
    Picture picture = blackPicture(pictureBytes);
    // When the held picture was last confirmed by a capture, in microseconds since start.
    std::int64_t pictureTime = 0;
    // Up to about 128 MB of pictures, at least two and at most two seconds.
    const std::size_t maxQueued = std::clamp<std::size_t>((std::size_t(128) << 20) / std::max<std::size_t>(pictureBytes, 1),
                                                          2, std::size_t(2 * options.fps));
    // At 1920x1080 and 4 bytes a pixel a picture takes 8294400 bytes, so 16 may wait; at 10 fps
    // the bound of two seconds would be 20. The frame rate must be at least 1, or the upper bound
    // would fall below the lower one.
    FrameWriter writer(video, script, grab.stride(), maxQueued);
    const Size areaSize{area.width, area.height};
    StepMakerOptions makerOptions;
    makerOptions.fps = options.fps;
    makerOptions.steps = options.steps;
    makerOptions.area = areaSize;
    // Rounded to the nearest frame, but at least one: 0.25 s at 10 fps is 3 frames, 0.01 s is 1.
    if (options.idleLimit)
        makerOptions.idleLimitFrames = std::max(1, int(*options.idleLimit * options.fps + 0.5));
    StepMaker maker(makerOptions);
    ControlNamer namer(options.steps, !options.quiet);

    // The step file takes its name from the same index that is pushed with the picture, which
    // keeps the step and its frame together.
    const auto write = [&](const std::vector<MadeFrame>& frames) {
        for (const MadeFrame& m : frames) {
            writer.push(frameScriptLine(m.position, m.keyCode), m.picture, m.index);
            if (!m.stepFile.empty())
                writeWholeFile(folder / annotationFileName(std::int32_t(m.index)), m.stepFile);
        }
    };
    // Uses whatever picture and pictureTime hold at the moment, so after a capture it must run
    // before they are replaced.
    const auto emit = [&](const std::vector<ClosedFrame>& frames) {
        for (const ClosedFrame& f : frames)
            write(maker.frame(f, picture, pictureTime));
    };
    const auto relative = [&](Point p) { return Point{p.x - area.x, p.y - area.y}; };

    x.pending(); // what happened before the start is not recorded
    const std::int64_t start = nowUs();
    bool stopped = false;
    bool serverGone = false;
    std::map<int, std::int64_t> pressed; // button -> the tag of its press
    // Empties the input queue and then collects the control names found so far. Called on each
    // turn of the wait and once more after the loop, so that input just before the stop is kept.
    const auto takeInput = [&]() {
        for (const auto& input : x.pending()) {
            const std::int64_t t = nowUs() - start;
            using Kind = InputWatch::Input::Kind;
            if (input.kind == Kind::Key) {
                // Both keysyms are compared, so the stop key also works when a held modifier
                // changes what it produces. It makes no gesture of its own.
                if (stopKey != 0 && (input.key.keysym == stopKey || input.key.baseKeysym == stopKey)) {
                    stopped = true;
                } else if (!isModifierKeysym(input.key.keysym) && !isModifierKeysym(input.key.baseKeysym)) {
                    Gesture g;
                    g.kind = Gesture::Kind::Key;
                    g.t = t;
                    g.spot = relative(x.pointer());
                    g.key = input.key;
                    // maker.add() returns the tag by which the timeline's frame finds its gesture
                    // again.
                    timeline.key(t, typedCode(input.key), maker.add(g));
                }
            } else if (input.kind == Kind::ButtonDown) {
                const Point screenSpot = x.pointer();
                Gesture g;
                g.t = t;
                g.spot = relative(screenSpot);
                const bool left = input.button == 1;
                if (input.button >= 4) {
                    g.kind = Gesture::Kind::Wheel;
                    // Buttons 5 and 7 turn the wheel forward (1), 4 and 6 back (-1).
                    g.wheel = input.button == 5 || input.button == 7 ? 1 : -1;
                } else {
                    g.kind = left ? Gesture::Kind::Click
                                  : input.button == 3 ? Gesture::Kind::RightClick : Gesture::Kind::MiddleClick;
                    g.onOwnTerminal = x.pointerOverOwnTerminal();
                }
                // Only left clicks get a control name, and only while the namer is active. The
                // maker is told so at once, because the words come later through answers() and are
                // matched by the tag.
                const bool ask = left && namer.active();
                const std::int64_t tag = maker.add(g, ask);
                if (ask)
                    namer.ask(tag, screenSpot, x.topWindowUnderPointer(), input.atUs);
                // Kept until the release of the same button. Wheel buttons are not entered, so
                // their releases find nothing below and are passed over, as is a release whose
                // press came before the start.
                if (input.button <= 3)
                    pressed[input.button] = tag;
                // The turns of one scroll take one frame.
                if (!maker.merged(tag) || g.kind != Gesture::Kind::Wheel)
                    timeline.click(t, g.spot, tag);
            } else if (const auto down = pressed.find(input.button); down != pressed.end()) {
                maker.release(down->second, t, relative(x.pointer()));
                pressed.erase(down);
            }
        }
        // An answer may belong to a click of an earlier turn, which is why it carries the tag.
        for (const auto& [tag, words] : namer.answers())
            maker.name(tag, words);
    };

    std::int64_t next = 0;
    for (;;) {
        const std::int64_t due = timeline.frameTime(next);
        // The end is exclusive: a frame due exactly at the duration is not taken. With frames
        // 100000 us apart, 2 s gives frames 0 to 19.
        if (options.duration && due >= std::int64_t(*options.duration * 1e6 + 0.5))
            break;
        // Wait for the period while watching the keys, the clicks and the signals.
        for (;;) {
            // Stands before the time check, so input is read at least once a frame even when
            // captures run late and there is nothing to wait for.
            takeInput();
            const std::int64_t left = due - (nowUs() - start);
            if (stopped || g_stopSignal || left <= 0 || (serverGone = x.serverGone()))
                break;
            // Rounded up to whole milliseconds: 1500 us waits 2 ms, where rounding down would spin
            // with a wait of 0 at the end. The cap of 50 ms bounds how long a signal that falls
            // between the check and poll(), or a control name, goes unnoticed.
            pollfd fd{x.fd(), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<std::int64_t>((left + 999) / 1000, 50)));
        }
        if (stopped || g_stopSignal || serverGone)
            break;
        Picture shot;
        try {
            shot = grab.grab();
        } catch (const Error&) {
            // A failed grab may mean that the server is gone. The round trip finds out: if so, the
            // recording ends in the normal way and keeps its frames; otherwise the error goes on
            // to the caller.
            x.checkServer();
            if (!(serverGone = x.serverGone()))
                throw;
            break;
        }
        // Read after the grab, so a slow one counts at the time it was done, not when it was due.
        const std::int64_t t = nowUs() - start;
        const Point pointer = relative(x.pointer());
        bool used = false;
        emit(timeline.capture(t, pointer, &used));
        if (used) {
            // A screen that did not change shares the picture before it:
            // the held frames cost nothing, and a still stretch shows.
            if (std::memcmp(picture.get(), shot.get(), pictureBytes) != 0)
                picture = std::move(shot);
            // Set also when the picture stayed the same, since the screen was seen to look like
            // that at t.
            pictureTime = t;
        }
        // Goes on from the time really reached. If a capture ends within frame 3 though frame 1
        // was due, the next one waited for is 4; the missed ones are not grabbed afterwards.
        next = timeline.frameAt(t) + 1;
        status.show(t, timeline.closedFrames(), timeline.repeatedFrames());
    }
    // The keystroke that stopped the recording from its terminal may still
    // be on its way.
    if (!serverGone)
        x.checkServer();
    takeInput();
    // The order matters from here: the timeline gives up its last frames, then the maker what it
    // still holds, and the writer must have finished with the video and the script before these
    // are closed.
    emit(timeline.finish());
    write(maker.finish(g_stopSignal == SIGINT ? StepMaker::Stop::Interrupt : StepMaker::Stop::Other));
    writer.finish();
    video.finish();
    script.close();
    // A size that cannot be read is shown as 0 rather than failing a finished recording.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(folder / kVideoFileName, ec);
    status.end(nowUs() - start, {maker.madeFrames(), options.fps, timeline.repeatedFrames(), maker.stepsMade(),
                                 ec ? 0 : std::int64_t(bytes)});
    return serverGone;
}

} // namespace

// Decodes the best video stream, scales each picture to the size the codec takes and numbers it by
// its time stamp. The take folder is set up after the file has proved readable, so a bad file
// leaves the output alone.
void importVideo(const RecordOptions& options)
{
    AVFormatContext* input = nullptr;
    int r = avformat_open_input(&input, options.importFile.c_str(), nullptr, nullptr);
    if (r < 0)
        throw Error("Cannot open " + options.importFile + ": " + ffmpegError(r));
    // Frees the FFmpeg objects on each way out, exceptions included. The members start as null,
    // which the free functions accept, so it works however far the setup got.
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
    // The average rate is preferred, since it fits the length of the whole file; the stream's base
    // rate stands in when it is not known.
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        throw Error(options.importFile + " does not say its frame rate");
    // Brings the fraction to lowest terms: 50/2 becomes 25/1, 30000/1001 stays as it is.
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
    TakeFolder output(options.outputFolder, {std::string(kVideoFileName)}, options.replace);
    refuseAnnotations(output, options.outputFolder);
    // The take's files are written here and put in place at the end.
    const std::filesystem::path folder = output.unfinished();
    AviWriter video((folder / kVideoFileName).string(), width, height, rate.num, rate.den, options.codec);
    // One buffer for all frames, 4 bytes a pixel and rows without padding, matching the strides
    // given to sws_scale().
    std::vector<std::uint8_t> picture(std::size_t(width) * 4 * std::size_t(height));
    // The number of the next frame to write, and so also how many there are.
    std::int64_t written = 0;
    // The first time stamp seen; the others count from it, so a file that does not start at 0 gets
    // no leading gap.
    std::int64_t first = AV_NOPTS_VALUE;
    // Takes out all the decoder has ready, since one packet may give no frame or several. EAGAIN
    // means it wants more input, EOF that it has been emptied.
    const auto take = [&]() {
        for (;;) {
            const int got = avcodec_receive_frame(c.decoder, c.frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            if (got < 0)
                throw Error("Cannot decode " + options.importFile + ": " + ffmpegError(got));
            // Reuses the converter while size and format stay the same and makes a new one if they
            // change in mid-file.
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
                // With a time base of 1/1000 and 25 fps, a stamp 120 after the first is frame 120
                // / 1000 * 25 = 3.
                n = av_rescale_q(ts - first, stream->time_base, AVRational{rate.den, rate.num});
            }
            if (n < written)
                continue;
            // With written at 2 and n at 4 this picture becomes frames 2, 3 and 4, and written
            // ends at 5.
            while (written <= n)
                video.writeFrame(picture.data(), width * 4, written++);
            av_frame_unref(c.frame);
        }
    };
    while (av_read_frame(input, c.packet) >= 0) {
        // Packets of other streams, and those the decoder refuses, are passed over; the unref
        // below must run for them too.
        if (c.packet->stream_index == index && avcodec_send_packet(c.decoder, c.packet) >= 0)
            take();
        av_packet_unref(c.packet);
    }
    // The null packet marks the end of the input, which makes the decoder hand out the frames it
    // held back for reordering.
    avcodec_send_packet(c.decoder, nullptr);
    take();
    // Checked before the take is put in place, so an empty video does not end up there.
    if (written == 0)
        throw Error(options.importFile + " gave no picture");
    video.finish();
    output.putInPlace();
}

} // namespace pladeno

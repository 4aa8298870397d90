#include "record/screengrab.h"

#include "base/errors.h"
#include "video/ffmpegerror.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <cstdlib>
#include <string>

namespace pladeno {

// The grabber's own pacing is set far above any recording's rate so that it
// never waits: the recorder decides when each picture is taken.
ScreenGrab::ScreenGrab(const CaptureArea& area) : height_(area.height)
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
    if (par->format != AV_PIX_FMT_BGR0 && par->format != AV_PIX_FMT_BGRA) {
        const std::string format = av_get_pix_fmt_name(AVPixelFormat(par->format));
        av_packet_free(&packet_);
        avformat_close_input(&input_);
        throw Error("The screen's pixel format is not supported (" + format + "); a 24-bit screen is needed");
    }
    stride_ = par->width * 4;
}

ScreenGrab::~ScreenGrab()
{
    av_packet_free(&packet_);
    avformat_close_input(&input_);
}

std::shared_ptr<const std::uint8_t> ScreenGrab::grab()
{
    av_packet_unref(packet_);
    int r = av_read_frame(input_, packet_);
    // The grabber's packets are counted references to its buffers (shared
    // memory with the X server, or the server's reply): the picture keeps
    // its buffer out of the grabber's reuse for as long as it is held.
    if (r >= 0)
        r = av_packet_make_refcounted(packet_);
    if (r < 0)
        throw Error("Screen capture failed: " + ffmpegError(r));
    if (packet_->size < stride_ * height_)
        throw Error("Screen capture gave a short picture");
    AVBufferRef* buffer = packet_->buf;
    packet_->buf = nullptr;
    const std::uint8_t* data = packet_->data;
    av_packet_unref(packet_);
    return {data, [buffer](const std::uint8_t*) mutable { av_buffer_unref(&buffer); }};
}

} // namespace pladeno

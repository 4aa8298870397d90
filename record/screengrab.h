// Pictures of one rectangle of the X screen, taken when the recorder asks,
// through libavdevice's X11 grabber, without the pointer drawn in.
#pragma once

#include "record/recordoptions.h"

#include <cstdint>
#include <memory>

struct AVFormatContext;
struct AVPacket;

namespace pladeno {

class ScreenGrab {
public:
    // Opens the grabber on DISPLAY (":0" when unset). Throws Error when
    // FFmpeg has no X11 grabber, the area cannot be captured or the screen
    // is not 32 bits a pixel.
    explicit ScreenGrab(const CaptureArea& area);
    ~ScreenGrab();
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    // Takes a picture now: the area's rows, stride() bytes each, pixels as
    // B, G, R and an unused byte, in the grabber's own buffer, held by
    // reference and not copied. Nothing writes to it while it is held; it
    // goes back to the grabber for a later picture when the last holder lets
    // go, on any thread, and must be let go before the ScreenGrab is
    // destroyed. Throws Error when the capture fails or comes back short.
    std::shared_ptr<const std::uint8_t> grab();
    int stride() const { return stride_; }

private:
    AVFormatContext* input_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stride_ = 0;
    int height_ = 0;
};

} // namespace pladeno

// Pictures of one rectangle of the X screen, taken when the recorder asks,
// through libavdevice's X11 grabber, without the pointer drawn in.
#pragma once

#include "record/recordoptions.h"

#include <cstdint>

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
    // B, G, R and an unused byte. Valid until the next grab. Throws Error
    // when the capture fails or comes back short.
    const std::uint8_t* grab();
    int stride() const { return stride_; }

private:
    AVFormatContext* input_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stride_ = 0;
    int height_ = 0;
};

} // namespace pladeno

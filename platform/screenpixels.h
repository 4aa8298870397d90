// The rule for every program of ours on a scaled desktop: a position or size
// is the screen's device pixels, as in the recording, whatever scale factor
// the desktop or the user asks Qt for.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pladeno {

// Turns Qt's desktop scaling off for the application object made while it
// lives: no device pixel ratio on any screen or window (window geometry,
// QCursor and QScreen then speak device pixels) and a logical DPI of 96 (a
// point is 4/3 pixel, as at 96 dpi). Construct it before the QGuiApplication
// and call restore() once that exists, so that programs we start see the
// user's own settings.
class ScreenPixels {
public:
    ScreenPixels();
    ~ScreenPixels();
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;

    // Puts the environment back as it was; Qt has read it by then.
    void restore();

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace pladeno

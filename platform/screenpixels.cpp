#include "platform/screenpixels.h"

#include <cstdlib>

namespace pladeno {

namespace {

// What Qt 6.4 on X11 reads when the application object is made (measured):
// - Xft.dpi from the X resources (192 at 200 %) becomes the logical DPI, and
//   with QT_ENABLE_HIGHDPI_SCALING unset or 1 also a device pixel ratio of
//   logical DPI / 96: windows of half the size, the pointer in halves.
//   QT_ENABLE_HIGHDPI_SCALING=0 turns that ratio off.
// - QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS are applied even then, so
//   they go.
// - QT_FONT_DPI replaces the logical DPI, Xft.dpi's included. Without it a
//   10 pt message would be 27 px high at 192 dpi inside a window of the
//   block's pixel size, which was made for 13 px; Qt::AA_Use96Dpi does not
//   do it, because widgets (the message's QTextEdit) keep the screen's DPI.
// QT_AUTO_SCREEN_SCALE_FACTOR and QT_DEVICE_PIXEL_RATIO are Qt 5's and
// change nothing here.
struct Setting {
    const char* name;
    const char* value; // nullptr: unset
};
constexpr Setting kDevicePixels[] = {
    {"QT_ENABLE_HIGHDPI_SCALING", "0"},
    {"QT_SCALE_FACTOR", nullptr},
    {"QT_SCREEN_SCALE_FACTORS", nullptr},
    {"QT_FONT_DPI", "96"},
};

} // namespace

ScreenPixels::ScreenPixels()
{
    for (const Setting& s : kDevicePixels) {
        const char* old = std::getenv(s.name);
        saved_.emplace_back(s.name, old ? std::optional<std::string>(old) : std::nullopt);
        if (s.value)
            setenv(s.name, s.value, 1);
        else
            unsetenv(s.name);
    }
}

ScreenPixels::~ScreenPixels()
{
    restore();
}

void ScreenPixels::restore()
{
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    saved_.clear();
}

} // namespace pladeno

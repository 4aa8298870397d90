// What a playthrough carries from one parameter block to the next: the
// player keeps the information window's colour, caption, place and size, the
// arrow's name, place and colour, the picture's lines and interactive mode
// until a block sets them again, across annotation files. Applying a setting
// is the one reading of what it means; the player, the checker and the
// editor act on the result in their own ways.
#pragma once

#include "demo/annotationfile.h"
#include "demo/layout.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pladeno {

// A position as the player keeps it: the information window's and the
// arrow's are written relative to the video's top left corner, a picture's
// (and the information window's first place) are screen coordinates.
struct Coord {
    std::int64_t value = 0;
    bool videoRelative = false;

    // The coordinate on the screen whose video origin on this axis is
    // `origin`, in the player's 32-bit arithmetic, which wraps round.
    std::int32_t onScreen(std::int32_t origin) const;

    friend bool operator==(const Coord&, const Coord&) = default;
};

// The colour value the information window has before a block colours it:
// the desktop's window colour.
inline constexpr std::uint32_t kInfoFirstColor = 0x80000005u;

// What to do once a setting is applied.
struct CarriedStep {
    enum class Action {
        None,         // nothing more
        LoadArrow,    // show the built-in arrow arrowName() at graphicLeft, graphicTop
        LoadPicture,  // show the picture pictureName at its place and size, if the file is found
        Fail,         // the setting does not convert: playback stops with `message`
    };
    Action action = Action::None;
    std::string message;  // for Fail: the player's exact message

    friend bool operator==(const CarriedStep&, const CarriedStep&) = default;
};

struct CarriedSettings {
    std::uint32_t color = kInfoFirstColor;
    std::string caption = "Information";  // the value line's bytes, in the file's code page
    // The information window's place, relative to the video once a block
    // gives it, and its outer size; no size until a block gives one, the
    // window keeping its first size (kInfoFirstSize, of its inside).
    Coord infoLeft{kInfoFirstPlace.x, false};
    Coord infoTop{kInfoFirstPlace.y, false};
    std::optional<std::int64_t> infoWidth;
    std::optional<std::int64_t> infoHeight;
    std::string graphicName;
    std::string graphicColor;  // empty: no arrow is shown
    Coord graphicLeft;  // screen coordinates until a block gives one
    Coord graphicTop;
    std::string pictureName;
    std::int64_t pictureLeft = 0;  // screen coordinates
    std::int64_t pictureTop = 0;
    std::int64_t pictureWidth = 0;
    std::int64_t pictureHeight = 0;
    bool pictureTransparent = false;
    // Turned on and off by blocks; the player's right click also ends it.
    bool interactive = false;

    // Takes the setting's value into the settings. A setting that does not
    // convert changes nothing and says Fail with its message: it is the last
    // one a file gets to.
    CarriedStep apply(const AnnotationSetting& setting);

    // The built-in bitmap an arrow is loaded from: its name and colour code.
    std::string arrowName() const { return graphicName + graphicColor; }
    // An arrow is shown while the colour code last given is not empty.
    bool arrowWanted() const { return !graphicColor.empty(); }

    friend bool operator==(const CarriedSettings&, const CarriedSettings&) = default;
};

} // namespace pladeno

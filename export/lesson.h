// The lesson: what an exported demonstration hands the web player, and its
// form in lesson.js, a classic script that assigns
// `globalThis.PLADENO_LESSON = {...}` so that the page works from file://.
// The web player's web/src/lessonformat.js reads and checks the same form.
// Positions and sizes are in video pixels from the video's top-left corner.
#pragma once

#include "base/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pladeno::web {

struct LessonRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    friend bool operator==(const LessonRect&, const LessonRect&) = default;
};

// A source of the video; `type` a full MIME type with codecs, main first.
struct Rendition {
    std::string src;
    std::string type;
};

// An arrow or a picture: `src` a file of the package or a data: URL.
struct Placed {
    LessonRect place;
    std::string src;
    std::string alt;
};

// What the viewer must do to leave a visit, as the web player names it.
enum class VisitAction { Watch, Space, Key, Click, Quit };

struct Visit {
    std::int32_t frame = 0;
    std::optional<std::string> caption;   // UTF-8
    std::optional<std::string> html;      // sanitised; no window when absent
    std::optional<LessonRect> window;     // outer place and size
    std::optional<std::string> background; // a CSS colour, "#rrggbb"
    std::optional<Placed> arrow;
    std::vector<Placed> pictures;
    VisitAction action = VisitAction::Watch;
    std::int32_t key = 0;                 // for Key: the player's key code
    Point spot;                           // for Click
};

struct Lesson {
    std::string id;
    std::string title;
    Size video;
    LessonRect stage;
    std::int32_t frames = 0;
    // The renditions' frame rate, dwRate/dwScale.
    std::uint32_t rateNumerator = 0;
    std::uint32_t rateDenominator = 1;
    // Milliseconds each frame is shown: the player's frame period.
    std::int64_t periodMs = 0;
    // How the pointer moves between recorded positions: "recorded" or "glide".
    std::string pace = "recorded";
    std::vector<Rendition> renditions;
    std::vector<std::optional<Point>> pointer; // per frame
    std::vector<Visit> visits;                 // in frame order
    // How the lesson is played and where results go; each left out of the
    // JSON when unset, so the web player's defaults apply.
    std::optional<std::string> lms;            // "scorm12", "scorm2004", "cmi5"
    std::optional<std::string> mode;           // "watch", "practice", "test"
    std::vector<std::string> modes;            // the learner's choice; empty: none given
    std::optional<std::int32_t> tries;
    std::optional<std::int32_t> mastery;       // percent, 0..100
};

// What the stage shows by default: the smallest rectangle that holds the
// video (at 0, 0, `lesson.video` in size) and every window, arrow and
// picture of the visits, where each stands in video pixels. Empty places
// take no room.
LessonRect stageAround(const Lesson& lesson);

// The stage of a whole screen whose video stands at `origin`: the screen,
// and the video too where it reaches past the screen's edges.
LessonRect screenStage(Size screen, Point origin, Size video);

// The title an exported lesson takes when none is given: the demo folder's
// name (from its prefix), or "Pladeno" where the prefix names none.
std::string lessonTitle(const std::string& demoPrefix);

// The lesson as JSON. '<' is written as \u003c everywhere, so the text can
// stand inside an HTML script element whatever the messages hold.
std::string lessonJson(const Lesson& lesson);

// lesson.js: the classic script that hands the lesson to the page.
std::string lessonScript(const Lesson& lesson);

} // namespace pladeno::web

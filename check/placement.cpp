/*
 * Works out where the windows of each visit land on each given screen size and turns misfits into
 * warnings. Video-relative coordinates are shifted by the centred video's origin, clamped, and
 * compared as screen pixels. placementProblems gathers a visit's windows once, then tests them
 * against the screen edges and, where the viewer must click, against the click spot. It joins the
 * findings for several screens into one text, while videoSizeProblems gives one problem per
 * screen.
 */
#include "check/placement.h"
#include "demo/hitbox.h"
#include "demo/layout.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

namespace pladeno::check {

namespace {

// The player keeps windows within what an X window can have; pictures are
// made at most 8192 pixels on a side.
constexpr std::int64_t kWindowPositionLimit = 32767;
constexpr std::int64_t kWindowSideLimit = 32767;
constexpr std::int64_t kPictureSideLimit = 8192;

// The right and bottom edges are exclusive: left 10 and width 5 cover x 10 to 14, and a width of 0
// contains nothing.
struct ScreenRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool contains(std::int64_t x, std::int64_t y) const
    {
        return x >= left && y >= top && x < left + width && y < top + height;
    }
    bool inside(Size screen) const
    {
        // The far edge may equal the screen size: left 1000 and width 24 end at 1024 and fit a
        // 1024 wide screen.
        return left >= 0 && top >= 0 && left + width <= screen.width && top + height <= screen.height;
    }
};

// The origin is added before clamping, so the limit applies to the final position: a
// video-relative 10 with origin 112 gives 122, and a screen coordinate of 40000 gives 32767.
std::int64_t onScreen(Coord c, std::int32_t origin)
{
    const std::int64_t value = c.videoRelative ? c.value + origin : c.value;
    return std::clamp(value, -kWindowPositionLimit - 1, kWindowPositionLimit);
}

// A negative side becomes 0, and placementProblems does not report a window without area as
// off-screen.
ScreenRect place(const WindowPlace& w, Point origin, std::int64_t sideLimit)
{
    return ScreenRect{onScreen(w.left, origin.x), onScreen(w.top, origin.y), std::clamp<std::int64_t>(w.width, 0, sideLimit),
                      std::clamp<std::int64_t>(w.height, 0, sideLimit)};
}

std::string sizeText(Size s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

std::string rectText(const ScreenRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.width) + "x"
        + std::to_string(r.height);
}

// One window of a visit as the viewer sees it.
struct Shown {
    std::string what;
    const WindowPlace* place;
    std::int64_t sideLimit;
    const ArrowShape* shape;  // the arrow's own pixels; null for rectangles
    // The arrow and picture windows are only pictures: clicks on them reach
    // the player window beneath.
    bool takesClicks;
};

// The entries point into visit and arrowShape, so both must outlive the returned list.
std::vector<Shown> windowsOf(const FrameVisit& visit, const std::optional<ArrowShape>& arrowShape)
{
    std::vector<Shown> shown;
    if (visit.info)
        shown.push_back({"the information window", &*visit.info, kWindowSideLimit, nullptr, true});
    if (visit.arrow)
        shown.push_back({"the arrow " + visit.arrowName, &*visit.arrow, kWindowSideLimit,
                         arrowShape ? &*arrowShape : nullptr, false});
    for (const ShownPicture& picture : visit.pictures)
        shown.push_back({"the picture \"" + picture.name + "\"", &picture.place, kPictureSideLimit, nullptr, false});
    return shown;
}

// takesClicks is false for arrows and pictures, so only the information window can cover a click.
bool covers(const Shown& window, const ScreenRect& r, std::int64_t x, std::int64_t y)
{
    if (!window.takesClicks || !r.contains(x, y))
        return false;
    return !window.shape
        || window.shape->covers(Point{static_cast<std::int32_t>(x - r.left), static_cast<std::int32_t>(y - r.top)});
}

} // namespace

const std::vector<Size>& defaultScreens()
{
    static const std::vector<Size> screens{{1024, 768}, {1280, 1024}, {1920, 1080}};
    return screens;
}

// Splits at the first x: "1024x768" gives 1024 by 768, while "1024x768x2" fails because its second
// half, "768x2", is not a number to its end.
std::optional<Size> parseScreenSize(std::string_view text)
{
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<std::int32_t> {
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars takes a leading minus and stops without an error at the first non-digit after
        // a number, so the sign and the end position are tested as well. The error code catches
        // values too large for 32 bits.
        if (digits.empty() || digits.front() == '-' || digits.front() == '+' || error != std::errc()
            || end != digits.data() + digits.size() || value < 1 || value > 32767)
            return std::nullopt;
        return value;
    };
    const auto width = number(text.substr(0, x));
    const auto height = number(text.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return Size{*width, *height};
}

std::vector<Problem> videoSizeProblems(const std::string& videoFile, Size video, const std::vector<Size>& screens)
{
    std::vector<Problem> problems;
    for (Size screen : screens) {
        if (video.width <= screen.width && video.height <= screen.height)
            continue;
        problems.push_back(Problem{videoFile, 0, std::nullopt, Severity::Warning, "video-larger-than-screen",
                                   "the " + sizeText(video) + " video is larger than a " + sizeText(screen)
                                       + " screen, which shows only its top left part and nothing beyond "
                                         "it; 'pladeno --fit' shows it scaled down to fit"});
    }
    return problems;
}

// An off-screen window is reported at its first finding only; a covered click is reported for each
// visit it occurs on.
std::vector<Problem> placementProblems(const Playthrough& run, Size video, const std::vector<Size>& screens,
                                       Resources& resources)
{
    std::vector<Problem> problems;
    // A window placed once and shown on many frames is reported once.
    std::map<std::tuple<std::string, std::string, int>, bool> reported;
    for (const FrameVisit& visit : run.visits) {
        std::optional<ArrowShape> arrowShape;
        if (visit.arrow)
            arrowShape = resources.arrow(visit.arrowName);
        const std::vector<Shown> shown = windowsOf(visit, arrowShape);

        for (const Shown& window : shown) {
            std::string outside;
            for (Size screen : screens) {
                const ScreenRect r = place(*window.place, centredVideoOrigin(screen, video), window.sideLimit);
                if (r.width > 0 && r.height > 0 && !r.inside(screen))
                    outside += (outside.empty() ? "" : "; ") + sizeText(screen) + " at " + rectText(r);
            }
            if (outside.empty())
                continue;
            // The key is the window's description and the file and line that placed it, not its
            // position or frame. The warning therefore carries the first frame on which this
            // window was found outside.
            auto key = std::make_tuple(window.what, window.place->file, window.place->line);
            if (reported[key])
                continue;
            reported[key] = true;
            const bool placedHere = window.place->file == visit.annotationFile && window.place->line > 0;
            problems.push_back(Problem{placedHere ? window.place->file : visit.annotationFile,
                                       placedHere ? window.place->line : 0, visit.frame, Severity::Warning,
                                       "off-screen",
                                       "frame " + std::to_string(visit.frame) + ": " + window.what
                                           + " reaches outside the screen (" + outside + ")"});
        }

        if (visit.action != ViewerAction::Click)
            continue;
        std::string covered;
        for (Size screen : screens) {
            const Point origin = centredVideoOrigin(screen, video);
            const std::int64_t sx = std::int64_t{origin.x} + visit.spot.x;
            const std::int64_t sy = std::int64_t{origin.y} + visit.spot.y;
            std::vector<ScreenRect> rects;
            // rects must stay parallel to shown, because coveredAt uses one index for both.
            for (const Shown& window : shown)
                rects.push_back(place(*window.place, origin, window.sideLimit));
            const auto coveredAt = [&](std::int64_t x, std::int64_t y) -> const Shown* {
                for (std::size_t i = 0; i < shown.size(); ++i)
                    if (covers(shown[i], rects[i], x, y))
                        return &shown[i];
                return nullptr;
            };
            // Only a window over the spot itself leads to a warning; covered pixels near an open
            // spot do not.
            const Shown* over = coveredAt(sx, sy);
            if (!over)
                continue;
            int open = 0;
            int total = 0;
            // Both bounds are exclusive at the half size, so half sizes w and h give (2w - 1) *
            // (2h - 1) pixels; 3 and 2 would give 5 * 3 = 15. total counts covered pixels too,
            // open only the others.
            for (std::int64_t y = sy - kHitBoxHalfHeight + 1; y < sy + kHitBoxHalfHeight; ++y)
                for (std::int64_t x = sx - kHitBoxHalfWidth + 1; x < sx + kHitBoxHalfWidth; ++x, ++total)
                    if (!coveredAt(x, y))
                        ++open;
            covered += (covered.empty() ? "" : "; ") + sizeText(screen) + ": under " + over->what + ", "
                + (open == 0 ? std::string("nothing around it can be clicked")
                             : std::to_string(open) + " of the " + std::to_string(total)
                                 + " pixels around it that count can be clicked");
        }
        if (!covered.empty())
            problems.push_back(Problem{visit.annotationFile, 0, visit.frame, Severity::Warning, "click-covered",
                                       "frame " + std::to_string(visit.frame) + ": the click spot ("
                                           + std::to_string(visit.spot.x) + ", " + std::to_string(visit.spot.y)
                                           + " on the video) is covered (" + covered + ")"});
    }
    return problems;
}

} // namespace pladeno::check

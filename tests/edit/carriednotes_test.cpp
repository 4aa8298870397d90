// What the editor writes on a frame about settings an earlier frame left:
// one note for the window, one for the arrow, one for interactive mode,
// each naming the frame, and nothing for the frame's own settings.
#include "edit/carriednotes.h"

#include <gtest/gtest.h>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

// Each case fills in a FrameVisit by hand, so neither a demo folder nor a video is needed, and
// compares the three texts from carriedNotes exactly. An empty expected text means that no note
// may appear.
TEST(CarriedNotes, NameTheFramesEarlierSettingsCameFrom)
{
    // The baseline has caption, place and colour all set by the frame itself, so a case changes
    // only the fields it is about.
    const auto shown = [](std::int32_t frame) {
        FrameVisit v;
        v.frame = frame;
        v.annotationFile = std::to_string(frame) + ".rtf";
        v.action = ViewerAction::Space;
        v.captionFrame = v.infoFrame = v.colorFrame = frame;
        return v;
    };
    struct Case {
        const char* name;
        FrameVisit visit;
        const char* window;
        const char* arrow;
        const char* interactive;
    } cases[] = {
        {"AllItsOwn", shown(4), "", "", ""},
        {"CaptionAndPlaceFromEarlier", [&] {
             FrameVisit v = shown(4);
             // Colour stays at frame 4 and so goes unmentioned. Place comes before caption
             // although its frame number is higher: the order is fixed, not sorted by frame.
             v.captionFrame = 1;
             v.infoFrame = 2;
             return v;
         }(), "place and size from frame 2, caption from frame 1", "", ""},
        {"NothingSetYet", [&] {
             FrameVisit v = shown(4);
             // -1 stands for no frame having set the value, which changes the wording to the
             // player's first one.
             v.captionFrame = v.infoFrame = v.colorFrame = -1;
             return v;
         }(), "the player's first place and size, the player's first caption, the player's first colour", "", ""},
        {"ArrowFromEarlier", [&] {
             FrameVisit v = shown(4);
             v.arrow = WindowPlace{};
             v.arrowFrame = 3;
             return v;
         }(), "", "arrow from frame 3", ""},
        {"ArrowLoadedHere", [&] {
             FrameVisit v = shown(4);
             v.arrow = WindowPlace{};
             v.arrowFrame = 4;
             return v;
         }(), "", "", ""},
        {"KeyWaitWithoutAMessage", [&] {
             // Not built from shown(), so the annotation file and the window's source frames keep
             // their defaults, and still no window note is expected.
             FrameVisit v;
             v.frame = 6;
             v.action = ViewerAction::Key;
             // Key code 66 must be shown as the letter B.
             v.key = 66;
             v.interactiveFrame = 2;
             return v;
         }(), "", "", "interactive mode still on from frame 2: waits for the key B"},
        {"ClickWaitFromEarlier", [&] {
             FrameVisit v = shown(5);
             v.action = ViewerAction::Click;
             v.spot = Point{10, 20};
             v.interactiveFrame = 3;
             return v;
         }(), "", "", "interactive mode still on from frame 3: waits for a click at (10, 20) on the video"},
        {"InteractiveHere", [&] {
             FrameVisit v = shown(5);
             v.action = ViewerAction::Quit;
             // Equal to the visit's own frame, so even a Quit step gives no note.
             v.interactiveFrame = 5;
             return v;
         }(), "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CarriedNotes notes = carriedNotes(c.visit);
        EXPECT_EQ(notes.window.toStdString(), c.window);
        EXPECT_EQ(notes.arrow.toStdString(), c.arrow);
        EXPECT_EQ(notes.interactive.toStdString(), c.interactive);
    }
}

} // namespace

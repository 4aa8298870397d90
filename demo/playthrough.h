// The playback loop over values: which annotation applies at which frame,
// the settings carried from one annotation to the next, which frame-script
// lookups each step makes in which mode, and where the first failure stops
// playback. No file, no window: the folder's contents come in as values and
// the built-in arrows and picture files through Resources. The checker
// reports on it, the editor shows what it carries, the exporters follow it.
#pragma once

#include "demo/annotationfile.h"
#include "demo/carriedsettings.h"
#include "demo/framescript.h"
#include "demo/problem.h"
#include "base/geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {

// Where a window stands, and the file and line that placed it last.
struct WindowPlace {
    Coord left;
    Coord top;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string file;
    int line = 0;
};

// A built-in arrow: its size and which of its pixels the shaped window keeps.
struct ArrowShape {
    Size size;
    std::vector<bool> opaque; // row by row; empty counts as all opaque
    bool covers(Point inside) const;
};

struct PictureFacts {
    enum class State { Missing, Found, Invalid };
    State state = State::Missing;
    std::string path;   // where it was found
    std::string error;  // for Invalid: the player's message
};

// What lies outside the values: the built-in bitmaps and the picture files
// (looked for beside the program first, then in the demo folder).
class Resources {
public:
    virtual ~Resources() = default;
    // The built-in bitmap of that name (letter case ignored); none when
    // there is no such bitmap.
    virtual std::optional<ArrowShape> arrow(const std::string& name) = 0;
    virtual PictureFacts picture(const std::string& fileName) = 0;
};

struct AnnotationInput {
    std::string file;                  // the path as the player forms it
    std::optional<Problem> readError;  // the file cannot be read (code, message)
    AnnotationFile content;
    std::string plainText;             // the message as plain text, for the walk-through
};

struct DemoValues {
    std::int32_t frames = 0;           // frames the loop plays (0..frames-1)
    const FrameScript* script = nullptr;
    std::string scriptFile;
    std::map<std::int32_t, AnnotationInput> annotations;
};

// What the viewer must do to leave a frame.
enum class ViewerAction {
    Watch,   // nothing: the frame plays on
    Space,   // close the message with Space
    Key,     // type the expected key
    Click,   // click the recorded spot
    Quit,    // nothing leaves the frame but quitting
};

struct ShownPicture {
    std::string name;
    WindowPlace place;
};

// A frame that shows a message or waits for the viewer.
struct FrameVisit {
    std::int32_t frame = 0;
    std::string annotationFile;       // empty when no message is shown
    std::string caption;
    std::string text;
    std::optional<WindowPlace> info;  // the information window, when shown
    std::optional<WindowPlace> arrow;
    std::string arrowName;
    std::vector<ShownPicture> pictures;
    ViewerAction action = ViewerAction::Watch;
    std::int32_t key = 0;             // for Key
    Point spot;                       // for Click: relative to the video
    // The frames whose blocks last set what the visit shows, so that a
    // frame's own settings can be told from those carried over from earlier
    // frames; -1 where no block has set it yet (the window's designed
    // caption, place and colour).
    std::int32_t captionFrame = -1;
    std::int32_t infoFrame = -1;        // TOP, LEFT, HEIGHT or WIDTH, whichever came last
    std::int32_t colorFrame = -1;
    std::uint32_t color = kInfoFirstColor;  // the colour value of the window
    std::int32_t arrowFrame = -1;       // where the arrow shown was loaded
    std::int32_t interactiveFrame = -1; // for Key, Click and Quit: where interactive mode was turned on
};

// What the annotations up to a frame leave for the frames after it.
struct CarriedAfter {
    CarriedSettings settings;
    std::int32_t captionFrame = -1;  // whose block set the caption; -1 for the first caption
};

struct Playthrough {
    std::vector<FrameVisit> visits;
    // For each annotated frame played: the settings as its annotation left
    // them, as far as it was applied.
    std::map<std::int32_t, CarriedAfter> carried;
    // Errors and the warnings that the run itself shows, in frame order.
    // After an error the run goes on with the next frame, so that the
    // errors an author meets after fixing the first one show too.
    std::vector<Problem> problems;
    // The frame at which playback stops on the first error.
    std::optional<std::int32_t> stopFrame;
};

// Plays the demo's frames through as the player's loop would.
Playthrough playThrough(const DemoValues& demo, Resources& resources);

// The visit of a frame in a playthrough, or none when the player shows
// nothing there and waits for nothing.
const FrameVisit* visitAt(const Playthrough& run, std::int32_t frame);

// What is carried into the frame after `frame`: the entry of the last
// annotated frame played up to it, or none before the first.
const CarriedAfter* carriedAfter(const Playthrough& run, std::int32_t frame);

// True when some key gives a key code the key handlers accept as this one:
// a typed character (Ctrl+letter, Backspace, Return, Escape, printable
// Latin-1) or Tab, which counts on release.
bool keyTypable(std::int32_t code);

// How the walk-through names a key: "A", "Enter", "Tab", "Ctrl+C", "code 200".
std::string keyLabel(std::int32_t code);

} // namespace pladeno

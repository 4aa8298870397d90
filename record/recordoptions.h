// What pladeno-record is asked to do, as a value: where to write, what to
// capture and how.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {

// A rectangle of the screen as X geometry writes it: WxH+X+Y.
struct CaptureArea {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const CaptureArea&, const CaptureArea&) = default;
};

struct RecordOptions {
    std::string outputFolder;
    int fps = 10;
    std::optional<double> duration; // seconds
    double delay = 0;               // seconds before the first frame
    std::optional<CaptureArea> area;
    std::optional<std::uint32_t> window;
    std::string codec = "zmbv";
    bool steps = false;
    std::string stopKey = "Pause";  // an X keysym name; empty for none
    std::string importFile;         // --from: import this video instead of recording; empty to record
    bool quiet = false;             // no status line
    bool replace = false;           // --replace: an earlier take is kept as NAME.bak
    std::optional<double> idleLimit; // --idle-limit: seconds a still stretch keeps at most
};

// The codecs --codec accepts, the default first.
const std::vector<std::string>& recordCodecs();

} // namespace pladeno

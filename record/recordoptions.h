// pladeno-record's command line as a value, read without a display so that
// --help, --version and mistakes are answered at once.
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
    enum class Action { Record, Import, Help, Version, Wrong };
    Action action = Action::Record;
    std::string problem;            // for Wrong
    std::string outputFolder;
    int fps = 10;
    std::optional<double> duration; // seconds
    double delay = 0;               // seconds before the first frame
    std::optional<CaptureArea> area;
    std::optional<std::uint32_t> window;
    std::string codec = "zmbv";
    bool steps = false;
    std::string stopKey = "Pause";  // an X keysym name; empty for none
    std::string importFile;         // --from
    bool quiet = false;             // no status line
    bool replace = false;           // --replace: an earlier take is kept as NAME.bak
};

// The codecs --codec accepts, the default first.
const std::vector<std::string>& recordCodecs();

// WxH+X+Y with positive sizes and non-negative offsets.
std::optional<CaptureArea> parseCaptureArea(const std::string& text);

// `arguments` without the program name.
RecordOptions readRecordOptions(const std::vector<std::string>& arguments);

std::string recordUsageText();

} // namespace pladeno

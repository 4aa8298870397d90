// pladeno-export's command line: which package to write, from which demo
// folder, to where, and how. Read before any application object exists.
#pragma once

#include "app/options.h"
#include "base/geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace pladeno {

// What --video and --gif ask for.
struct VideoCommandLine {
    bool gif = false;               // --gif
    bool movie = false;             // --video: the file's ending chooses
    std::optional<Size> size;       // --size
    std::optional<int> fps;         // --fps
    int wordsPerMinute = 180;       // --wpm
    int maxWidth = 640;             // --max-size, for a GIF
    bool subtitles = false;
    bool highlightClicks = false;
    bool vp9 = false;               // --codec vp9, for WebM
};

// Request::Run exports.
struct ExportCommandLine : OptionsRead {
    bool web = false;
    bool singleFile = false;
    bool quiet = false;
    Size screen{1024, 768};
    bool wholeScreen = false; // --screen given: the stage is that screen
    std::string pace = "recorded";
    // For a learning platform: "scorm12", "scorm2004" or "cmi5".
    std::optional<std::string> lms;
    std::optional<std::string> title;
    std::optional<std::string> mode;
    std::vector<std::string> modes;
    std::optional<std::int32_t> tries;
    std::optional<std::int32_t> mastery;
    std::string folder;
    std::string out;
    bool video = false;             // --video or --gif
    VideoCommandLine watch;
};

const ProgramOptions& exportOptions();

// `arguments` without the program name; exactly a demo folder and OUT.
ExportCommandLine readExportCommandLine(const std::vector<std::string>& arguments);

} // namespace pladeno

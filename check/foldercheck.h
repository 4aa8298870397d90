// Checks a demo folder as the player would read it: the set-up's frame
// script and video header, the annotation files of the frames the video has,
// the pictures and built-in arrows they name, and the files beside them.
// Reads files; shows no window and decodes no video frame.
#pragma once

#include "check/placement.h"
#include "demo/playthrough.h"
#include "video/aviheader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pladeno::check {

struct CheckOptions {
    std::vector<Size> screens = defaultScreens();
    // Pictures are looked for here first (with its trailing separator).
    std::string programFolder;
    // Read the messages as text for the walk-through.
    bool messageTexts = false;
};

struct Report {
    std::string folder;                   // the demo folder prefix as used
    std::optional<std::int32_t> frames;   // the video's frame count, when its header was read
    std::vector<Problem> problems;        // set-up first, then by frame, then files no frame reads
    std::optional<std::int32_t> stopFrame;
    bool setUpFails = false;              // the player stops before its start prompt
    std::vector<FrameVisit> walk;

    bool hasErrors() const;
    bool hasWarnings() const;
};

// What the video's header tells the set-up, without decoding.
struct VideoFacts {
    std::optional<std::string> error;     // the player's message
    std::int32_t frames = 0;              // as the loop counts them: dwLength read as signed, at least 0
    Size size;
    std::uint32_t dwScale = 0;
    std::uint32_t dwRate = 0;
};

// The set-up's video steps over a header walk's result (none: the file
// could not be opened as a plain file).
VideoFacts videoFacts(const std::optional<AviFileHeader>& header);

Report checkFolder(const std::string& prefix, const CheckOptions& options);

// The built-in arrows and the picture files of a demo folder as checkFolder
// looks at them: pictures beside the program first, then in the demo folder
// (`demoPrefix` with its trailing separator); each looked at once.
std::unique_ptr<Resources> folderResources(const std::string& programFolder, const std::string& demoPrefix);

} // namespace pladeno::check

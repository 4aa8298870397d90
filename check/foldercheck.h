// Checks a demo folder as the player would read it: the set-up's frame
// script and video, opened and decoded by the player's own reader, the
// annotation files of the frames the video has (each looked for by name, as
// the player does), the pictures and built-in arrows they name, and the
// files beside them. Reads files; shows no window.
#pragma once

#include "check/placement.h"
#include "demo/playthrough.h"
#include "base/geometry.h"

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
    // Decode every frame the loop plays, as the player does; otherwise only
    // the set-up's first frame.
    bool decode = true;
    // The folder is to be played as a test (pladeno --mode test): warn
    // where a test cannot score anything.
    bool testMode = false;
};

struct Report {
    std::string folder;                   // the demo folder prefix as used
    std::optional<std::int32_t> frames;   // the frames the loop plays, when the video was set up
    std::vector<Problem> problems;        // set-up first, then by frame, then files no frame reads
    std::optional<std::int32_t> stopFrame;
    bool setUpFails = false;              // the player stops before its start prompt
    std::vector<FrameVisit> walk;

    bool hasErrors() const;
    bool hasWarnings() const;
};

// What the player's set-up and loop make of the video.
struct VideoFacts {
    std::optional<std::string> error;      // the player's message
    std::optional<std::int32_t> errorFrame; // the loop's frame it stops at; none: the set-up fails
    std::int32_t headerFrames = 0;         // as the loop counts them: dwLength read as signed, at least 0
    std::int32_t frames = 0;               // what the loop plays: the header's count, or what the file holds
    bool decoded = false;                  // every frame up to `frames` (or the error) was decoded
    Size size;
};

// The video at `path` through the player's own reader, step by step as its
// set-up takes them (open, stream header, decompressor, frame 0), then, with
// `decode`, every frame the loop fetches in its order, up to the first
// failure or the last frame the file holds.
VideoFacts videoFacts(const std::string& path, bool decode);

Report checkFolder(const std::string& prefix, const CheckOptions& options);

// The built-in arrows and the picture files of a demo folder as checkFolder
// looks at them: pictures beside the program first, then in the demo folder
// (`demoPrefix` with its trailing separator); each looked at once.
std::unique_ptr<Resources> folderResources(const std::string& programFolder, const std::string& demoPrefix);

} // namespace pladeno::check

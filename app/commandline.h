// The program's command line: the demo folder, or a request for the usage
// text or the version. Read before the application object exists, so that
// --help and --version work without a display.
#pragma once

#include "app/options.h"
#include "player/playstate.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

// Request::Run plays.
struct CommandLine : OptionsRead {
    // The demo folder argument as given; empty for the program's own folder.
    std::string demoFolder;
    // --fit: a video larger than the screen is scaled down to fit it.
    bool fit = false;
    // --start-frame N; 0 without it.
    std::int32_t startFrame = 0;
    // --mode watch|practice|test; practice without it.
    PlayMode mode = PlayMode::Practice;
    // --pace glide|recorded; glide without it.
    PlayPace pace = PlayPace::Glide;
    // --tries N: the misses after which a test step is failed.
    std::int32_t tries = 3;
    // --mastery P: the percentage of first-try steps a test needs.
    std::int32_t mastery = 80;
    // --report FILE; empty without it.
    std::string report;
};

// The player's options, usage text and version.
const ProgramOptions& playerOptions();

// `arguments` without the program name. One optional argument, the demo
// folder; the options --fit, --start-frame N, --mode, --pace, --tries N,
// --mastery P and --report FILE; "--help" (or "-h") and "--version" ask for those texts; "--" makes
// the next argument the folder whatever it looks like. The toolkit's own
// options (-platform NAME, -display NAME, -style NAME, -reverse ...) are
// passed over: the toolkit takes them.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

// A frame number as the command line gives it: decimal digits, nothing
// else, within the 32-bit range.
std::optional<std::int32_t> parseFrameNumber(std::string_view text);

// What is wrong with starting at `startFrame` in a video of `frames` frames:
// empty when it has that frame, otherwise the usage problem to report.
std::string startFrameProblem(std::int32_t startFrame, std::int64_t frames);

// The folder played when the command line names none: the program's own
// folder (`programFolder`, with its trailing separator) when it holds a
// "1.avi"; otherwise, for an installed program (in /usr/bin, say), the sample
// demonstration installed with it under ../share/pladeno/sample/ when that
// exists; otherwise the program's own folder, whose missing video is then
// reported as usual.
std::string folderWithoutArgument(const std::string& programFolder,
                                  const std::function<bool(const std::string&)>& fileExists);

} // namespace pladeno

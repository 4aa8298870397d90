// A demo folder exported as a video to watch: the playthrough the player
// and the checker share, frame by frame at the recording's pace (or the
// player's glide pace), each message held long enough to read it in the
// player's own windows, the steps it waits for shown as done.
// Refused whole when the player would stop on an error; written under a
// temporary name beside the final one and renamed into place at the end.
#pragma once

#include "export/moviewriter.h"
#include "export/webexport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pladeno::web {

struct VideoExportRequest {
    std::string demoPrefix;          // the demo folder with its trailing separator
    std::string out;                 // the .mp4, .webm or .gif file
    MovieFormat format = MovieFormat::Mp4H264;
    // Given: the stage is this whole screen, the video centred on it.
    // Otherwise the windows stand as on 1024x768 and the stage is the
    // smallest rectangle holding the video and them.
    std::optional<Size> screen;
    std::optional<Size> size;        // scale the stage to fit this
    int maxWidth = 0;                // and never wider than this, when positive
    std::optional<int> fps;          // pictures per second; the recording's (at most 60) otherwise
    int wordsPerMinute = 180;
    // Each frame for the recording's exact period with the pointer on its
    // recorded position; false: the player's glide pace.
    bool recordedPace = true;
    bool subtitles = false;          // write the messages beside the video (SubRip or WebVTT)
    bool highlightClicks = false;
    std::string programFolder;       // pictures are looked for here first
    // After each picture, with the total; false stops the export.
    std::function<bool(std::int64_t done, std::int64_t total)> progress;
};

struct VideoExportResult {
    std::string out;
    std::string subtitles;           // the subtitle file written, if any
    Size size;
    int rateNumerator = 0;
    int rateDenominator = 1;
    std::int64_t pictures = 0;
    std::int64_t durationMs = 0;
    std::int64_t bytes = 0;
    int chapters = 0;
    int messages = 0;
    std::int32_t sourceFrames = 0;
    bool endsAtQuit = false;         // a frame only quitting leaves ended it early
    std::vector<Problem> warnings;   // the checker's
};

// The format a file name asks for: .mp4 (H.264), .webm (AV1, or VP9 with
// `vp9`), .gif; none for any other ending.
std::optional<MovieFormat> movieFormatFor(const std::string& path, bool vp9);

// The subtitle file beside a video: the same name ending in .srt for MP4,
// .vtt for WebM.
std::string subtitlePath(const std::string& video, MovieFormat format);

// Exports; throws ExportRefused, or Error on a failure (then nothing is
// left under the final names that was not there before).
VideoExportResult exportVideo(const VideoExportRequest& request);

} // namespace pladeno::web

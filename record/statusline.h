// The recorder's progress on standard error: on a terminal one line updated
// in place that names the keys that stop it, elsewhere (a log, a script)
// only the final figures, once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace pladeno {

// What a finished recording holds.
struct RecordingSummary {
    std::int64_t frames = 0; // frames written
    int fps = 1;
    std::int64_t late = 0;   // frames whose capture came late and repeat the one before
    int steps = 0;           // step files made
    std::int64_t bytes = 0;  // the video's size
};

class StatusLine {
public:
    // `live`: the line is shown while recording (standard error is a
    // terminal); `summary`: the figures are printed at the end otherwise.
    // `stopKey`: the X name of the stop key, empty for none.
    StatusLine(bool live, bool summary, std::string stopKey)
        : live_(live), summary_(summary), stopKey_(std::move(stopKey))
    {
    }

    // Redraws the live line, at most four times a second.
    void show(std::int64_t elapsedUs, std::int64_t frames, std::int64_t late);
    // The summary: frames, the video's duration, late frames, steps and the
    // file size; the live line is finished first. Nothing when both are off.
    void end(std::int64_t elapsedUs, const RecordingSummary& summary);

    // The summary's words, for the tests.
    static std::string summaryText(const RecordingSummary& summary);

private:
    bool live_;
    bool summary_;
    std::string stopKey_;
    std::int64_t lastShown_ = -1000000;
};

} // namespace pladeno

// The recorder's progress on standard error: on a terminal one line updated
// in place, elsewhere (a log, a script) only the final figures, once.
#pragma once

#include <cstdint>

namespace pladeno {

class StatusLine {
public:
    // `live`: the line is shown while recording (standard error is a
    // terminal); `summary`: the figures are printed at the end otherwise.
    StatusLine(bool live, bool summary) : live_(live), summary_(summary) {}

    // Redraws the live line, at most four times a second.
    void show(std::int64_t elapsedUs, std::int64_t frames, std::int64_t late);
    // The last figures: the live line is finished with a newline, or the
    // summary printed; nothing when both are off.
    void end(std::int64_t elapsedUs, std::int64_t frames, std::int64_t late);

private:
    static void print(const char* start, std::int64_t elapsedUs, std::int64_t frames, std::int64_t late,
                      const char* tail);

    bool live_;
    bool summary_;
    std::int64_t lastShown_ = -1000000;
};

} // namespace pladeno

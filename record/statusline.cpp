/*
 * Prints a recording's progress and closing figures to standard error. show() rewrites one line in
 * place and remembers when it last did, so it may be called far more often than it draws; end()
 * blanks that line and prints the words summaryText() builds.
 */
#include "record/statusline.h"

#include <cstdio>

namespace pladeno {

namespace {

// Minutes are not carried into hours: 3,725,900,000 us is 3725 s and gives "62:05".
std::string clock(std::int64_t us)
{
    const std::int64_t s = us / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", (long long)(s / 60), (long long)(s % 60));
    return text;
}

std::string sizeText(std::int64_t bytes)
{
    char text[32];
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024 * 1024));
    return text;
}

} // namespace

void StatusLine::show(std::int64_t elapsedUs, std::int64_t frames, std::int64_t late)
{
    // lastShown_ starts one second below zero, so a first call at time 0 already draws.
    if (!live_ || elapsedUs - lastShown_ < 250000)
        return;
    lastShown_ = elapsedUs;
    const std::string stops = stopKey_.empty() ? "Ctrl+C stops" : stopKey_ + " or Ctrl+C stops";
    std::fprintf(stderr, "\rrecording %s  frames %lld  late %lld  (%s) ", clock(elapsedUs).c_str(),
                 (long long)frames, (long long)late, stops.c_str());
    std::fflush(stderr);
}

std::string StatusLine::summaryText(const RecordingSummary& s)
{
    // 45 frames at 10 fps make 4,500,000 us, shown as "00:04"; a rate of 0 gives 0 instead of
    // dividing by it.
    const std::int64_t duration = s.fps > 0 ? s.frames * 1000000 / s.fps : 0;
    return "recorded " + std::to_string(s.frames) + " frames (" + clock(duration) + " at " + std::to_string(s.fps)
        + " fps), " + std::to_string(s.late) + " late, " + std::to_string(s.steps)
        + (s.steps == 1 ? " step, " : " steps, ") + sizeText(s.bytes);
}

void StatusLine::end(std::int64_t, const RecordingSummary& summary)
{
    if (!live_ && !summary_)
        return;
    // Blanks 80 columns and returns to the left edge, so the summary does not mix with the live
    // line's rest.
    if (live_)
        std::fprintf(stderr, "\r%80s\r", "");
    std::fprintf(stderr, "%s\n", summaryText(summary).c_str());
    std::fflush(stderr);
}

} // namespace pladeno

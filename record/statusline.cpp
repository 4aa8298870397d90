#include "record/statusline.h"

#include <cstdio>

namespace pladeno {

void StatusLine::show(std::int64_t elapsedUs, std::int64_t frames, std::int64_t late)
{
    if (!live_ || elapsedUs - lastShown_ < 250000)
        return;
    lastShown_ = elapsedUs;
    print("\r", elapsedUs, frames, late, " (Ctrl+C stops) ");
}

void StatusLine::end(std::int64_t elapsedUs, std::int64_t frames, std::int64_t late)
{
    if (live_)
        print("\r", elapsedUs, frames, late, "                \n");
    else if (summary_)
        print("", elapsedUs, frames, late, "\n");
}

void StatusLine::print(const char* start, std::int64_t elapsedUs, std::int64_t frames, std::int64_t late,
                       const char* tail)
{
    const std::int64_t s = elapsedUs / 1000000;
    std::fprintf(stderr, "%srecording %02lld:%02lld  frames %lld  late %lld %s", start, (long long)(s / 60),
                 (long long)(s % 60), (long long)frames, (long long)late, tail);
    std::fflush(stderr);
}

} // namespace pladeno

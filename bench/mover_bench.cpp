// How fast a calibrated pointer move really goes on a real screen, and what it
// costs: calibrates once, then times 20 moves each of 50, 300 and 800 pixels
// at 300 pixels per second and prints the speeds reached and the processor
// time the process used while gliding. Needs an X display (tools/bench-mover).
#include "platform/qtdesktop.h"
#include "pointer/pointermover.h"

#include <QApplication>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace pladeno;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds used so far by all threads of the process, so work done on helper threads
// counts too. Only differences between two calls are used.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtDesktop desktop;
    PointerMover mover(desktop);

    const Size screen = desktop.screenSize();
    std::printf("screen %dx%d, set speed %d px/s\n", screen.width, screen.height, PointerMover::kDefaultSpeed);

    auto start = std::chrono::steady_clock::now();
    // Done once before the timed moves, so its cost stays out of the figures below.
    mover.calibrate();
    std::printf("calibration: %.2f s, step %.3f ms, speed ratio %.3f\n", secondsSince(start), mover.stepMs(),
                mover.speedRatio());

    double glidingSeconds = 0;
    double processorSeconds = 0;

    const int y = screen.height / 2;
    for (int distance : {50, 300, 800}) {
        // Centres the stretch on the screen: at a width of 1024 and a distance of 300, left is 362
        // and the right end is 662.
        const int left = (screen.width - distance) / 2;
        desktop.setCursorPos({left, y});
        std::vector<double> speeds;
        for (int i = 0; i < 20; ++i) {
            // Even moves go right and odd ones come back, so each starts where the one before
            // should have ended and covers the full distance.
            const int target = i % 2 == 0 ? left + distance : left;
            start = std::chrono::steady_clock::now();
            const double processor = processSeconds();
            mover.moveTo({target, y});
            const double seconds = secondsSince(start);
            processorSeconds += processSeconds() - processor;
            glidingSeconds += seconds;
            speeds.push_back(distance / seconds);
        }
        std::sort(speeds.begin(), speeds.end());
        double sum = 0;
        for (double s : speeds)
            sum += s;
        const double mean = sum / speeds.size();
        // With 20 sorted speeds the median is the mean of the two middle ones, at indexes 9 and
        // 10.
        const double median = (speeds[9] + speeds[10]) / 2;
        // At a set speed of 300 px/s this counts speeds from 270 to 330.
        const auto within = std::count_if(speeds.begin(), speeds.end(), [&](double s) {
            return std::fabs(s - PointerMover::kDefaultSpeed) <= 0.1 * PointerMover::kDefaultSpeed;
        });
        std::printf("%4d px: mean %6.1f  median %6.1f  min %6.1f  max %6.1f px/s; %2ld of 20 within 10%%;"
                    " step now %.3f ms\n",
                    distance, mean, median, speeds.front(), speeds.back(), static_cast<long>(within),
                    mover.stepMs());
    }
    // Processor time over wall time, summed over the moves of all three distances; several busy
    // threads could take it above 100 %.
    std::printf("processor while gliding: %.1f %% of a core (%.2f s of %.2f s)\n",
                100 * processorSeconds / glidingSeconds, processorSeconds, glidingSeconds);
    return 0;
}

// How fast a calibrated pointer move really goes on a real screen: calibrates
// once, then times 20 moves each of 50, 300 and 800 pixels at 300 pixels per
// second and prints the speeds reached. Needs an X display (tools/bench-mover).
#include "platform/qtdesktop.h"
#include "pointer/pointermover.h"

#include <QApplication>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtDesktop desktop;
    PointerMover mover(desktop);

    const Size screen = desktop.screenSize();
    std::printf("screen %dx%d, set speed %d px/s\n", screen.width, screen.height, PointerMover::kDefaultSpeed);

    auto start = std::chrono::steady_clock::now();
    mover.calibrate();
    std::printf("calibration: %.2f s, delay loops %.0f, speed ratio %.3f\n", secondsSince(start),
                mover.delayLoops(), mover.speedRatio());

    const int y = screen.height / 2;
    for (int distance : {50, 300, 800}) {
        // Centres the path: on a screen 1920 pixels wide, 800 pixels run from 560 to 1360.
        const int left = (screen.width - distance) / 2;
        // Starts at the left end, so that the first move, to the right, covers the full distance.
        desktop.setCursorPos({left, y});
        std::vector<double> speeds;
        for (int i = 0; i < 20; ++i) {
            // Even rounds go right and odd ones back, so a move starts at the target of the one
            // before and the length stays the same.
            const int target = i % 2 == 0 ? left + distance : left;
            start = std::chrono::steady_clock::now();
            mover.moveTo({target, y});
            speeds.push_back(distance / secondsSince(start));
        }
        std::sort(speeds.begin(), speeds.end());
        double sum = 0;
        for (double s : speeds)
            sum += s;
        const double mean = sum / speeds.size();
        // With 20 sorted speeds the middle two are at 9 and 10; the number of rounds, these
        // indexes and the "of 20" in the output belong together.
        const double median = (speeds[9] + speeds[10]) / 2;
        // Counts the speeds at most a tenth off the set one: 270 to 330 at 300 pixels per second.
        const auto within = std::count_if(speeds.begin(), speeds.end(), [&](double s) {
            return std::fabs(s - PointerMover::kDefaultSpeed) <= 0.1 * PointerMover::kDefaultSpeed;
        });
        // The delay loops are printed after each distance, to show against the calibration line
        // whether the moves have changed them.
        std::printf("%4d px: mean %6.1f  median %6.1f  min %6.1f  max %6.1f px/s; %2ld of 20 within 10%%;"
                    " delay loops now %.0f\n",
                    distance, mean, median, speeds.front(), speeds.back(), static_cast<long>(within),
                    mover.delayLoops());
    }
    return 0;
}

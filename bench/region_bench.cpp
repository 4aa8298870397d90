// Region building against a plain copy of the same pixels: regionFromBitmap on
// a 1920x1080 picture with scattered transparent pixels (goal: within 10x of
// memcpy), and shaping the hint window to "INFO" (goal: under 1 ms).
#include "overlays/builtinbitmaps.h"
#include "overlays/hintwindow.h"
#include "overlays/regions.h"
#include "overlays/shape.h"

#include <QApplication>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace pladeno;

namespace {

// Processor time of the calling thread alone, so work that a call hands to another thread would
// not show.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Median of `runs` timings of `work`, in milliseconds of this thread's CPU
// time (user and kernel), so that other programs on the machine do not count.
template <class Work>
double medianMs(int runs, Work&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = threadMs();
        work();
        times.push_back(threadMs() - start);
    }
    std::sort(times.begin(), times.end());
    // For an odd number of runs this is the true middle value: index 15 of 31. At least one run is
    // needed, or the index would be out of range.
    return times[times.size() / 2];
}

// Writes to a volatile cannot be dropped, so results stored here keep the optimizer from removing
// the work being timed.
volatile std::size_t sink;

// The hint window with its shaping reachable, to time it without showing it.
class TimedHintWindow : public HintWindow {
public:
    using OverlayWindow::shapeFromPixels;
};

// Prints one line of timings for a made-up picture. The generator has a fixed seed, so rows with
// the same share get the same picture and differ only in the tolerance.
void pictureRow(const char* label, double transparentShare, std::uint8_t tolerance)
{
    const int width = 1920, height = 1080;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    // A share of 0.01 makes about 20,736 of the 2,073,600 pixels transparent white; the others get
    // a random colour with the lowest bit set.
    for (auto& p : pixels)
        p = share(random) < transparentShare ? 0x00FFFFFFu : (random() & 0x00FFFFFFu) | 0x00000001u;
    pixels[0] = 0x00FFFFFF;
    std::vector<std::uint32_t> copy(pixels.size());
    const PixelView view{pixels.data(), width, height, width};

    const double copyMs = medianMs(31, [&] {
        std::memcpy(copy.data(), pixels.data(), pixels.size() * 4);
        // Reading one element at an unpredictable index makes the whole copy necessary.
        sink = copy[static_cast<std::size_t>(random() % copy.size())];
    });
    std::size_t runs = 0, bands = 0;
    const double regionMs = medianMs(31, [&] {
        const auto region = regionFromBitmap(&view, 0x00FFFFFF, tolerance, nullptr);
        runs = region->rects.size();
    });
    // Built once more outside the timing, so that the next figure covers only the conversion to a
    // QRegion.
    const auto region = regionFromBitmap(&view, 0x00FFFFFF, tolerance, nullptr);
    const double qregionMs = medianMs(11, [&] {
        const QRegion r = toQRegion(region->rects);
        bands = static_cast<std::size_t>(r.rectCount());
    });
    std::printf("%-34s tol %3d  runs %8zu  bands %8zu  memcpy %6.3f ms  regionFromBitmap %6.3f ms (%4.1fx)  "
                "+QRegion %6.3f ms\n",
                label, tolerance, runs, bands, copyMs, regionMs, regionMs / copyMs, qregionMs);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin when constructed. A
    // value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("1920x1080, 32-bit pixels, median of 31 runs, thread CPU time\n");
    pictureRow("0.1% transparent, scattered", 0.001, 0);
    pictureRow("1% transparent, scattered", 0.01, 0);
    // The same picture as the row above, to show what a tolerance costs.
    pictureRow("1% transparent, scattered", 0.01, 10);
    pictureRow("10% transparent, scattered", 0.10, 0);
    pictureRow("50% transparent, scattered", 0.50, 0);

    const QImage info = loadBuiltinBitmap("INFO");
    const PixelView view = viewOf(info);
    std::vector<std::uint32_t> copy(static_cast<std::size_t>(info.width()) * info.height());
    const double copyMs = medianMs(201, [&] {
        // Copies the picture as one block, which relies on four bytes per pixel and no padding
        // between rows.
        std::memcpy(copy.data(), info.constBits(), copy.size() * 4);
        sink = copy[5];
    });
    const double pixelsMs = medianMs(201, [&] {
        sink = regionFromPixels(view, Size{info.width(), info.height()}, 0x00FFFFFF,
                                Size{info.width(), info.height()}).size();
    });
    TimedHintWindow hint;
    // The picture goes in first, because the window takes its size from the image.
    hint.image().setPicture(info);
    hint.resize(hint.image().size());
    const double shapeMs = medianMs(201, [&] {
        // Each run starts without the mask of the run before; the time to clear it is part of the
        // figure.
        hint.clearMask();
        hint.shapeFromPixels();
    });
    std::printf("\n\"INFO\" 329x205, median of 201 runs\n");
    std::printf("memcpy %.4f ms  regionFromPixels %.4f ms  shaping (region, bands, mask) %.4f ms  "
                "mask rectangles %d\n",
                copyMs, pixelsMs, shapeMs, hint.mask().rectCount());
    return 0;
}

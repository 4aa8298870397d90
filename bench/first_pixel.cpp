// Time from starting a program to a colour appearing at one screen pixel: the
// start-up figure of the player, measured without the cost of polling from a
// shell. The X connection is made before the clock starts.
// Usage: first_pixel X Y RRGGBB TIMEOUT_MS -- PROGRAM ARGS...
// Prints the milliseconds and the program's pid (it goes on running); exit
// status 1, the program ended, when the colour never came.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool near(unsigned long pixel, unsigned long want)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(pixel >> shift & 0xFF), b = int(want >> shift & 0xFF);
        if (std::abs(a - b) > 8)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7 || std::strcmp(argv[5], "--") != 0) {
        std::fprintf(stderr, "usage: first_pixel X Y RRGGBB TIMEOUT_MS -- PROGRAM ARGS...\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const unsigned long want = std::strtoul(argv[3], nullptr, 16);
    const int timeoutMs = std::atoi(argv[4]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_pixel: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[6], argv + 6);
        _exit(127);
    }
    while (Clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
        if (image)
            XDestroyImage(image);
        if (image && near(pixel, want)) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::printf("%.0f\n", ms);
            std::printf("pid %d\n", int(child));
            return 0;
        }
        if (waitpid(child, nullptr, WNOHANG) == child)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The program is not left behind when its frame never came.
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::printf("never\n");
    return 1;
}

// The player window on a real X server (run under Xvfb by CTest): a frame
// drawn as changes to the one before leaves the same pixels on the window as
// the whole frame drawn again, through moves, texts over the frame and
// changes that do not say everything they touch.
#include "player/playerwindow.h"
#include "video/frameconvert.h"
#include "tests/support/fakedesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <functional>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// The session bus library that Qt's xcb platform loads keeps a buffer to the end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif

namespace pladeno {
namespace {

Display* display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        XSync(display(), False);
    }
    return true;
}

// What the X server holds in the window, read back without handling events.
QImage windowPixels(QWidget& window)
{
    XSync(display(), False);
    XImage* x = XGetImage(display(), static_cast<::Window>(window.winId()), 0, 0, unsigned(window.width()),
                          unsigned(window.height()), AllPlanes, ZPixmap);
    QImage image(window.size(), QImage::Format_RGB32);
    for (int y = 0; x && y < image.height(); ++y)
        for (int px = 0; px < image.width(); ++px)
            image.setPixel(px, y, 0xFF000000u | (XGetPixel(x, px, y) & 0xFFFFFFu));
    if (x)
        XDestroyImage(x);
    return image;
}

// A frame of noise, so that any pixel left from another frame shows.
QImage noise(QSize size, std::mt19937& random)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    return image;
}

// `from` with the rectangles of `changes` taken from `to`.
QImage patched(const QImage& from, const QImage& to, const QRegion& changes)
{
    QImage out = from.copy();
    QPainter painter(&out);
    for (const QRect& r : changes)
        painter.drawImage(r.topLeft(), to, r);
    return out;
}

// What the whole window should show: black, the frame at `at`.
QImage expectedWindow(QSize window, const QImage& frame, QPoint at)
{
    QImage out(window, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter(&out).drawImage(at, frame);
    return out;
}

int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

TEST(PlayerWindowOnXServer, DrawingOnlyTheChangesLeavesTheSamePixelsAsDrawingTheWholeFrame)
{
    ASSERT_NE(display(), nullptr) << "needs the xcb platform on an X server";
    testing::FakeDesktop desktop;
    PlayerWindow window(desktop);
    window.coverScreen(Size{400, 300});
    window.show();
    std::mt19937 random(5);
    const QSize size(160, 120);
    // The reader's picture, which the window shares and the reader changes
    // in place, as the video reader does.
    QImage picture = noise(size, random);
    QPoint at(40, 30);
    window.drawFrame(picture, Point{at.x(), at.y()});
    ASSERT_TRUE(waitUntil([&] { return differing(windowPixels(window), expectedWindow(window.size(), picture, at)) == 0; }))
        << "the first frame never showed";

    // Each step draws the next frame as changes; the window must then hold
    // exactly that frame, as a whole draw of it gives.
    struct Step {
        const char* what;
        QRegion changes;
        QPoint at;
        bool textBefore = false;
        bool anotherPicture = false;
    };
    const Step steps[] = {
        {"one block", QRegion(10, 10, 16, 16), at},
        {"two blocks and a row", QRegion(0, 0, 16, 16) + QRegion(100, 80, 16, 16) + QRegion(0, 119, 160, 1), at},
        {"nothing", QRegion(), at},
        {"after a text over the frame", QRegion(50, 50, 8, 8), at, true},
        {"at another place", QRegion(5, 5, 4, 4), QPoint(120, 90)},
        {"a region reaching outside the frame", QRegion(150, 110, 40, 40), QPoint(120, 90)},
        {"the whole frame", QRegion(0, 0, 160, 120), QPoint(120, 90)},
        {"a picture other than the one held", QRegion(30, 30, 8, 8), QPoint(120, 90), false, true},
        {"the new picture changed in place", QRegion(60, 20, 10, 30), QPoint(120, 90)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.textBefore)
            window.drawOverlayText(QStringLiteral("over"), QPoint(60, 60), QFont(), Qt::white);
        const QImage next = patched(picture, noise(size, random), step.changes);
        if (step.anotherPicture)
            picture = next.copy();
        else
            std::memcpy(sharedBits(picture), next.constBits(), std::size_t(next.sizeInBytes()));
        window.drawFrameChanges(picture, Point{step.at.x(), step.at.y()}, step.changes);
        // No events handled in between: the loop sleeps right after a draw.
        const QImage partial = windowPixels(window);
        EXPECT_EQ(differing(partial, expectedWindow(window.size(), next, step.at)), 0);
        window.drawFrame(picture, Point{step.at.x(), step.at.y()});
        EXPECT_EQ(differing(partial, windowPixels(window)), 0);
        at = step.at;
    }
}

} // namespace
} // namespace pladeno

// The overlay windows on a real X server (run under Xvfb by CTest): the shape
// the server holds, what a screenshot shows through it, that clicks pass
// through the arrow and picture windows to the window beneath, and
// that the hint is on the screen when showKeyHint returns and leaves the keys
// where they were.
#include "overlays/arrowwindow.h"
#include "overlays/builtinbitmaps.h"
#include "overlays/hintwindow.h"
#include "overlays/picturewindow.h"
#include "overlays/regions.h"
#include "overlays/systemcolors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The session bus library that Qt's xcb platform loads keeps a buffer to the end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif

namespace pladeno {
namespace {

const QColor kBeneath(250, 130, 20); // the screen beneath the overlays

Display* display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Handles events until `done` holds or five seconds have passed.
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

// One flag per pixel of a w x h area.
struct PixelGrid {
    int width = 0;
    int height = 0;
    std::vector<char> on;
    PixelGrid(int w, int h) : width(w), height(h), on(static_cast<std::size_t>(w * h), 0) {}
    void set(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            on[static_cast<std::size_t>(y * width + x)] = 1;
    }
    bool at(int x, int y) const { return on[static_cast<std::size_t>(y * width + x)] != 0; }
    int count() const { return static_cast<int>(std::count(on.begin(), on.end(), 1)); }
    friend bool operator==(const PixelGrid&, const PixelGrid&) = default;
};

// The window's bounding shape as the X server holds it, within the window.
PixelGrid serverShape(QWidget& window)
{
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display(), static_cast<::Window>(window.winId()), ShapeBounding, &count,
                                            &ordering);
    PixelGrid grid(window.width(), window.height());
    for (int i = 0; i < count; ++i)
        for (int y = rects[i].y; y < rects[i].y + rects[i].height; ++y)
            for (int x = rects[i].x; x < rects[i].x + rects[i].width; ++x)
                grid.set(x, y);
    if (rects)
        XFree(rects);
    return grid;
}

::testing::AssertionResult sameShape(const PixelGrid& actual, const PixelGrid& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    int differing = 0;
    for (std::size_t i = 0; i < std::min(actual.on.size(), expected.on.size()); ++i)
        differing += actual.on[i] != expected.on[i];
    return ::testing::AssertionFailure() << "the server's shape holds " << actual.count() << " pixels, expected "
                                         << expected.count() << "; " << differing << " differ";
}

PixelGrid pixelsNotOfColour(const QImage& image, QRgb colour)
{
    PixelGrid grid(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                grid.set(x, y);
    return grid;
}

QImage screenshot()
{
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(10000))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

// The screen at `at` shows `picture` where `shape` is on and the screen
// beneath elsewhere. Returns the number of pixels that differ.
int differences(const QImage& screen, QPoint at, const QImage& picture, const PixelGrid& shape)
{
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb expected = shape.at(x, y) ? picture.pixel(x, y) : kBeneath.rgb();
            wrong += (screen.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (expected & 0xFFFFFF);
        }
    return wrong;
}

// A full-screen window standing for the player, which counts mouse presses.
class Beneath : public QWidget {
public:
    Beneath() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, kBeneath);
        setPalette(colours);
        setAutoFillBackground(true);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
    std::vector<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->globalPosition().toPoint()); }
};

class OnXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(display(), nullptr) << "needs the xcb platform on an X server";
        beneath.show();
        ASSERT_TRUE(waitUntil([this] { return screenshot().pixelColor(5, 5) == kBeneath; }));
    }

    // Shows the window and waits until the screen shows `picture` through `shape`.
    void showAndCompare(QWidget& window, const QImage& picture, const PixelGrid& shape)
    {
        window.show();
        int wrong = -1;
        waitUntil([&] {
            wrong = differences(screenshot(), window.pos(), picture, shape);
            return wrong == 0;
        });
        EXPECT_EQ(wrong, 0) << "pixels of the window that the screen does not show as expected";
    }

    Beneath beneath;
};

TEST_F(OnXServer, AShapedArrowShowsTheArrowAndTheScreenBeneathItsBackground)
{
    ArrowWindow arrow(&beneath);
    arrow.place("AUB", QPoint(200, 100));
    const QImage picture = loadBuiltinBitmap("AUB");
    const PixelGrid shape = pixelsNotOfColour(picture, qRgb(255, 255, 255));
    EXPECT_TRUE(sameShape(serverShape(arrow), shape));
    showAndCompare(arrow, picture, shape);
    EXPECT_EQ(arrow.pos(), QPoint(200, 100));

    // xwininfo reports the arrow's extents as the window's shape.
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-shape"), QStringLiteral("-id"), QString::number(arrow.winId())});
    ASSERT_TRUE(xwininfo.waitForFinished(10000));
    const QString info = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    int left = shape.width, top = shape.height, right = -1, bottom = -1;
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            if (shape.at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const QString extents = QStringLiteral("Window shape extents:  %1x%2+%3+%4")
                                .arg(right - left + 1)
                                .arg(bottom - top + 1)
                                .arg(left)
                                .arg(top);
    EXPECT_TRUE(info.contains(extents)) << extents.toStdString() << "\n" << info.toStdString();
}

TEST_F(OnXServer, AClickOnTheArrowOrAPictureOrThroughAHoleReachesTheWindowBeneath)
{
    // The arrow points at the spot to click, so its tip lies on it: the
    // arrow and picture windows are only pictures and take no click.
    ArrowWindow arrow(&beneath);
    arrow.place("AR0", QPoint(300, 300));
    showAndCompare(arrow, loadBuiltinBitmap("AR0"), pixelsNotOfColour(loadBuiltinBitmap("AR0"), qRgb(255, 255, 255)));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 160));
    PixelGrid whole(40, 30);
    std::fill(whole.on.begin(), whole.on.end(), 1);
    PictureWindow pictureWindow(&beneath, picture, QRect(500, 300, 40, 30), false);
    showAndCompare(pictureWindow, picture, whole);

    const std::vector<QPoint> clicks = {
        QPoint(300 + 20, 300 + 23), // on the arrow's shaft
        QPoint(300 + 1, 300 + 1),   // through a hole of the arrow
        QPoint(500 + 20, 300 + 15), // on the picture
    };
    for (const QPoint& p : clicks) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()),
                                                      QString::number(p.y()), QStringLiteral("click"),
                                                      QStringLiteral("1")});
    }
    ASSERT_TRUE(waitUntil([&] { return beneath.presses.size() >= clicks.size(); }));
    EXPECT_EQ(beneath.presses, clicks);
}

TEST_F(OnXServer, ABigPictureWithOver40000RunsStillShowsItsShape)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    std::mt19937 random(5);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 1; x < picture.width(); ++x)
            if (random() % 4 == 0)
                picture.setPixel(x, y, qRgb(0, 0, 128));
    const PixelGrid shape = pixelsNotOfColour(picture, qRgb(255, 255, 255));
    const QImage words = picture.convertToFormat(QImage::Format_RGB32);
    const PixelView view{reinterpret_cast<const std::uint32_t*>(words.constBits()), 800, 600, 800};
    ASSERT_GT(regionFromBitmap(&view, 0x00FFFFFF, 0, nullptr)->rects.size(), 40000u);

    PictureWindow window(&beneath, picture, QRect(100, 80, 800, 600), true);

    EXPECT_TRUE(sameShape(serverShape(window), shape));
    showAndCompare(window, picture, shape);
}

TEST_F(OnXServer, APictureWindowCutsItsBackgroundOutOnlyWhenTransparent)
{
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(qRgb(0, 255, 0));
    {
        QPainter painter(&picture);
        painter.fillRect(20, 10, 60, 50, QColor(0, 0, 160));
        painter.fillRect(40, 30, 10, 10, QColor(0, 255, 0)); // a hole in the drawing
    }
    const PixelGrid drawing = pixelsNotOfColour(picture, qRgb(0, 255, 0));
    PixelGrid whole(120, 90);
    std::fill(whole.on.begin(), whole.on.end(), 1);

    PictureWindow transparent(&beneath, picture, QRect(40, 40, 120, 90), true);
    EXPECT_TRUE(sameShape(serverShape(transparent), drawing));
    showAndCompare(transparent, picture, drawing);
    transparent.hide();

    PictureWindow opaque(&beneath, picture, QRect(300, 40, 120, 90), false);
    EXPECT_TRUE(sameShape(serverShape(opaque), whole));
    showAndCompare(opaque, picture, whole);
}

TEST_F(OnXServer, APictureAllOfItsTopLeftColourShowsNothing)
{
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(qRgb(0, 255, 0));
    PictureWindow window(&beneath, picture, QRect(40, 40, 120, 90), true);
    EXPECT_EQ(serverShape(window).count(), 0);
    showAndCompare(window, picture, PixelGrid(120, 90));
}

TEST_F(OnXServer, TheHintIsOnTheScreenCentredAndShapedWhenShowKeyHintReturns)
{
    HintWindow hint(&beneath);
    hint.showKeyHint(QStringLiteral("Press \"A\"."));
    // Taken before any further event is handled: showKeyHint's caller waits
    // without handling any.
    const QImage screen = screenshot();

    const PixelGrid shape = pixelsNotOfColour(loadBuiltinBitmap("INFO"), qRgb(255, 255, 255));
    EXPECT_TRUE(sameShape(serverShape(hint), shape));
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const QPoint at((desktop.width() - 329) / 2, (desktop.height() - 205) / 2);
    EXPECT_EQ(hint.pos(), at);
    // What shows: the picture outside the label box, the button face inside
    // it wherever the text leaves it, and the screen beneath through the
    // white, the two slots of row 136 among it.
    const QColor face = toQColor(kSystemColorFlag | kColorBtnFace);
    EXPECT_EQ(screen.pixelColor(at + QPoint(222, 78)), face);
    EXPECT_EQ(screen.pixelColor(at + QPoint(100, 100)), QColor(0, 128, 128));
    for (int x = 98; x <= 135; ++x)
        EXPECT_EQ(screen.pixelColor(at + QPoint(x, 136)), kBeneath) << x;
    EXPECT_EQ(screen.pixelColor(at + QPoint(97, 136)), QColor(Qt::black));
    EXPECT_EQ(screen.pixelColor(at + QPoint(0, 0)), kBeneath);
    int textPixels = 0;
    for (int y = 32; y < 81; ++y)
        for (int x = 104; x < 225; ++x)
            textPixels += screen.pixelColor(at + QPoint(x, y)) != face;
    EXPECT_GT(textPixels, 30) << "the hint text is drawn";
}

// A text field in a window that has the keys, standing for the player.
class KeysWindow : public QWidget {
public:
    explicit KeysWindow(QRect geometry) : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        field = new QLineEdit(this);
        setGeometry(geometry);
    }
    QLineEdit* field = nullptr;
};

TEST_F(OnXServer, TheHintLeavesTheKeysWithTheFocusedWindowAndClosingGivesThemBack)
{
    KeysWindow typing(QRect(0, 0, 300, 200));
    typing.show();
    typing.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &typing; }));
    typing.field->setFocus();

    HintWindow hint(&beneath);
    hint.showKeyHint(QStringLiteral("Press \"A\"."));
    // The server's focus and Qt's both stay where they were.
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    EXPECT_EQ(focus, static_cast<::Window>(typing.winId()));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &typing);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("a")});
    ASSERT_TRUE(waitUntil([&] { return typing.field->text() == QStringLiteral("a"); }));

    // Should the keys go elsewhere while the hint shows, closing it brings
    // them back to the window the viewer typed into.
    KeysWindow elsewhere(QRect(600, 0, 300, 200));
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &elsewhere; }));
    hint.closeKeyHint();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &typing; }));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("b")});
    ASSERT_TRUE(waitUntil([&] { return typing.field->text() == QStringLiteral("ab"); }));
    EXPECT_TRUE(elsewhere.field->text().isEmpty());
}

// Under a window manager a focused screen-sized window is kept above windows
// that merely stay on top; an overlay whose parent is the player stays above
// the player all the same. Runs last: the window manager stays until its end.
TEST_F(OnXServer, UnderOpenboxTheArrowStaysAboveTheFocusedScreenSizedPlayer)
{
    QProcess openbox;
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!openbox.waitForStarted(5000))
        GTEST_SKIP() << "openbox is not installed";
    const Atom check = XInternAtom(display(), "_NET_SUPPORTING_WM_CHECK", False);
    ASSERT_TRUE(waitUntil([&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display(), DefaultRootWindow(display()), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &items, &after, &data);
        if (data)
            XFree(data);
        return items == 1;
    }));

    ArrowWindow arrow(&beneath);
    arrow.place("ASWG", QPoint(500, 200));
    arrow.show();
    beneath.raise();
    beneath.activateWindow();
    ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == &beneath; }));
    const QImage picture = loadBuiltinBitmap("ASWG");
    showAndCompare(arrow, picture, pixelsNotOfColour(picture, qRgb(255, 255, 255)));

    openbox.terminate();
    openbox.waitForFinished(5000);
}

} // namespace
} // namespace pladeno

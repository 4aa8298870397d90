// The overlay windows on the offscreen platform: the kind of window each one
// is, where place() and showKeyHint() put them, the shapes they take, what
// the hint shows, and where the keys go while it does.
#include "overlays/arrowwindow.h"
#include "overlays/builtinbitmaps.h"
#include "overlays/hintwindow.h"
#include "overlays/picturewindow.h"
#include "overlays/shape.h"
#include "overlays/systemcolors.h"
#include "overlays/windowframe.h"
#include "base/errors.h"
#include "tests/support/widgettest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// A canvas too large for memory must come back as a failed allocation, as it
// does without the sanitizer, rather than end the test.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace pladeno {
namespace {

const QRgb kWhite = qRgb(255, 255, 255);

bool sameArea(const QRegion& a, const QRegion& b)
{
    return (a ^ b).isEmpty();
}

// Where the window shows: its mask within its rectangle, or all of it unmasked.
QRegion shownArea(const QWidget& window)
{
    const QRegion whole(window.rect());
    return window.mask().isEmpty() ? whole : window.mask() & whole;
}

QRegion pixelsNotOfColour(const QImage& image, QRgb colour)
{
    QRegion region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                region += QRect(x, y, 1, 1);
    return region;
}

QColor buttonFace()
{
    return toQColor(kSystemColorFlag | kColorBtnFace);
}

// --- what kind of window each one is ------------------------------------------

struct WindowKind {
    const char* kind;
    const char* title;
    std::function<std::unique_ptr<OverlayWindow>(QWidget* player)> make;
    bool takesInput; // mouse and keys: the hint's are the viewer's own
};

class OverlayWindowKinds : public ::testing::TestWithParam<WindowKind> {};

TEST_P(OverlayWindowKinds, AreFramelessToolWindowsAboveThePlayerThatNeverTakeTheFocus)
{
    const testing::OffscreenNoticesAllowed offscreen;
    QWidget player;
    const std::unique_ptr<OverlayWindow> window = GetParam().make(&player);
    EXPECT_FALSE(window->isVisible()) << "showing it is the caller's";

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // A tool window of the player's stays above it under a window manager too.
    EXPECT_EQ(window->parentWidget(), &player);
    EXPECT_EQ(window->isEnabled(), GetParam().takesInput);

    // Scripts find the window by its title and its object name.
    EXPECT_EQ(window->objectName(), GetParam().title);
    window->winId();
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->title(), GetParam().title);
    EXPECT_EQ(window->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus, Qt::WindowDoesNotAcceptFocus);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlayWindowKinds,
    ::testing::Values(
        WindowKind{"Arrow", "frmGraphic", [](QWidget* player) { return std::make_unique<ArrowWindow>(player); }, false},
        WindowKind{"Picture", "frmImage",
                   [](QWidget* player) {
                       QImage picture(8, 8, QImage::Format_RGB32);
                       picture.fill(Qt::red);
                       return std::make_unique<PictureWindow>(player, picture, QRect(10, 10, 8, 8), false);
                   },
                   false},
        WindowKind{"Hint", "Instruction", [](QWidget* player) { return std::make_unique<HintWindow>(player); }, true}),
    [](const auto& info) { return std::string(info.param.kind); });

// --- the arrow window ----------------------------------------------------------

TEST(ArrowWindow, PlaceTakesTheArrowsSizeThePlaceAndTheArrowsShape)
{
    QWidget player;
    ArrowWindow arrow(&player);
    arrow.place("aur", QPoint(30, 70));
    EXPECT_EQ(arrow.geometry(), QRect(30, 70, 48, 56));
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_TRUE(sameArea(shownArea(arrow), pixelsNotOfColour(loadBuiltinBitmap("AUR"), kWhite)));
    const QImage shot = arrow.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(48, 56));
    EXPECT_TRUE(sameArea(pixelsNotOfColour(shot, kWhite), pixelsNotOfColour(loadBuiltinBitmap("AUR"), kWhite)))
        << "the window shows the arrow at its top left corner";

    // A later, smaller arrow elsewhere replaces picture, size, place and shape.
    arrow.place("ANE0", QPoint(400, 12));
    EXPECT_EQ(arrow.geometry(), QRect(400, 12, 44, 43));
    EXPECT_TRUE(sameArea(shownArea(arrow), pixelsNotOfColour(loadBuiltinBitmap("ANE0"), kWhite)));
}

TEST(ArrowWindow, AnUnknownBitmapFailsAndLeavesTheWindowAsItWas)
{
    ArrowWindow arrow;
    arrow.place("ADG", QPoint(5, 6));
    const QRegion shape = arrow.mask();
    try {
        arrow.place("ADX", QPoint(100, 100));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Resource ADX not found");
    }
    EXPECT_EQ(arrow.geometry(), QRect(5, 6, 46, 56));
    EXPECT_TRUE(sameArea(arrow.mask(), shape));
    EXPECT_TRUE(sameArea(pixelsNotOfColour(arrow.grab().toImage(), kWhite),
                         pixelsNotOfColour(loadBuiltinBitmap("ADG"), kWhite)));
}

// --- the picture window ------------------------------------------------------

QImage testPicture(int width, int height, QRgb background)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(background);
    QPainter painter(&picture);
    painter.fillRect(3, 2, 10, 7, Qt::red);
    painter.fillRect(5, 4, 2, 2, QColor::fromRgb(background)); // a hole in the drawing
    painter.fillRect(14, 9, 4, 3, Qt::blue);
    return picture;
}

TEST(PictureWindow, TransparentCutsTheTopLeftColourOutAndOpaqueShowsItAll)
{
    QWidget player;
    const QRgb background = qRgb(10, 200, 30);
    const QImage picture = testPicture(20, 12, background);
    for (const bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        PictureWindow window(&player, picture, QRect(100, 50, 20, 12), transparent);
        EXPECT_EQ(window.geometry(), QRect(100, 50, 20, 12));
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.image().canvas(), picture);
        EXPECT_EQ(window.grab().toImage().convertToFormat(QImage::Format_RGB32), picture);
        if (transparent) {
            EXPECT_TRUE(sameArea(shownArea(window), pixelsNotOfColour(picture, background)));
            EXPECT_FALSE(shownArea(window).contains(QPoint(5, 4)));
        } else {
            EXPECT_TRUE(window.mask().isEmpty());
        }
    }
}

TEST(PictureWindow, ScalesThePictureToItsRectangle)
{
    QWidget player;
    PictureWindow window(&player, testPicture(20, 12, kWhite), QRect(0, 0, 40, 24), true);
    EXPECT_EQ(window.image().canvas().size(), QSize(40, 24));
    const QRegion shown = shownArea(window);
    EXPECT_TRUE(sameArea(shown, pixelsNotOfColour(window.image().canvas(), kWhite)));
    // The red block (3,2)-(12,8) now covers (6,4)-(25,17), the blue one
    // (14,9)-(17,11) covers (28,18)-(35,23); the hole, twice as large, stays cut.
    EXPECT_TRUE(shown.contains(QPoint(7, 5)));
    EXPECT_TRUE(shown.contains(QPoint(24, 16)));
    EXPECT_TRUE(shown.contains(QPoint(31, 21)));
    EXPECT_FALSE(shown.contains(QPoint(11, 9)));
    EXPECT_FALSE(shown.contains(QPoint(4, 2)));
    EXPECT_FALSE(shown.contains(QPoint(39, 23)));
    EXPECT_EQ(window.image().canvas().pixelColor(7, 5), QColor(Qt::red));
    EXPECT_EQ(window.image().pixelColor(39, 23), 0x00FFFFFFu);
}

TEST(PictureWindow, ScaledPicturesShowNoBlendOfWhatIsCutAway)
{
    // A green disc, 120x80, on a key colour or on nothing, shown twice as
    // large. Smoothing used to blend the magenta key or the white laid under
    // a PNG into the disc's edge: a ring the exact-colour cut left standing.
    const QRgb magenta = qRgb(255, 0, 255);
    const QRgb green = qRgb(0, 160, 0);
    auto disc = [&](QImage::Format format, QRgb background, bool antialiased) {
        QImage picture(120, 80, format);
        picture.fill(background);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(green));
        painter.drawEllipse(QRectF(20.5, 10.5, 77, 57));
        return picture;
    };
    struct Case {
        const char* name;
        QImage picture;
        bool transparent;
    };
    const Case cases[] = {
        {"key colour", disc(QImage::Format_RGB32, magenta, false), true},
        {"alpha with Trans", disc(QImage::Format_ARGB32, qRgba(0, 0, 0, 0), true), true},
        {"alpha without Trans", disc(QImage::Format_ARGB32, qRgba(255, 255, 255, 0), true), false},
    };
    QWidget player;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureWindow window(&player, c.picture, QRect(0, 0, 240, 160), c.transparent);
        const QRegion shown = shownArea(window);
        const QImage canvas = window.image().canvas();
        EXPECT_FALSE(shown.contains(QPoint(0, 0)));
        EXPECT_FALSE(shown.contains(QPoint(239, 159)));
        EXPECT_TRUE(shown.contains(QPoint(120, 80)));
        // About the disc's area (77x57 scaled twice, times pi/4).
        int count = 0;
        for (const QRect& r : shown)
            count += r.width() * r.height();
        EXPECT_NEAR(count, 154 * 114 * 3.14159 / 4, 400);
        for (const QRect& r : shown)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb pixel = canvas.pixel(x, y);
                    ASSERT_TRUE(qRed(pixel) <= 2 && qBlue(pixel) <= 2 && qAbs(qGreen(pixel) - 160) <= 2)
                        << x << "," << y << ": " << std::hex << pixel;
                }
    }
}

TEST(PictureWindow, ZeroWidthOrHeightShowsNothing)
{
    QWidget player;
    for (const QSize size : {QSize(0, 10), QSize(10, 0)}) {
        PictureWindow window(&player, testPicture(20, 12, kWhite), QRect(QPoint(0, 0), size), true);
        EXPECT_TRUE(window.image().canvas().isNull());
        EXPECT_FALSE(window.mask().isEmpty());
        EXPECT_TRUE((window.mask() & QRect(0, 0, 10, 10)).isEmpty());
    }
}

TEST(PictureWindow, ACanvasThatCannotBeMadeLeavesTheWindowWhole)
{
    QWidget player;
    PictureWindow window(&player, testPicture(20, 12, kWhite), QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), true);
    EXPECT_TRUE(window.image().canvas().isNull());
    EXPECT_EQ(window.image().pixelColor(0, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(window.mask().isEmpty());
}

TEST(PictureWindow, ABigShapeKeepsEveryPixel)
{
    // Far more runs than one X shape request can carry.
    QWidget player;
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    std::mt19937 random(3);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 1; x < picture.width(); ++x)
            if (random() % 4 == 0)
                picture.setPixel(x, y, qRgb(0, 0, 0));
    PictureWindow window(&player, picture, QRect(0, 0, 600, 400), true);
    EXPECT_TRUE(sameArea(shownArea(window), pixelsNotOfColour(picture, kWhite)));
}

// --- the hint window -----------------------------------------------------------

TEST(HintWindow, ShowsTheHintOnTheNotebookCentredOnTheDesktop)
{
    const testing::OffscreenNoticesAllowed offscreen;
    QWidget player;
    HintWindow hint(&player);
    hint.showKeyHint(QStringLiteral("Press \"A\"."));
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.hintText(), QStringLiteral("Press \"A\"."));
    const auto* label = hint.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), hint.hintText());

    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(hint.geometry(), QRect(desktop.x() + (desktop.width() - 329) / 2,
                                     desktop.y() + (desktop.height() - 205) / 2, 329, 205));
    EXPECT_TRUE(sameArea(shownArea(hint), pixelsNotOfColour(loadBuiltinBitmap("INFO"), kWhite)));

    // The notebook's screen shows the button face colour behind the text, the
    // text itself inside the label's box, and the notebook around it.
    const QImage shot = hint.grab().toImage();
    EXPECT_EQ(shot.pixelColor(220, 75), buttonFace());
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(0, 128, 128));
    int textPixels = 0;
    for (int y = 32; y < 81; ++y)
        for (int x = 104; x < 225; ++x)
            textPixels += shot.pixelColor(x, y) != buttonFace();
    EXPECT_GT(textPixels, 30) << "the hint text is drawn";

    hint.closeKeyHint();
    EXPECT_FALSE(hint.isVisible());

    // The next hint replaces the text and is centred again.
    hint.move(0, 0);
    hint.showKeyHint(QStringLiteral("Press Enter."));
    EXPECT_EQ(hint.hintText(), QStringLiteral("Press Enter."));
    EXPECT_EQ(hint.pos(), QPoint(desktop.x() + (desktop.width() - 329) / 2,
                                 desktop.y() + (desktop.height() - 205) / 2));
    hint.closeKeyHint();
}

bool becomesActive(QWidget& window)
{
    return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
}

TEST(HintWindow, ClosingGivesTheKeysBackToTheWindowThatHadThem)
{
    const testing::OffscreenNoticesAllowed offscreen;
    QWidget player;
    player.setGeometry(0, 0, 640, 480);
    player.show();
    player.activateWindow();
    ASSERT_TRUE(becomesActive(player));

    // The offscreen platform activates every window it shows, the hint too
    // (whether the hint takes the keys is for a real X server to tell); once
    // the keys have gone elsewhere while the hint shows, closing it gives them
    // back to the window that had them before.
    HintWindow hint(&player);
    hint.showKeyHint(QStringLiteral("Press \"A\"."));
    QWidget elsewhere;
    elsewhere.setGeometry(700, 0, 50, 50);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(becomesActive(elsewhere));
    hint.closeKeyHint();
    EXPECT_TRUE(becomesActive(player));
}

// --- shapes --------------------------------------------------------------------

TEST(applyWindowShape, AnEmptyShapeLeavesNothingShowing)
{
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.resize(30, 20);
    applyWindowShape(window, {});
    EXPECT_TRUE(shownArea(window).isEmpty());
    const std::vector<Rect> one{{2, 3, 5, 4}};
    applyWindowShape(window, one);
    EXPECT_TRUE(sameArea(shownArea(window), QRegion(2, 3, 3, 1)));
    clearWindowShape(window);
    EXPECT_TRUE(sameArea(shownArea(window), QRegion(0, 0, 30, 20)));
}

TEST(toQRegion, HoldsThePixelsOfTheRunsInBands)
{
    const std::vector<Rect> runs{{0, 0, 2, 1}, {3, 0, 4, 1}, {0, 1, 2, 2}, {3, 1, 4, 2}, {1, 2, 4, 3}};
    const QRegion region = toQRegion(runs);
    EXPECT_EQ(region.rectCount(), 3);
    QRegion expected;
    for (const Rect& r : runs)
        expected += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    EXPECT_TRUE(sameArea(region, expected));
    EXPECT_TRUE(toQRegion({}).isEmpty());
}

} // namespace
} // namespace pladeno

namespace {

TEST(InfoFrame, ClientAreaInsideTheCaptionBarAndBorder)
{
    using namespace pladeno;
    EXPECT_EQ(infoClientArea({225, 142}), QRect(3, 22, 219, 117));
    EXPECT_EQ(infoOuterSize({219, 117}), QSize(225, 142));
    EXPECT_EQ(infoClientSize(infoOuterSize({300, 40})), QSize(300, 40));
    EXPECT_EQ(infoCaptionBar({225, 142}), QRect(0, 0, 225, 22));
    EXPECT_EQ(infoCaptionFill({225, 142}), QRect(3, 3, 219, 19));
    // Smaller than the frame: empty, never negative.
    for (QSize outer : {QSize(0, 0), QSize(4, 10), QSize(100, 5)}) {
        EXPECT_TRUE(infoClientArea(outer).isEmpty());
        EXPECT_GE(infoClientArea(outer).width(), 0);
        EXPECT_GE(infoCaptionFill(outer).width(), 0);
        EXPECT_GE(infoCaptionFill(outer).height(), 0);
    }
}

} // namespace

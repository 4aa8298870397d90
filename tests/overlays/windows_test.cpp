// The overlay windows on the offscreen platform: their settings and controls,
// what callers set, and the shapes Button1Click gives them.
#include "overlays/frmgraphics.h"
#include "overlays/frmimages.h"
#include "overlays/frminstruction.h"
#include "overlays/shape.h"
#include "overlays/systemcolors.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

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

void expectOverlaySettings(const OverlayForm& form, const char* name)
{
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(form.isWindow());
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.objectName(), name);
    EXPECT_EQ(form.windowTitle(), name);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.palette().color(QPalette::Window), ToQColor(kSystemColorFlag | kColorBtnFace));
    EXPECT_EQ(form.palette().color(QPalette::Window), QGuiApplication::palette().color(QPalette::Button));
    ASSERT_NE(form.Image1, nullptr);
    EXPECT_EQ(form.Image1->pos(), QPoint(0, 0));
    ASSERT_NE(form.Button1, nullptr);
    EXPECT_EQ(form.Button1->text(), "Button1");
    EXPECT_TRUE(form.Button1->isHidden());
}

TEST(OverlayWindows, HaveTheirSettings)
{
    QWidget player;
    TfrmGraphic graphic(&player);
    expectOverlaySettings(graphic, "frmGraphic");
    EXPECT_FALSE(graphic.isEnabled());
    EXPECT_TRUE(graphic.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(graphic.parentWidget(), &player);
    EXPECT_TRUE(graphic.Image1->autoSize());

    TfrmImage image(&player);
    expectOverlaySettings(image, "frmImage");
    EXPECT_FALSE(image.isEnabled());
    EXPECT_TRUE(image.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(image.Image1->autoSize());

    TInstruction instruction(&player);
    expectOverlaySettings(instruction, "Instruction");
    EXPECT_TRUE(instruction.isEnabled());
    ASSERT_NE(instruction.Label1, nullptr);
    EXPECT_EQ(instruction.Label1->geometry(), QRect(104, 32, 121, 49));
    EXPECT_TRUE(instruction.Label1->wordWrap());
    EXPECT_TRUE(instruction.Label1->font().bold());
    EXPECT_EQ(instruction.Label1->font().pixelSize(), 16);
    EXPECT_TRUE(instruction.Label1->autoFillBackground());
    EXPECT_EQ(instruction.Label1->palette().color(QPalette::Window), instruction.palette().color(QPalette::Window));
    EXPECT_TRUE(instruction.Label1->text().isEmpty());
}

TEST(OverlayWindows, ButtonClickRunsTheShaping)
{
    TfrmGraphic graphic;
    graphic.LoadBitmap("ALR");
    graphic.setHeight(graphic.Image1->height());
    graphic.setWidth(graphic.Image1->width());
    // The button's click signal shapes the window (it is never clicked by
    // hand: it is hidden, and disabled with its window).
    emit graphic.Button1->clicked();
    EXPECT_FALSE(graphic.mask().isEmpty());
}

TEST(ArrowWindow, TakesTheArrowsSizeAndItsShape)
{
    TfrmGraphic graphic;
    graphic.LoadBitmap("aur");
    EXPECT_EQ(graphic.Image1->size(), QSize(48, 56));
    graphic.setHeight(graphic.Image1->height());
    graphic.setWidth(graphic.Image1->width());
    graphic.setTop(70);
    graphic.setLeft(30);
    EXPECT_EQ(graphic.geometry(), QRect(30, 70, 48, 56));
    graphic.Button1Click();
    EXPECT_TRUE(sameArea(shownArea(graphic), pixelsNotOfColour(graphic.Image1->canvas(), qRgb(255, 255, 255))));

    // A later, smaller arrow replaces picture, size and shape.
    graphic.LoadBitmap("ANE0");
    EXPECT_EQ(graphic.Image1->size(), QSize(44, 43));
    graphic.setHeight(43);
    graphic.setWidth(44);
    graphic.Button1Click();
    EXPECT_TRUE(sameArea(shownArea(graphic), pixelsNotOfColour(graphic.Image1->canvas(), qRgb(255, 255, 255))));
}

TEST(ArrowWindow, AnUnknownBitmapFailsAndKeepsThePicture)
{
    TfrmGraphic graphic;
    graphic.LoadBitmap("ADG");
    try {
        graphic.LoadBitmap("ADX");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Resource ADX not found");
    }
    EXPECT_EQ(graphic.Image1->size(), QSize(46, 56));
}

TEST(ArrowWindow, AWindowLargerThanItsArrowKeepsTheStrip)
{
    TfrmGraphic graphic;
    graphic.LoadBitmap("ARB");
    graphic.resize(70, 50);
    graphic.Button1Click();
    const QRegion arrow = pixelsNotOfColour(graphic.Image1->canvas(), qRgb(255, 255, 255));
    EXPECT_TRUE(sameArea(shownArea(graphic), arrow + QRegion(58, 0, 12, 50) + QRegion(0, 46, 70, 4)));
}

// A picture window as the annotation loader makes one.
std::unique_ptr<TfrmImage> pictureWindow(QWidget* player, const QRect& at, const QImage& picture)
{
    auto window = std::make_unique<TfrmImage>(player);
    window->setTop(at.top());
    window->setLeft(at.left());
    window->setWidth(at.width());
    window->setHeight(at.height());
    window->Image1->setAutoSize(false);
    window->Image1->resize(at.size());
    QPainter painter(&window->canvas());
    painter.drawImage(QRect(QPoint(0, 0), at.size()), picture);
    return window;
}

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

TEST(PictureWindow, CanvasHasTheImagesSizeAndShapingCutsTheTopLeftColour)
{
    QWidget player;
    const QRgb background = qRgb(10, 200, 30);
    auto window = pictureWindow(&player, QRect(100, 50, 20, 12), testPicture(20, 12, background));
    EXPECT_EQ(window->canvas().size(), QSize(20, 12));
    EXPECT_EQ(window->geometry(), QRect(100, 50, 20, 12));
    EXPECT_TRUE(window->mask().isEmpty()) << "unshaped until asked";
    window->Button1Click();
    EXPECT_TRUE(sameArea(shownArea(*window), pixelsNotOfColour(window->canvas(), background)));
    EXPECT_FALSE(shownArea(*window).contains(QPoint(5, 4)));
}

TEST(PictureWindow, ScalesThePictureToItsRectangle)
{
    QWidget player;
    auto window = pictureWindow(&player, QRect(0, 0, 40, 24), testPicture(20, 12, qRgb(255, 255, 255)));
    window->Button1Click();
    EXPECT_TRUE(shownArea(*window).contains(QRect(6, 4, 20, 14)));
    EXPECT_EQ(window->Image1->pixelColor(39, 23), 0x00FFFFFFu);
}

TEST(PictureWindow, ZeroWidthOrHeightShowsNothingOnceShaped)
{
    QWidget player;
    for (const QSize size : {QSize(0, 10), QSize(10, 0)}) {
        auto window = std::make_unique<TfrmImage>(&player);
        window->setWidth(size.width());
        window->setHeight(size.height());
        window->Image1->setAutoSize(false);
        window->Image1->resize(size);
        EXPECT_TRUE(window->canvas().isNull());
        window->Button1Click();
        EXPECT_FALSE(window->mask().isEmpty());
        EXPECT_TRUE((window->mask() & QRect(0, 0, 10, 10)).isEmpty());
    }
}

TEST(PictureWindow, ACanvasThatCannotBeMadeLeavesTheWindowUnshaped)
{
    QWidget player;
    TfrmImage window(&player);
    window.Image1->setAutoSize(false);
    window.Image1->resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    EXPECT_TRUE(window.canvas().isNull());
    EXPECT_EQ(window.Image1->pixelColor(0, 0), 0xFFFFFFFFu);
    window.Button1Click();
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
    auto window = pictureWindow(&player, QRect(0, 0, 600, 400), picture);
    window->Button1Click();
    EXPECT_TRUE(sameArea(shownArea(*window), pixelsNotOfColour(picture, qRgb(255, 255, 255))));
}

TEST(InstructionWindow, SizesItselfToInfoWithTheHintOnItsScreen)
{
    QWidget player;
    TInstruction instruction(&player);
    instruction.Label1->setText(QStringLiteral("Press \"A\"."));
    instruction.LoadBitmap("INFO");
    EXPECT_EQ(instruction.Image1->size(), QSize(329, 205));
    instruction.setHeight(instruction.Image1->height());
    instruction.setWidth(instruction.Image1->width());
    EXPECT_EQ(instruction.size(), QSize(329, 205));
    instruction.Button1Click();
    // The label box covers the picture's screen and shows the window colour.
    const QImage shot = instruction.grab().toImage();
    EXPECT_EQ(shot.pixelColor(220, 75), instruction.palette().color(QPalette::Window));
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(0, 128, 128));
}

TEST(ApplyWindowShape, AnEmptyShapeLeavesNothingShowing)
{
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.resize(30, 20);
    ApplyWindowShape(window, {});
    EXPECT_TRUE(shownArea(window).isEmpty());
    const std::vector<Rect> one{{2, 3, 5, 4}};
    ApplyWindowShape(window, one);
    EXPECT_TRUE(sameArea(shownArea(window), QRegion(2, 3, 3, 1)));
    ClearWindowShape(window);
    EXPECT_TRUE(sameArea(shownArea(window), QRegion(0, 0, 30, 20)));
}

TEST(ToQRegion, HoldsThePixelsOfTheRunsInBands)
{
    const std::vector<Rect> runs{{0, 0, 2, 1}, {3, 0, 4, 1}, {0, 1, 2, 2}, {3, 1, 4, 2}, {1, 2, 4, 3}};
    const QRegion region = ToQRegion(runs);
    EXPECT_EQ(region.rectCount(), 3);
    QRegion expected;
    for (const Rect& r : runs)
        expected += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    EXPECT_TRUE(sameArea(region, expected));
    EXPECT_TRUE(ToQRegion({}).isEmpty());
}

} // namespace
} // namespace pladeno

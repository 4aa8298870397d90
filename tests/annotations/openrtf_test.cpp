// The annotation loader with real windows: where the information, arrow and
// picture windows go, what they show, the state a load leaves behind, and what
// each failure leaves applied.
#include "annotations/infomessage.h"
#include "annotations/openrtf.h"
#include "overlays/frmgraphics.h"
#include "overlays/frmimages.h"
#include "platform/errors.h"
#include "tests/support/fakedesktop.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace pladeno;
using pladeno::testing::FakeDesktop;

namespace {

// The two offsets differ and neither is zero, so a load that swaps them or leaves one out puts the
// windows in the wrong place.
constexpr int kVideoLeft = 112;
constexpr int kVideoTop = 84;

std::string lines(std::initializer_list<const char*> list)
{
    // Each entry ends in CR LF, the last one too, so blocks can be joined with +. An empty entry
    // becomes an empty line, which still counts as a slot in a block.
    std::string text;
    for (const char* line : list)
        text += std::string(line) + "\r\n";
    return text;
}

// A block without arrow and picture: colour, then the positions.
std::string block(const char* colour, const char* title, const char* top, const char* left, const char* height,
                  const char* width)
{
    // A keyword that is present takes two lines, itself and its value, while an absent one takes a
    // single line. The five blanks are the four arrow slots and the slot shared by IM and the
    // picture.
    return lines({"EDCOLOR", colour, "EDTITLE", title, "TOP", top, "LEFT", left, "HEIGHT", height, "WIDTH", width,
                  "", "", "", "", ""});
}

// A block that only names a picture (IM absent, so its slot is the picture line).
std::string pictureBlock(const char* file, const char* left, const char* top, const char* width,
                         const char* height, const char* trans)
{
    // The nine blanks stand for the title, the four positions and the four arrow entries. One too
    // few or too many would shift the file name out of its slot. The picture gives left before
    // top, the reverse of the window positions in block().
    return lines({"EDCOLOR", "clWhite", "", "", "", "", "", "", "", "", "", file, left, top, width, height, trans});
}

QImage twoColours(QRgb left, QRgb right, int width = 4, int height = 2)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Columns below width / 2 take the left colour: with the default width of 4, columns 0 and 1
    // are left, 2 and 3 right.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? left : right);
    return image;
}

// The offscreen platform can neither shape nor raise windows and says so each
// time an overlay window is shown; those two notices are no fault of the loader.
QtMessageHandler previousHandler = nullptr;

// Matches the two texts exactly and passes everything else on, so other warnings still appear in
// the test output. A message handler is a plain function, which is why the previous one is kept in
// a global.
void dropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support setting window masks")
        || message == QLatin1String("This plugin does not support raise()"))
        return;
    previousHandler(type, context, message);
}

class Loader : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // On another platform nothing is installed and previousHandler stays null, which tells
        // TearDownTestSuite that there is nothing to restore.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            previousHandler = qInstallMessageHandler(dropOffscreenNotices);
    }
    static void TearDownTestSuite()
    {
        if (previousHandler)
            qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(demo.isValid() && program.isValid());
        // The slash is needed because file names are appended directly: folder, then "12", then
        // ".rtf".
        state.DemoFolder = demo.path().toStdString() + "/";
        state.VideoLeft = kVideoLeft;
        state.VideoTop = kVideoTop;
        state.Playing = true;
        // Pictures are looked up here and annotations in the demo folder. Two separate directories
        // show a loader that mixes them up.
        desktop.folder = program.path().toStdString() + "/";
    }

    void TearDown() override
    {
        removePictures();
        info.Close();
        arrow.hide();
    }

    // The frame number is written in plain decimal without padding, so frame 12 is 12.rtf.
    void annotate(int frame, const std::string& text) { write(state.DemoFolder + std::to_string(frame) + ".rtf", text); }
    void picture(const std::string& name, const QImage& image, const char* format)
    {
        // The format is passed explicitly instead of being taken from the extension, so that a
        // test can store a PNG under a .bmp name.
        ASSERT_TRUE(image.save(QString::fromStdString(desktop.folder + name), format));
    }
    static void write(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a load reads it. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // OpenRTF's error message, or "" when it succeeded.
    std::string load(int frame)
    {
        // Catches just the program's own Error. Any other exception leaves the helper and fails
        // the test.
        try {
            loader.OpenRTF(frame);
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    QList<TfrmImage*> pictureWindows() const
    {
        // Asks the player for its children instead of reading the registered list, so a window
        // that was created but never registered is found as well.
        return player.findChildren<TfrmImage*>(QString(), Qt::FindDirectChildrenOnly);
    }

    void removePictures()
    {
        // A QPointer turns null when its window is deleted elsewhere, and deleting null does
        // nothing, so this may run again after the windows are gone.
        for (auto& window : registered)
            delete window.data();
        registered.clear();
    }

    QTemporaryDir demo;
    QTemporaryDir program;
    PlayerState state;
    FakeDesktop desktop;
    // Declared before its child windows. Those are members too, so they are destroyed first and
    // leave the player's child list before the player would delete its children.
    QWidget player;
    TfrmInfoMessage info{state, desktop, &player};
    TfrmGraphic arrow{&player};
    std::vector<QPointer<QWidget>> registered;
    // The callback stores each picture window the loader hands over, so the list above has to
    // exist for as long as the loader does.
    AnnotationLoader loader{state, desktop, info, arrow, player, [this](QWidget* w) { registered.emplace_back(w); }};
};

TEST_F(Loader, FrameWithoutAFileChangesNothing)
{
    // Set beforehand because a block without IM would switch it off: still true at the end means
    // that no block was read.
    state.Interactive = true;
    annotate(4, block("clRed", "Four", "1", "2", "100", "200"));
    // Frame 40 has no file, and neither it nor -4 may pick up the similarly named 4.rtf.
    EXPECT_EQ(load(40), "");
    EXPECT_EQ(load(-4), "");
    EXPECT_FALSE(info.isVisible());
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_EQ(info.Caption(), "Information");
    EXPECT_TRUE(state.Interactive);
}

TEST_F(Loader, InformationWindowPlacedRelativeToTheVideo)
{
    // The title keeps its outer spaces, and a number may be hexadecimal: $12C is 300. Top becomes
    // 84 + 10 = 94 and left 112 - 20 = 92.
    annotate(12, "{\\rtf1\\ansi Look at the keypad.}\r\n" + block("clSkyBlue", " Calculator ", "10", "-20", "150", "$12C"));
    EXPECT_EQ(load(12), "");
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.Caption(), " Calculator ");
    EXPECT_EQ(info.EditorColor(), QColor(0xF0, 0xFB, 0xFF));
    EXPECT_EQ(info.Top(), kVideoTop + 10);
    EXPECT_EQ(info.Left(), kVideoLeft - 20);
    EXPECT_EQ(info.Width(), 300);
    EXPECT_EQ(info.Height(), 150);
    // The block lies after the document's closing brace: it is not shown.
    EXPECT_EQ(info.PlainText(), "Look at the keypad.");
    EXPECT_FALSE(arrow.isVisible());
    // The block has no IM in its slot, which turns interactive mode off.
    EXPECT_FALSE(state.Interactive);
}

TEST_F(Loader, PlainTextFileShowsItsBlockAsText)
{
    annotate(3, "Plain words\r\n" + block("$0000FFFF", "Plain", "0", "0", "100", "200"));
    EXPECT_EQ(load(3), "");
    // Without an RTF start the whole file is shown, block included, with CR LF turned into line
    // breaks. The block's settings are applied all the same.
    EXPECT_TRUE(info.PlainText().startsWith("Plain words\nEDCOLOR\n$0000FFFF\nEDTITLE"));
    // The lowest byte of the number is red: $0000FFFF has red FF, green FF and blue 00, which is
    // yellow.
    EXPECT_EQ(info.EditorColor(), QColor(255, 255, 0));
    EXPECT_EQ(info.Top(), kVideoTop);
    EXPECT_EQ(info.Left(), kVideoLeft);
}

TEST_F(Loader, SystemColourTakesTheDesktopsColour)
{
    annotate(1, block("clInfoBk", "T", "0", "0", "100", "100"));
    EXPECT_EQ(load(1), "");
    // Compared with the palette and not with fixed values, because the colour depends on the
    // desktop's theme.
    EXPECT_EQ(info.EditorColor(), QApplication::palette().color(QPalette::Active, QPalette::ToolTipBase));
}

TEST_F(Loader, NumbersAtTheEndsOfTheRangeWrapLikeTheOriginalArithmetic)
{
    // The sum for the top, 2147483647 + 84, wraps to -2147483565. The left, -2147483648 + 112,
    // stays in range but far below what a window can have.
    annotate(1, block("clRed", "Far", "2147483647", "-2147483648", "2147483647", "-2147483648")
                    + lines({"EDCOLOR", "clRed", "", "", "", "", "", "GraphicName", "AU", "GraphicLeft", "2147483600",
                             "GraphicTop", "-2147483600", "GraphicColor", "R", "", ""}));
    EXPECT_EQ(load(1), "");
    // The expected value is added as unsigned, since signed overflow is undefined in C++. The
    // result is -2147483584.
    EXPECT_EQ(state.GraphicLeft, static_cast<std::int32_t>(2147483600u + kVideoLeft));
    EXPECT_EQ(state.GraphicTop, -2147483600 + kVideoTop);
    // Both wrapped round to large negative values; windows stop where X11
    // coordinates end.
    EXPECT_EQ(arrow.pos(), QPoint(-32768, -32768));
    EXPECT_EQ(info.Top(), -32768);
    EXPECT_EQ(info.Left(), -32768);
    EXPECT_TRUE(info.isVisible());
    EXPECT_TRUE(arrow.isVisible());
}

TEST_F(Loader, ArrowLoadedSizedPlacedAndShapedThenShown)
{
    annotate(30, lines({"{\\rtf1 Press here}", "EDCOLOR", "clWhite", "", "", "", "", "", "GraphicName", "ANE",
                        "GraphicLeft", "400", "GraphicTop", "-10", "GraphicColor", " R ", "", ""}));
    EXPECT_EQ(load(30), "");
    EXPECT_EQ(state.GraphicName, "ANE");
    // The blanks around the colour are trimmed. The arrow's name is not: "AU " with a space fails
    // in UnknownArrowStopsTheLoad.
    EXPECT_EQ(state.GraphicColor, "R");
    EXPECT_EQ(state.GraphicLeft, kVideoLeft + 400);
    EXPECT_EQ(state.GraphicTop, kVideoTop - 10);
    EXPECT_TRUE(arrow.isVisible());
    // The block gives no size, so 44 by 43 comes from the arrow's bitmap. The position is 112 +
    // 400 = 512 and 84 - 10 = 74.
    EXPECT_EQ(arrow.geometry(), QRect(kVideoLeft + 400, kVideoTop - 10, 44, 43));
    EXPECT_EQ(arrow.Image1->size(), QSize(44, 43));
    // Shaped to the arrow: its white corner is cut out, its red inside stays.
    ASSERT_FALSE(arrow.mask().isEmpty());
    // An empty mask would pass this check too, as it contains no point, while to Qt it means an
    // unshaped window. That is why it is ruled out first.
    EXPECT_FALSE(arrow.mask().contains(QPoint(0, 0)));
    const QImage& bitmap = arrow.Image1->canvas();
    int red = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) == qRgb(255, 0, 0)) {
                ++red;
                EXPECT_TRUE(arrow.mask().contains(QPoint(x, y)));
            }
    // Without a minimum, the loop above would also pass on a bitmap with no red in it.
    EXPECT_GT(red, 100);
    EXPECT_TRUE(info.isVisible());
}

TEST_F(Loader, ArrowUsesEarlierPositionsWhenTheBlockLeavesThemOut)
{
    annotate(1, lines({"EDCOLOR", "0", "", "", "", "", "", "GraphicName", "AU", "GraphicLeft", "5", "GraphicTop", "6",
                       "GraphicColor", "B", "", ""}));
    // GraphicLeft and GraphicTop are absent and leave one blank line each, so the values read from
    // the first file stay in force.
    annotate(2, lines({"EDCOLOR", "0", "", "", "", "", "", "GraphicName", "AL", "", "", "GraphicColor", "Y", "", ""}));
    ASSERT_EQ(load(1), "");
    EXPECT_EQ(arrow.geometry(), QRect(kVideoLeft + 5, kVideoTop + 6, 48, 56));
    // Another video placement for the next frame: positions already read keep theirs.
    state.VideoLeft = 0;
    ASSERT_EQ(load(2), "");
    // The left edge stays at 112 + 5 = 117 although VideoLeft is now 0: the offset is added when a
    // position is read, not when the arrow is shown. The size follows the new bitmap.
    EXPECT_EQ(arrow.geometry(), QRect(kVideoLeft + 5, kVideoTop + 6, 56, 44));
    EXPECT_EQ(state.GraphicName + state.GraphicColor, "ALY");
}

TEST_F(Loader, SettingsStayFromEarlierBlocksAndFiles)
{
    // Two blocks in one file are applied in turn. The second leaves title and positions blank,
    // which keeps those of the first.
    annotate(1, block("clRed", "First", "1", "2", "120", "220")
                    + lines({"EDCOLOR", "clLime", "", "", "", "", "", "GraphicName", "AD", "", "", "GraphicColor",
                             "G", "IM", "", ""}));
    annotate(2, "{\\rtf1 No block here}");
    // Colour only: nine blanks for the title, positions and arrow, and a tenth for the IM slot.
    annotate(3, lines({"EDCOLOR", "clBlue", "", "", "", "", "", "", "", "", "", ""}));
    ASSERT_EQ(load(1), "");
    // The second block of the file changed the colour and the arrow, nothing else.
    EXPECT_EQ(info.Caption(), "First");
    EXPECT_EQ(info.EditorColor(), QColor(0, 255, 0));
    EXPECT_EQ(info.Top(), kVideoTop + 1);
    EXPECT_EQ(info.Width(), 220);
    EXPECT_TRUE(state.Interactive);
    EXPECT_TRUE(arrow.isVisible());

    // Both windows are hidden by hand between loads, so being visible afterwards proves that the
    // next load showed them.
    info.Close();
    arrow.hide();
    ASSERT_EQ(load(2), "");
    EXPECT_EQ(info.Caption(), "First");
    EXPECT_EQ(info.Left(), kVideoLeft + 2);
    EXPECT_EQ(info.PlainText(), "No block here");
    EXPECT_TRUE(state.Interactive) << "a file without a block leaves interactive mode as it was";
    EXPECT_TRUE(arrow.isVisible()) << "GraphicColor is still set";

    info.Close();
    arrow.hide();
    ASSERT_EQ(load(3), "");
    EXPECT_FALSE(state.Interactive) << "every block sets interactive mode at its IM slot";
    EXPECT_TRUE(arrow.isVisible());
    EXPECT_EQ(info.EditorColor(), QColor(0, 0, 255));
}

TEST_F(Loader, BlankGraphicColorHidesTheArrowFromThenOn)
{
    annotate(1, lines({"EDCOLOR", "0", "", "", "", "", "", "GraphicName", "AU", "", "", "GraphicColor", "R", "", ""}));
    // Here the keyword is present with a value that trims to nothing, which overwrites the colour.
    // An absent keyword would have kept R.
    annotate(2, lines({"EDCOLOR", "0", "", "", "", "", "", "", "", "", "GraphicColor", "  \t", "", ""}));
    ASSERT_EQ(load(1), "");
    EXPECT_TRUE(arrow.isVisible());
    arrow.hide();
    ASSERT_EQ(load(2), "");
    EXPECT_EQ(state.GraphicColor, "");
    EXPECT_FALSE(arrow.isVisible());
}

TEST_F(Loader, PictureWindowScaledIntoItsScreenRectangle)
{
    picture("split.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    // Just the last part of the Windows path is used, looked up in the program folder. The last
    // line does not ask for transparency.
    annotate(7, pictureBlock("C:\\Pictures\\split.bmp", "300", "200", "40", "20", "opaque"));
    ASSERT_EQ(load(7), "");
    EXPECT_EQ(state.PictureFile, desktop.folder + "split.bmp");
    ASSERT_EQ(registered.size(), 1u);
    auto* window = qobject_cast<TfrmImage*>(registered[0].data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parent(), &player);
    EXPECT_TRUE(window->isVisible());
    // Screen coordinates: the video's placement is not added.
    EXPECT_EQ(window->geometry(), QRect(300, 200, 40, 20));
    EXPECT_EQ(window->Image1->geometry(), QRect(0, 0, 40, 20));
    const QImage& canvas = window->canvas();
    ASSERT_EQ(canvas.size(), QSize(40, 20));
    // The 4 by 2 picture is stretched tenfold, so opposite corners show that both colour halves
    // reach the edges of the window.
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(39, 19), qRgb(0, 0, 255));
    EXPECT_TRUE(window->mask().isEmpty()) << "not shaped without Trans";
    EXPECT_EQ(desktop.pumps, 1) << "pending messages handled once before it is shown";
    EXPECT_TRUE(info.isVisible());
}

TEST_F(Loader, TransparentPictureLosesItsCornerColour)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(qRgb(0, 255, 0));
    // A 6 by 6 square inside a border two pixels wide. Scaled by three it covers 6 to 23 in each
    // direction, and the region checked below, 8 to 21, stays clear of its edges.
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x)
            image.setPixel(x, y, qRgb(128, 0, 128));
    picture("shape.png", image, "PNG");
    annotate(8, pictureBlock("shape.png", "10", "20", "30", "30", "Transparent"));
    ASSERT_EQ(load(8), "");
    ASSERT_EQ(registered.size(), 1u);
    auto* window = qobject_cast<TfrmImage*>(registered[0].data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QRect(10, 20, 30, 30));
    const QRegion shown = window->mask();
    EXPECT_FALSE(shown.contains(QPoint(0, 0)));
    EXPECT_FALSE(shown.contains(QPoint(29, 29)));
    EXPECT_TRUE(shown.contains(QRect(8, 8, 14, 14)));
    EXPECT_TRUE(state.PictureTransparent);
}

TEST_F(Loader, PictureKindsAreKnownByTheirContent)
{
    // A PNG and a JPEG under a bitmap's name, a GIF, and a bitmap under a PNG's name.
    picture("png.bmp", twoColours(qRgb(255, 0, 0), qRgb(255, 0, 0)), "PNG");
    picture("jpeg.bmp", twoColours(qRgb(0, 0, 255), qRgb(0, 0, 255), 16, 16), "JPG");
    picture("bmp.png", twoColours(qRgb(0, 255, 0), qRgb(0, 255, 0)), "BMP");
    // One red pixel.
    const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                       "\x00\x00\x02\x02\x44\x01\x00;";
    // The length is given because the data contains zero bytes, which would end a C string early.
    // The subtraction drops the terminating zero.
    write(desktop.folder + "red.gif.bmp", std::string(gif, sizeof gif - 1));
    annotate(9, pictureBlock("png.bmp", "0", "0", "8", "8", "") + pictureBlock("jpeg.bmp", "0", "0", "8", "8", "")
                    + pictureBlock("bmp.png", "0", "0", "8", "8", "")
                    + pictureBlock("red.gif.bmp", "0", "0", "8", "8", ""));
    ASSERT_EQ(load(9), "");
    ASSERT_EQ(registered.size(), 4u);
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 0, 0)};
    // Each block makes one window and registers it in file order, so the index picks the matching
    // colour.
    for (std::size_t i = 0; i < 4; ++i) {
        auto* window = qobject_cast<TfrmImage*>(registered[i].data());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        const QColor seen = QColor(window->canvas().pixel(4, 4));
        const QColor want = QColor(expected[i]);
        // JPEG is lossy and may shift a colour slightly, so each channel may be off by 8.
        EXPECT_NEAR(seen.red(), want.red(), 8) << i;
        EXPECT_NEAR(seen.green(), want.green(), 8) << i;
        EXPECT_NEAR(seen.blue(), want.blue(), 8) << i;
    }
}

TEST_F(Loader, MissingPictureMakesNoWindowAndTheLoadGoesOn)
{
    // A missing picture is not an error. Its remaining lines are still read into the state, and
    // the block after it is applied.
    annotate(5, pictureBlock("nowhere.bmp", "1", "2", "3", "4", "Trans") + block("clRed", "After", "0", "0", "90", "90"));
    ASSERT_EQ(load(5), "");
    EXPECT_TRUE(registered.empty());
    EXPECT_TRUE(pictureWindows().empty());
    EXPECT_EQ(state.PictureFile, desktop.folder + "nowhere.bmp");
    EXPECT_EQ(state.PictureHeight, 4);
    EXPECT_TRUE(state.PictureTransparent);
    EXPECT_EQ(info.Caption(), "After");
    EXPECT_TRUE(info.isVisible());
}

TEST_F(Loader, PictureRectanglesOfNoAreaOrBeyondEveryScreen)
{
    picture("p.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    // The rectangles are, in turn, zero wide, negative in both sizes, far too wide, and placed at
    // the ends of the integer range. Each still gets a window.
    annotate(6, pictureBlock("p.bmp", "0", "0", "0", "10", "Trans") + pictureBlock("p.bmp", "0", "0", "-5", "-1", "")
                    + pictureBlock("p.bmp", "-100", "-100", "100000", "3", "Trans")
                    + pictureBlock("p.bmp", "2147483647", "-2147483648", "4", "4", ""));
    ASSERT_EQ(load(6), "");
    ASSERT_EQ(registered.size(), 4u);
    auto window = [&](int i) { return qobject_cast<TfrmImage*>(registered[i].data()); };
    EXPECT_EQ(window(0)->size(), QSize(0, 10));
    EXPECT_EQ(window(1)->size(), QSize(0, 0));
    // The width of 100000 is cut to the largest side, and the picture is scaled to the reduced
    // width, so both colours remain at the ends.
    EXPECT_EQ(window(2)->size(), QSize(kLargestPictureSide, 3));
    EXPECT_EQ(window(2)->canvas().size(), QSize(kLargestPictureSide, 3));
    EXPECT_EQ(window(2)->canvas().pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(window(2)->canvas().pixel(kLargestPictureSide - 1, 1), qRgb(0, 0, 255));
    // Positions stop where X11 coordinates end.
    EXPECT_EQ(window(3)->geometry(), QRect(32767, -32768, 4, 4));
}

TEST_F(Loader, PictureWindowsRemovedMeanwhileAreNotShown)
{
    // A nested playback loop that runs during the pump removes the frame's windows.
    picture("p.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    annotate(2, pictureBlock("p.bmp", "0", "0", "4", "4", ""));
    // Runs when the loader handles pending messages, after the window was made and before it is
    // shown. The loader has to notice that the window no longer exists.
    desktop.post([this] { removePictures(); });
    ASSERT_EQ(load(2), "");
    EXPECT_TRUE(pictureWindows().empty());
    EXPECT_TRUE(info.isVisible());
}

// --- failures: each leaves what it had applied, shows nothing it had not shown ---

TEST_F(Loader, InvalidColourStopsTheLoad)
{
    // The trailing space makes the second colour unknown, because colour names are not trimmed,
    // and it is then refused as a number. The first block stays applied, but the information
    // window is not shown.
    annotate(1, block("clRed", "Kept", "5", "6", "100", "100") + block("clRed ", "Never", "0", "0", "1", "1"));
    EXPECT_EQ(load(1), "'clRed ' is not a valid integer value");
    EXPECT_EQ(info.Caption(), "Kept");
    EXPECT_EQ(info.Top(), kVideoTop + 5);
    EXPECT_FALSE(info.isVisible());
}

TEST_F(Loader, InvalidNumberStopsTheLoadAfterTheArrowWasLoaded)
{
    // The picture's left is read as 1 before "two" fails as its top, so the state keeps the file
    // name and the left edge. The arrow was loaded and shaped earlier in the block.
    annotate(1, lines({"EDCOLOR", "clRed", "", "", "", "", "", "GraphicName", "AU", "", "", "GraphicColor", "M", "IM",
                       "x.bmp", "1", "two"}));
    EXPECT_EQ(load(1), "'two' is not a valid integer value");
    EXPECT_EQ(arrow.size(), QSize(48, 56));
    EXPECT_FALSE(arrow.mask().isEmpty());
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_TRUE(state.Interactive);
    EXPECT_EQ(state.PictureFile, desktop.folder + "x.bmp");
    EXPECT_EQ(state.PictureLeft, 1);
    EXPECT_FALSE(info.isVisible());
}

TEST_F(Loader, UnknownArrowStopsTheLoad)
{
    annotate(1, lines({"EDCOLOR", "clRed", "EDTITLE", "Arrow", "", "", "", "", "GraphicName", "AU ", "", "",
                       "GraphicColor", "R", "IM", ""}));
    // The resource name is the arrow's name followed by the colour: "AU " and "R" give "AU R".
    EXPECT_EQ(load(1), "Resource AU R not found");
    EXPECT_EQ(info.Caption(), "Arrow");
    EXPECT_EQ(state.GraphicColor, "R");
    EXPECT_FALSE(state.Interactive) << "the IM slot was never reached";
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_FALSE(info.isVisible());
}

TEST_F(Loader, PictureThatIsNoBitmapStopsTheLoadAndLeavesNoWindow)
{
    picture("good.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    write(desktop.folder + "notes.bmp", "These are not pixels.");
    write(desktop.folder + "BMsmall.bmp", "BM");
    // The good picture comes first and the unusable one second, which shows that a failure removes
    // just the window of its own block. The third block is not reached.
    annotate(1, pictureBlock("good.bmp", "0", "0", "4", "4", "") + pictureBlock("notes.bmp", "1", "2", "3", "4", "")
                    + block("clRed", "Never", "0", "0", "1", "1"));
    annotate(2, pictureBlock("BMsmall.bmp", "1", "2", "3", "4", ""));
    // A header that claims 60000 x 60000 pixels: refused before any memory is taken.
    const char header[] = "BM\0\0\0\0\0\0\0\0\x36\0\0\0" "\x28\0\0\0\x60\xEA\0\0\x60\xEA\0\0\x01\0\x18\0";
    // Built with a length because the header contains zero bytes. The bytes 60 EA, lowest first,
    // are 0xEA60, or 60000, for both width and height.
    std::string huge(header, sizeof header - 1);
    // Padded to 54 bytes, the 14 of the file header and the 40 of the info header, so the headers
    // are complete but no pixel data follows.
    huge.resize(54, '\0');
    write(desktop.folder + "huge.bmp", huge);
    annotate(3, pictureBlock("huge.bmp", "1", "2", "3", "4", ""));
    EXPECT_EQ(load(1), "Bitmap image is not valid");
    // The earlier block's picture stays shown; the failed one is gone.
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_TRUE(registered[0]->isVisible());
    EXPECT_EQ(pictureWindows().size(), 1u);
    EXPECT_EQ(state.PictureFile, desktop.folder + "notes.bmp");
    EXPECT_EQ(info.Caption(), "Information");
    EXPECT_FALSE(info.isVisible());

    EXPECT_EQ(load(2), "Bitmap image is not valid");
    EXPECT_EQ(load(3), "Bitmap image is not valid");
    // Still the one window from the first load: neither of the last two failures left another.
    EXPECT_EQ(pictureWindows().size(), 1u);
}

TEST_F(Loader, UnreadableAnnotationFileGivesTheInputOutputError)
{
    // A pipe nobody writes to would block a plain open for reading, so the loader has to report an
    // error here rather than wait.
    const std::string fifo = state.DemoFolder + "3.rtf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(load(3), "I/O error 22");
    EXPECT_FALSE(info.isVisible());
    // A folder under the name is no annotation file.
    ASSERT_EQ(::mkdir((state.DemoFolder + "4.rtf").c_str(), 0700), 0);
    // Treated like a frame without a file, so there is no error.
    EXPECT_EQ(load(4), "");
}

TEST_F(Loader, MessageTheEditorCannotLoadStopsBeforeAnyWindowIsShown)
{
    // Larger than the editor takes; the block at its start is applied first.
    std::string huge = lines({"EDCOLOR", "clRed", "EDTITLE", "Huge", "", "", "", "", "GraphicName", "AU", "", "",
                              "GraphicColor", "R", "", ""});
    // The block is followed by spaces up to 65 MiB, so its settings can be read before the editor
    // refuses the size.
    huge.resize(65 * 1024 * 1024, ' ');
    annotate(1, huge);
    EXPECT_EQ(load(1), "Failed to Load Stream");
    EXPECT_EQ(info.Caption(), "Huge");
    // The arrow has its size but is not visible: windows are shown after the editor has taken the
    // message.
    EXPECT_EQ(arrow.size(), QSize(48, 56));
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_FALSE(info.isVisible());
}

} // namespace

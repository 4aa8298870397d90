// The annotation loader with real windows: where the information, arrow and
// picture windows go, what they show and in which order, the settings a load
// carries to the next, and what each failure leaves applied.
#include "annotations/annotationloader.h"

#include "annotations/infowindow.h"
#include "overlays/arrowwindow.h"
#include "overlays/picturewindow.h"
#include "base/errors.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/widgettest.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace pladeno;
using pladeno::testing::FakeDesktop;
using pladeno::testing::OffscreenNoticesAllowed;

namespace {

// The video's top-left corner on the screen. The two values differ and neither is zero, so an
// offset that is left out or swapped shows up in the expected positions.
constexpr int kVideoLeft = 112;
constexpr int kVideoTop = 84;

// Each line ends with CR LF, the last one included, so blocks can be joined by plain
// concatenation.
std::string lines(std::initializer_list<const char*> list)
{
    std::string text;
    for (const char* line : list)
        text += std::string(line) + "\r\n";
    return text;
}

// A block without arrow and picture: colour, then the positions.
std::string block(const char* colour, const char* title, const char* top, const char* left, const char* height,
                  const char* width)
{
    // A key that is present takes two lines, itself and its value, while an absent one takes a
    // single blank line. The five blanks at the end are the slots of GraphicName, GraphicLeft,
    // GraphicTop and GraphicColor, and the one where IM or a picture line would stand.
    return lines({"EDCOLOR", colour, "EDTITLE", title, "TOP", top, "LEFT", left, "HEIGHT", height, "WIDTH", width,
                  "", "", "", "", ""});
}

// A block that only names a picture (IM absent, so its slot is the picture line).
std::string pictureBlock(const char* file, const char* left, const char* top, const char* width,
                         const char* height, const char* trans)
{
    // The nine blanks are the slots of the title, the four window positions and the four Graphic
    // keys. Left comes before top and width before height here, the reverse of the order in
    // block().
    return lines({"EDCOLOR", "clWhite", "", "", "", "", "", "", "", "", "", file, left, top, width, height, trans});
}

// A setting as a block would give it.
AnnotationSetting setting(SettingKind kind, std::int64_t number = 0)
{
    return AnnotationSetting{kind, 0, number, {}, std::nullopt};
}

QImage twoColours(QRgb left, QRgb right, int width = 4, int height = 2)
{
    // The split falls at width / 2: with the default width of 4, x = 0 and 1 take the left colour
    // and x = 2 and 3 the right one. The same colour given twice makes a plain picture.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? left : right);
    return image;
}

// Records the windows as they are shown, by object name.
class ShownWindows : public QObject {
public:
    // Installed on the application object, the filter sees events of widgets that do not exist
    // yet, so windows created during a load are recorded as well.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    std::vector<std::string> names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Child widgets get Show events too; without the isWindow() check they would mix with the
        // windows whose order is tested.
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            names.push_back(watched->objectName().toStdString());
        // Returning false passes the event on to its receiver, so watching does not change what is
        // shown.
        return false;
    }
};

// Gives each test its own demo folder, program folder, player and loader. A test writes
// "<frame>.rtf" with annotate(), stores pictures beside the program with picture(), and calls
// load(), which turns an Error into its text so that success and failure are compared the same
// way.
class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.isValid() && program.isValid());
        // Both folder strings end with a separator because file names are appended to them
        // directly.
        demoFolder = demo.path().toStdString() + "/";
        state.playing = true;
        desktop.folder = program.path().toStdString() + "/";
    }

    void TearDown() override
    {
        // The windows are put away while the whole fixture still exists, so none stays on screen
        // after a test, whether it passed or stopped at an assertion.
        loader.removePictures();
        info.closeMessage();
        arrow.hide();
    }

    std::string annotationPath(int frame) const { return demoFolder + std::to_string(frame) + ".rtf"; }
    void annotate(int frame, const std::string& text) { write(annotationPath(frame), text); }
    void picture(const std::string& name, const QImage& image, const char* format)
    {
        // The format is given apart from the name, so a test can store PNG data in a .bmp file. A
        // failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(image.save(QString::fromStdString(desktop.folder + name), format));
    }
    static void write(const std::string& path, const std::string& bytes)
    {
        // Opening the stream truncates the file, so annotating a frame a second time replaces its
        // contents.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The load's error message, or "" when it succeeded.
    std::string load(int frame)
    {
        try {
            // The origin is read at each call, so a test can move the video between two loads. An
            // exception that is not an Error passes through and fails the test.
            loader.showAnnotation(FrameContext{frame, origin, nullptr, demoFolder});
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    // Applies settings as if a block had held just these.
    void applyOnly(std::vector<AnnotationSetting> settings)
    {
        // No file is read here, so whatever the given settings leave out must come from what
        // earlier loads left in the loader.
        loader.apply(AnnotationFile{"", std::move(settings)}, FrameContext{0, origin, nullptr, demoFolder});
    }

    QList<PictureWindow*> pictureWindows() const
    {
        // The list is made afresh on each call and so reflects windows removed in the meantime.
        // Pointers from an earlier list should not be used after removePictures().
        return player.findChildren<PictureWindow*>(QString(), Qt::FindDirectChildrenOnly);
    }

    OffscreenNoticesAllowed notices;
    QTemporaryDir demo;
    QTemporaryDir program;
    std::string demoFolder;
    Point origin{kVideoLeft, kVideoTop};
    PlayState state;
    FakeDesktop desktop;
    // The order of these members matters. They are destroyed in reverse, so the loader goes first,
    // then the arrow and information windows, and only then the player they were given as parent
    // and the desktop and state they refer to.
    QWidget player;
    InfoWindow info{state, desktop, &player};
    ArrowWindow arrow{&player};
    AnnotationLoader loader{state, desktop, info, arrow, player};
};

TEST_F(Loader, FrameWithoutAFileChangesNothing)
{
    // Interactive mode is switched on beforehand because a block without IM switches it off; a
    // block applied by mistake would show here.
    state.interactive = true;
    annotate(4, block("clRed", "Four", "1", "2", "100", "200"));
    // A folder under the name is no annotation file either.
    ASSERT_EQ(::mkdir(annotationPath(5).c_str(), 0700), 0);
    // Frame 4 has a file, while 40 and -4 only resemble it, so a loose match of the number in the
    // file name would be caught. Frame 5 is the folder made above.
    for (int frame : {40, -4, 5})
        EXPECT_EQ(load(frame), "") << frame;
    EXPECT_FALSE(info.isVisible());
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_EQ(info.windowTitle(), "Information");
    EXPECT_TRUE(state.interactive);
}

TEST_F(Loader, InformationWindowPlacedRelativeToTheVideo)
{
    // "$12C" is hexadecimal: 1 * 256 + 2 * 16 + 12 = 300, the width expected below. The title has
    // a space at each end, which must survive.
    annotate(12, "{\\rtf1\\ansi Look at the keypad.}\r\n" + block("clSkyBlue", " Calculator ", "10", "-20", "150", "$12C"));
    EXPECT_EQ(load(12), "");
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.windowTitle(), " Calculator ");
    EXPECT_EQ(info.background(), QColor(0xF0, 0xFB, 0xFF));
    // Top is 84 + 10 = 94 and left is 112 - 20 = 92, so a negative offset places the window to the
    // left of the video.
    EXPECT_EQ(info.outerTop(), kVideoTop + 10);
    EXPECT_EQ(info.outerLeft(), kVideoLeft - 20);
    EXPECT_EQ(info.outerWidth(), 300);
    EXPECT_EQ(info.outerHeight(), 150);
    // The block lies after the document's closing brace: it is not shown.
    EXPECT_EQ(info.messageText(), "Look at the keypad.");
    EXPECT_FALSE(arrow.isVisible());
    // The block has no IM line, which means that the user is not asked to act.
    EXPECT_FALSE(state.interactive);
}

TEST_F(Loader, CaptionReadInTheCodePageTheMessageDeclares)
{
    // "Привет" in code page 1251; without a declaration the same bytes are
    // Windows-1252 text.
    const char* caption = "\xcf\xf0\xe8\xe2\xe5\xf2";
    // Frames 6 and 7 hold the same caption bytes and differ in the declaration. The byte 0xCF, for
    // instance, is "П" in code page 1251 and "Ï" in 1252.
    annotate(6, "{\\rtf1\\ansi\\ansicpg1251\\deff0 Hello}\r\n" + block("clWhite", caption, "0", "0", "100", "200"));
    EXPECT_EQ(load(6), "");
    EXPECT_EQ(info.windowTitle(), QString::fromUtf8("Привет"));
    annotate(7, "{\\rtf1\\ansi Hello}\r\n" + block("clWhite", caption, "0", "0", "100", "200"));
    EXPECT_EQ(load(7), "");
    EXPECT_EQ(info.windowTitle(), QString::fromUtf8("Ïðèâåò"));
}

TEST_F(Loader, AByteOrderMarkBeforeTheRtfIsSkipped)
{
    annotate(3, "\xEF\xBB\xBF{\\rtf1\\ansi Marked words.\\par}\r\n" + block("clWhite", "Marked", "0", "0", "100", "200"));
    EXPECT_EQ(load(3), "");
    // The text is trimmed because the closing \par may leave a line end behind it. Were the mark
    // not skipped, the file would not begin with "{\rtf" and its source would be shown as plain
    // text.
    EXPECT_EQ(info.messageText().trimmed(), "Marked words.");
    EXPECT_EQ(info.windowTitle(), "Marked");
}

// A demo folder comes from other people: a link in it is followed only while
// it stays inside the folder. Pictures beside the program are its own.
TEST_F(Loader, FilesLeadingOutOfTheDemoFolderAreRefused)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // The expected messages name the resolved target. The temporary folder's own path may run
    // through a link, so it is made canonical before it is compared.
    const std::string away = std::filesystem::canonical(outside.path().toStdString()).string() + "/";
    write(away + "secret.rtf", "{\\rtf1 secret}\r\n");
    ASSERT_TRUE(twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)).save(QString::fromStdString(away + "p.bmp"), "BMP"));
    std::filesystem::create_symlink(away + "secret.rtf", annotationPath(1));
    EXPECT_EQ(load(1), "1.rtf is a link to " + away + "secret.rtf, outside the demo folder");
    EXPECT_FALSE(info.isVisible());

    std::filesystem::create_symlink(away + "p.bmp", demoFolder + "demo.bmp");
    // The annotation file itself is an ordinary one here; it is the picture it names that leads
    // outside, so the check has to be made for pictures too.
    annotate(2, pictureBlock("demo.bmp", "0", "0", "4", "4", ""));
    EXPECT_EQ(load(2), "demo.bmp is a link to " + away + "p.bmp, outside the demo folder");
    EXPECT_TRUE(pictureWindows().empty());

    // Two links that must work are tried in one load: the program's picture leads outside its
    // folder, and 4.rtf leads to a file further down in the demo folder. The second is relative,
    // so it is resolved from the folder that holds the link.
    std::filesystem::create_symlink(away + "p.bmp", desktop.folder + "own.bmp");
    std::filesystem::create_directory(demoFolder + "parts");
    write(demoFolder + "parts/four.rtf", pictureBlock("own.bmp", "0", "0", "4", "4", ""));
    std::filesystem::create_symlink("parts/four.rtf", annotationPath(4));
    EXPECT_EQ(load(4), "");
    EXPECT_EQ(pictureWindows().size(), 1);
}

TEST_F(Loader, PlainTextFileShowsItsBlockAsText)
{
    annotate(3, "Plain words\r\n" + block("$0000FFFF", "Plain", "0", "0", "100", "200"));
    EXPECT_EQ(load(3), "");
    // In a file that is not RTF there is no closing brace to end the message, so the block's lines
    // appear as text and are applied as settings as well.
    EXPECT_TRUE(info.messageText().startsWith("Plain words\nEDCOLOR\n$0000FFFF\nEDTITLE"));
    // The number holds blue, green and red from high to low: $0000FFFF has blue 00, green FF and
    // red FF, which is yellow.
    EXPECT_EQ(info.background(), QColor(255, 255, 0));
    EXPECT_EQ(info.outerTop(), kVideoTop);
    EXPECT_EQ(info.outerLeft(), kVideoLeft);
}

TEST_F(Loader, EmptyFileShowsAnEmptyMessage)
{
    // An earlier message is set first, so the empty text below proves that the load replaced it
    // and did not merely leave an empty window alone.
    info.setMessage("{\\rtf1 Earlier}");
    annotate(2, "");
    EXPECT_EQ(load(2), "");
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.messageText(), "");
    // Without a block nothing sets a title, so the initial one stays.
    EXPECT_EQ(info.windowTitle(), "Information");
}

TEST_F(Loader, SystemColourTakesTheDesktopsColour)
{
    annotate(1, block("clInfoBk", "T", "0", "0", "100", "100"));
    EXPECT_EQ(load(1), "");
    // The expected colour is read from the palette, since its value depends on the desktop's
    // style.
    EXPECT_EQ(info.background(), QApplication::palette().color(QPalette::Active, QPalette::ToolTipBase));
}

TEST_F(Loader, NumbersAtTheEndsOfTheRangeWrapAndStopWhereX11CoordinatesEnd)
{
    // Worked through in 32 bits: the window's top is 84 + 2147483647 = 2147483731, which wraps to
    // -2147483565, and its left is 112 - 2147483648 = -2147483536. Both are then held at -32768.
    // The arrow's left, 112 + 2147483600, wraps to -2147483584 and ends at the same limit.
    annotate(1, block("clRed", "Far", "2147483647", "-2147483648", "2147483647", "-2147483648")
                    + lines({"EDCOLOR", "clRed", "", "", "", "", "", "GraphicName", "AU", "GraphicLeft", "2147483600",
                             "GraphicTop", "-2147483600", "GraphicColor", "R", "", ""}));
    EXPECT_EQ(load(1), "");
    // Both arrow coordinates wrapped round to large negative values (a left
    // that had not wrapped would stop at 32767).
    EXPECT_EQ(arrow.pos(), QPoint(-32768, -32768));
    EXPECT_EQ(info.outerTop(), -32768);
    EXPECT_EQ(info.outerLeft(), -32768);
    EXPECT_TRUE(info.isVisible());
    EXPECT_TRUE(arrow.isVisible());
}

TEST_F(Loader, ArrowLoadedSizedPlacedAndShapedThenShown)
{
    // The colour is written with spaces around it and must still select the red arrow; the
    // negative top puts the arrow above the video's upper edge.
    annotate(30, lines({"{\\rtf1 Press here}", "EDCOLOR", "clWhite", "", "", "", "", "", "GraphicName", "ANE",
                        "GraphicLeft", "400", "GraphicTop", "-10", "GraphicColor", " R ", "", ""}));
    EXPECT_EQ(load(30), "");
    EXPECT_TRUE(loader.arrowWanted());
    EXPECT_TRUE(arrow.isVisible());
    // The place is 112 + 400 = 512 across and 84 - 10 = 74 down, while the size is that of the
    // arrow's own picture, as the next check shows.
    EXPECT_EQ(arrow.geometry(), QRect(kVideoLeft + 400, kVideoTop - 10, 44, 43));
    EXPECT_EQ(arrow.image().size(), QSize(44, 43));
    // Shaped to the arrow: its white corner is cut out, its red inside stays.
    ASSERT_FALSE(arrow.mask().isEmpty());
    EXPECT_FALSE(arrow.mask().contains(QPoint(0, 0)));
    const QImage& bitmap = arrow.image().canvas();
    // Each pure red pixel must lie inside the mask. They are counted as well, because a bitmap
    // without red would pass the loop with nothing checked.
    int red = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) == qRgb(255, 0, 0)) {
                ++red;
                EXPECT_TRUE(arrow.mask().contains(QPoint(x, y)));
            }
    EXPECT_GT(red, 100);
    EXPECT_TRUE(info.isVisible());
}

TEST_F(Loader, ArrowUsesEarlierPositionsWhenTheBlockLeavesThemOut)
{
    annotate(1, lines({"EDCOLOR", "0", "", "", "", "", "", "GraphicName", "AU", "GraphicLeft", "5", "GraphicTop", "6",
                       "GraphicColor", "B", "", ""}));
    // The two single blanks after "AL" are the slots of GraphicLeft and GraphicTop, so this block
    // changes the arrow's shape and colour and gives no position.
    annotate(2, lines({"EDCOLOR", "0", "", "", "", "", "", "GraphicName", "AL", "", "", "GraphicColor", "Y", "", ""}));
    ASSERT_EQ(load(1), "");
    EXPECT_EQ(arrow.geometry(), QRect(kVideoLeft + 5, kVideoTop + 6, 48, 56));
    // Another video placement for the next frame: positions already read keep theirs.
    origin.x = 0;
    ASSERT_EQ(load(2), "");
    // The left-pointing yellow arrow, at the same place.
    EXPECT_EQ(arrow.geometry(), QRect(kVideoLeft + 5, kVideoTop + 6, 56, 44));
    EXPECT_TRUE(arrow.isVisible());
}

TEST_F(Loader, SettingsStayFromEarlierBlocksAndFiles)
{
    // The file holds two blocks. The second has IM and so switches interactive mode on, and the
    // blank slots for title and positions leave the first block's values in force.
    annotate(1, block("clRed", "First", "1", "2", "120", "220")
                    + lines({"EDCOLOR", "clLime", "", "", "", "", "", "GraphicName", "AD", "", "", "GraphicColor",
                             "G", "IM", "", ""}));
    annotate(2, "{\\rtf1 No block here}");
    annotate(3, lines({"EDCOLOR", "clBlue", "", "", "", "", "", "", "", "", "", ""}));
    ASSERT_EQ(load(1), "");
    // The second block of the file changed the colour and the arrow, nothing else.
    EXPECT_EQ(info.windowTitle(), "First");
    EXPECT_EQ(info.background(), QColor(0, 255, 0));
    EXPECT_EQ(info.outerTop(), kVideoTop + 1);
    EXPECT_EQ(info.outerWidth(), 220);
    EXPECT_TRUE(state.interactive);
    EXPECT_TRUE(arrow.isVisible());

    // Both windows are hidden between loads, so that a later isVisible() speaks for the load just
    // made and not for an earlier one.
    info.closeMessage();
    arrow.hide();
    ASSERT_EQ(load(2), "");
    EXPECT_EQ(info.windowTitle(), "First");
    EXPECT_EQ(info.outerLeft(), kVideoLeft + 2);
    EXPECT_EQ(info.messageText(), "No block here");
    EXPECT_TRUE(state.interactive) << "a file without a block leaves interactive mode as it was";
    EXPECT_TRUE(arrow.isVisible()) << "GraphicColor is still set";

    info.closeMessage();
    arrow.hide();
    // This block differs from having no block at all: it has no IM line, and that alone switches
    // interactive mode off, while the arrow colour from frame 1 still brings the arrow up.
    ASSERT_EQ(load(3), "");
    EXPECT_FALSE(state.interactive) << "every block sets interactive mode at its IM slot";
    EXPECT_TRUE(arrow.isVisible());
    EXPECT_EQ(info.background(), QColor(0, 0, 255));
}

TEST_F(Loader, BlankGraphicColorHidesTheArrowFromThenOn)
{
    annotate(1, lines({"EDCOLOR", "0", "", "", "", "", "", "GraphicName", "AU", "", "", "GraphicColor", "R", "", ""}));
    // The value consists of two blanks and a tab. The key is present, so this is a setting with an
    // empty value, unlike an absent GraphicColor, which keeps the earlier colour.
    annotate(2, lines({"EDCOLOR", "0", "", "", "", "", "", "", "", "", "GraphicColor", "  \t", "", ""}));
    annotate(3, "{\\rtf1 Later}");
    ASSERT_EQ(load(1), "");
    EXPECT_TRUE(arrow.isVisible());
    // The arrow is hidden by hand first; the check after the next load then tells whether that
    // load showed it again.
    arrow.hide();
    ASSERT_EQ(load(2), "");
    EXPECT_FALSE(loader.arrowWanted());
    EXPECT_FALSE(arrow.isVisible());
    // Frame 3 has no block, so the arrow stays away only if the blank colour was kept from frame
    // 2.
    ASSERT_EQ(load(3), "");
    EXPECT_FALSE(arrow.isVisible());
}

TEST_F(Loader, WindowsShownPicturesFirstThenTheArrowThenTheMessage)
{
    picture("p.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    annotate(4, lines({"{\\rtf1 Order}", "EDCOLOR", "clRed", "EDTITLE", "Ordered", "", "", "", "", "GraphicName",
                       "AU", "", "", "GraphicColor", "R", "p.bmp", "1", "2", "3", "4", ""}));
    // The checks sit in a posted callback, which runs when the loader has pending messages
    // handled. If it did not run, they would be skipped silently, hence this flag.
    bool checkedDuringThePump = false;
    desktop.post([&] {
        // While the picture waits to be shown, the settings before it are
        // applied and nothing is shown yet.
        EXPECT_EQ(info.windowTitle(), "Ordered");
        EXPECT_EQ(arrow.size(), QSize(48, 56));
        EXPECT_FALSE(arrow.isVisible());
        EXPECT_FALSE(info.isVisible());
        checkedDuringThePump = true;
    });
    // The recorder is created just before the load, so it holds no windows from the preparation.
    ShownWindows shown;
    ASSERT_EQ(load(4), "");
    EXPECT_TRUE(checkedDuringThePump);
    // Comparing the whole list checks the order and also that each window was shown once.
    EXPECT_EQ(shown.names, (std::vector<std::string>{"frmImage", "frmGraphic", "frmInfoMessage"}));
}

TEST_F(Loader, TheFileIsReadOnceBeforeAnythingIsApplied)
{
    // The picture's pump lets the file change on disk; the message shown is
    // still the one the settings were read from.
    picture("p.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    annotate(6, "{\\rtf1 As read}\r\n" + pictureBlock("p.bmp", "0", "0", "4", "4", ""));
    // The rewrite runs in the middle of the load, after the picture setting was reached and before
    // the message is shown. A loader that opened the file again for the message would show
    // "Rewritten".
    desktop.post([this] { annotate(6, "{\\rtf1 Rewritten}"); });
    ASSERT_EQ(load(6), "");
    EXPECT_EQ(info.messageText(), "As read");
}

TEST_F(Loader, PictureWindowScaledIntoItsScreenRectangle)
{
    // Looked for beside the program whatever folder the line names.
    picture("split.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    // The last slot holds "opaque", a word that does not ask for transparency, so the window must
    // keep its full rectangle.
    annotate(7, pictureBlock("C:\\Pictures\\split.bmp", "300", "200", "40", "20", "opaque"));
    ASSERT_EQ(load(7), "");
    ASSERT_EQ(pictureWindows().size(), 1);
    PictureWindow* window = pictureWindows()[0];
    EXPECT_EQ(window->windowTitle(), "frmImage");
    EXPECT_TRUE(window->isVisible());
    // Screen coordinates: the video's placement is not added.
    EXPECT_EQ(window->geometry(), QRect(300, 200, 40, 20));
    EXPECT_EQ(window->image().geometry(), QRect(0, 0, 40, 20));
    const QImage& canvas = window->image().canvas();
    ASSERT_EQ(canvas.size(), QSize(40, 20));
    // The 4 x 2 picture is stretched ten times each way. Opposite corners are compared because
    // they lie far from the seam in the middle, where scaling may mix the colours.
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(39, 19), qRgb(0, 0, 255));
    EXPECT_TRUE(window->mask().isEmpty()) << "not shaped without Trans";
    EXPECT_EQ(desktop.pumps, 1) << "pending messages handled once before it is shown";
    EXPECT_TRUE(info.isVisible());

    loader.removePictures();
    EXPECT_TRUE(pictureWindows().empty());
}

TEST_F(Loader, PicturesBesideTheProgramFirstThenInTheDemoFolder)
{
    // One colour for each folder, so a single pixel tells which of two files with the same name
    // was loaded.
    const QRgb programs = qRgb(255, 0, 0);
    const QRgb demos = qRgb(0, 0, 255);
    // ASSERT_TRUE returns from the function it stands in, which must therefore return void, as
    // this lambda does.
    auto save = [](const std::string& folder, const char* name, QRgb colour) {
        ASSERT_TRUE(twoColours(colour, colour).save(QString::fromStdString(folder + name), "BMP"));
    };
    save(demoFolder, "demo.bmp", demos);
    save(demoFolder, "both.bmp", demos);
    save(desktop.folder, "both.bmp", programs);
    // A folder beside the program is no picture.
    ASSERT_EQ(::mkdir((desktop.folder + "folder.bmp").c_str(), 0700), 0);
    save(demoFolder, "folder.bmp", demos);
    save(demoFolder, "qa-lower.bmp", demos);
    save(demoFolder, "caf\xC3\xA9.bmp", demos);

    // `line` is the picture line as the block holds it, and `shown` the colour expected; nullopt
    // means that no window may appear, though the load still succeeds.
    struct Case {
        const char* line;
        std::optional<QRgb> shown;
    } cases[] = {
        {"demo.bmp", demos},
        {"both.bmp", programs},
        {"folder.bmp", demos},
        {"nowhere.bmp", std::nullopt},
        // Only the file name counts, in both places.
        {"C:\\Pictures\\demo.bmp", demos},
        {"D:both.bmp", programs},
        {"../elsewhere/both.bmp", programs},
        // As Windows finds them: in any case, and a name written in code
        // page 1252 for the file named in UTF-8; each folder in turn.
        {"QA-LOWER.BMP", demos},
        {"Both.BMP", programs},
        {"caf\xE9.bmp", demos},
        {"CAF\xC9.BMP", demos},
        {"caf\xC3\xA9.bmp", demos},
        {"cafe.bmp", std::nullopt},
    };
    int frame = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        annotate(frame, pictureBlock(c.line, "10", "20", "4", "2", ""));
        EXPECT_EQ(load(frame), "");
        // The number is advanced before the checks because a case without a picture leaves the
        // loop body early.
        ++frame;
        const QList<PictureWindow*> windows = pictureWindows();
        if (!c.shown) {
            EXPECT_TRUE(windows.empty());
            continue;
        }
        ASSERT_EQ(windows.size(), 1);
        EXPECT_EQ(windows[0]->windowTitle(), "frmImage");
        EXPECT_TRUE(windows[0]->isVisible());
        EXPECT_EQ(windows[0]->image().canvas().pixel(1, 1), *c.shown);
        // Without this the next case would count this window along with its own.
        loader.removePictures();
    }
}

TEST_F(Loader, TransparentPictureLosesItsCornerColour)
{
    // A purple square covers pixels 2 to 7 of a 10 x 10 green picture. The corner pixel is green,
    // so green is the colour to be cut out.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(qRgb(0, 255, 0));
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x)
            image.setPixel(x, y, qRgb(128, 0, 128));
    picture("shape.png", image, "PNG");
    annotate(8, pictureBlock("shape.png", "10", "20", "30", "30", "Transparent"));
    ASSERT_EQ(load(8), "");
    ASSERT_EQ(pictureWindows().size(), 1);
    PictureWindow* window = pictureWindows()[0];
    EXPECT_EQ(window->geometry(), QRect(10, 20, 30, 30));
    const QRegion shown = window->mask();
    EXPECT_FALSE(shown.contains(QPoint(0, 0)));
    EXPECT_FALSE(shown.contains(QPoint(29, 29)));
    // Scaled three times, the square covers pixels 6 to 23. The tested area runs from 8 to 21 and
    // so leaves two pixels on each side for blending at the edge.
    EXPECT_TRUE(shown.contains(QRect(8, 8, 14, 14)));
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
    // The data contains zero bytes, at which a plain string conversion would stop, so the length
    // is passed; the 1 taken off is the literal's closing zero.
    write(desktop.folder + "red.gif.bmp", std::string(gif, sizeof gif - 1));
    annotate(9, pictureBlock("png.bmp", "0", "0", "8", "8", "") + pictureBlock("jpeg.bmp", "0", "0", "8", "8", "")
                    + pictureBlock("bmp.png", "0", "0", "8", "8", "")
                    + pictureBlock("red.gif.bmp", "0", "0", "8", "8", ""));
    ASSERT_EQ(load(9), "");
    const QList<PictureWindow*> windows = pictureWindows();
    ASSERT_EQ(windows.size(), 4);
    // In the order of the four blocks above.
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(windows[i]->isVisible());
        // Near equality is used because JPEG compression loses detail and may shift a colour
        // slightly. The pixel is taken from the middle of the 8 x 8 window.
        const QColor seen = QColor(windows[i]->image().canvas().pixel(4, 4));
        const QColor want = QColor(expected[i]);
        EXPECT_NEAR(seen.red(), want.red(), 8) << i;
        EXPECT_NEAR(seen.green(), want.green(), 8) << i;
        EXPECT_NEAR(seen.blue(), want.blue(), 8) << i;
    }
}

TEST_F(Loader, MissingPictureMakesNoWindowAndTheLoadGoesOn)
{
    // A second block follows the one with the missing file; its title can appear only if the load
    // went on past the picture.
    annotate(5, pictureBlock("nowhere.bmp", "1", "2", "3", "4", "Trans") + block("clRed", "After", "0", "0", "90", "90"));
    ASSERT_EQ(load(5), "");
    EXPECT_TRUE(pictureWindows().empty());
    EXPECT_EQ(info.windowTitle(), "After");
    EXPECT_TRUE(info.isVisible());

    // The picture's settings were kept all the same: once the file is there,
    // loading it makes the window they describe.
    picture("nowhere.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    // Only the loading is asked for, so the file name, the rectangle (1, 2, 3, 4) and the
    // transparency have to come from the block whose picture was missing.
    applyOnly({setting(SettingKind::LoadPicture)});
    ASSERT_EQ(pictureWindows().size(), 1);
    EXPECT_EQ(pictureWindows()[0]->geometry(), QRect(1, 2, 3, 4));
    EXPECT_FALSE(pictureWindows()[0]->mask().isEmpty()) << "transparent";
}

TEST_F(Loader, PictureRectanglesOfNoAreaOrBeyondEveryScreen)
{
    picture("p.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    // Four rectangles in turn: no width, both sides negative, far too wide, and a position at the
    // ends of the 32-bit range. Each must still give a window and let the load go on.
    annotate(6, pictureBlock("p.bmp", "0", "0", "0", "10", "Trans") + pictureBlock("p.bmp", "0", "0", "-5", "-1", "")
                    + pictureBlock("p.bmp", "-100", "-100", "100000", "3", "Trans")
                    + pictureBlock("p.bmp", "2147483647", "-2147483648", "4", "4", ""));
    ASSERT_EQ(load(6), "");
    const QList<PictureWindow*> windows = pictureWindows();
    ASSERT_EQ(windows.size(), 4);
    EXPECT_EQ(windows[0]->size(), QSize(0, 10));
    // Negative sides count as 0.
    EXPECT_EQ(windows[1]->size(), QSize(0, 0));
    EXPECT_EQ(windows[2]->size(), QSize(kLargestPictureSide, 3));
    const QImage& wide = windows[2]->image().canvas();
    EXPECT_EQ(wide.size(), QSize(kLargestPictureSide, 3));
    // The end pixels show that the whole picture was scaled into the limited width; had it been
    // cut off, the right end would still be red.
    EXPECT_EQ(wide.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(wide.pixel(kLargestPictureSide - 1, 1), qRgb(0, 0, 255));
    // Positions stop where X11 coordinates end.
    EXPECT_EQ(windows[3]->geometry(), QRect(32767, -32768, 4, 4));
}

TEST_F(Loader, PictureWindowsRemovedMeanwhileAreNotShown)
{
    // A nested playback loop that runs during the pump removes the frame's windows.
    picture("p.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    annotate(2, pictureBlock("p.bmp", "0", "0", "4", "4", ""));
    // The posted call runs while the loader is waiting to show the window it has just made, so the
    // loader has to notice that the window is gone before using it again.
    desktop.post([this] { loader.removePictures(); });
    ASSERT_EQ(load(2), "");
    EXPECT_TRUE(pictureWindows().empty());
    // Losing the picture does not stop the load: the message still comes up.
    EXPECT_TRUE(info.isVisible());
}

// --- failures: each leaves what it had applied, shows nothing it had not shown ---

TEST_F(Loader, InvalidColourStopsTheLoad)
{
    // The second colour has a trailing space and so is not the name clRed; it is then tried as a
    // number and fails. Colour is the first slot, so nothing else of that block is applied.
    annotate(1, block("clRed", "Kept", "5", "6", "100", "100") + block("clRed ", "Never", "0", "0", "1", "1"));
    EXPECT_EQ(load(1), "'clRed ' is not a valid integer value");
    EXPECT_EQ(info.windowTitle(), "Kept");
    EXPECT_EQ(info.outerTop(), kVideoTop + 5);
    // The message is shown only after the settings have gone through, so an error among them
    // leaves the window hidden even though its title and place were set.
    EXPECT_FALSE(info.isVisible());
}

TEST_F(Loader, InvalidNumberStopsTheLoadAfterTheArrowWasLoaded)
{
    picture("x.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    // The file ends inside the picture's slots: left is 1, and the top, "two", does not convert.
    // The arrow and IM slots come earlier and have taken effect by then.
    annotate(1, lines({"EDCOLOR", "clRed", "", "", "", "", "", "GraphicName", "AU", "", "", "GraphicColor", "M", "IM",
                       "x.bmp", "1", "two"}));
    EXPECT_EQ(load(1), "'two' is not a valid integer value");
    EXPECT_EQ(arrow.size(), QSize(48, 56));
    EXPECT_FALSE(arrow.mask().isEmpty());
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_TRUE(state.interactive);
    EXPECT_TRUE(pictureWindows().empty());
    EXPECT_FALSE(info.isVisible());

    // The picture's file and left were kept.
    applyOnly({setting(SettingKind::PictureTop, 5), setting(SettingKind::PictureWidth, 4),
               setting(SettingKind::PictureHeight, 4), setting(SettingKind::LoadPicture)});
    ASSERT_EQ(pictureWindows().size(), 1);
    // The 1 comes from the failed load and the other three numbers from the settings just applied.
    EXPECT_EQ(pictureWindows()[0]->geometry(), QRect(1, 5, 4, 4));
}

TEST_F(Loader, UnknownArrowStopsTheLoad)
{
    // The arrow's name keeps its trailing space, which makes it unknown; the space can be seen in
    // the error text below. The arrow is looked up at the colour slot, ahead of IM, which this
    // block does hold.
    annotate(1, lines({"EDCOLOR", "clRed", "EDTITLE", "Arrow", "", "", "", "", "GraphicName", "AU ", "", "",
                       "GraphicColor", "R", "IM", ""}));
    EXPECT_EQ(load(1), "Resource AU R not found");
    EXPECT_EQ(info.windowTitle(), "Arrow");
    EXPECT_TRUE(loader.arrowWanted()) << "the colour was set before the arrow failed";
    EXPECT_FALSE(state.interactive) << "the IM slot was never reached";
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_FALSE(info.isVisible());
}

TEST_F(Loader, PictureThatIsNoBitmapStopsTheLoadAndLeavesNoWindow)
{
    picture("good.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    write(desktop.folder + "notes.bmp", "These are not pixels.");
    // Just the two letters a bitmap starts with: enough to be taken for one, too short to hold a
    // header.
    write(desktop.folder + "BMsmall.bmp", "BM");
    // A header that claims 60000 x 60000 pixels: refused before any memory is taken.
    const char header[] = "BM\0\0\0\0\0\0\0\0\x36\0\0\0" "\x28\0\0\0\x60\xEA\0\0\x60\xEA\0\0\x01\0\x18\0";
    // The length is given because the array contains zero bytes. The file is then filled up with
    // zeros to 54 bytes, so it has the claimed size in its header and no pixel data.
    std::string huge(header, sizeof header - 1);
    huge.resize(54, '\0');
    write(desktop.folder + "huge.bmp", huge);
    // A FIFO beside the program is not waited on.
    ASSERT_EQ(::mkfifo((desktop.folder + "fifo.bmp").c_str(), 0600), 0);

    // Three blocks: a picture that loads, one that does not, and a block that must no longer be
    // reached.
    annotate(1, pictureBlock("good.bmp", "0", "0", "4", "4", "") + pictureBlock("notes.bmp", "1", "2", "3", "4", "")
                    + block("clRed", "Never", "0", "0", "1", "1"));
    EXPECT_EQ(load(1), "Bitmap image is not valid");
    // The earlier block's picture stays shown; the failed one made no window.
    ASSERT_EQ(pictureWindows().size(), 1);
    EXPECT_TRUE(pictureWindows()[0]->isVisible());
    EXPECT_EQ(info.windowTitle(), "Information");
    EXPECT_FALSE(info.isVisible());

    int frame = 2;
    // Each file gets a frame of its own, so a failure names the file that caused it.
    for (const char* name : {"BMsmall.bmp", "huge.bmp"}) {
        annotate(frame, pictureBlock(name, "1", "2", "3", "4", ""));
        EXPECT_EQ(load(frame), "Bitmap image is not valid") << name;
        ++frame;
    }
    annotate(frame, pictureBlock("fifo.bmp", "1", "2", "3", "4", ""));
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a loader that simply opened it would hang the test.
    EXPECT_EQ(load(frame), "fifo.bmp is a FIFO, not a file");
    // The one window left is still that of good.bmp from the first load; the three failed loads
    // added none.
    EXPECT_EQ(pictureWindows().size(), 1);
}

TEST_F(Loader, PictureWindowNotYetShownWhenTheLoadFailsStaysHidden)
{
    picture("p.bmp", twoColours(qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP");
    annotate(2, pictureBlock("p.bmp", "0", "0", "4", "4", "") + block("clRed", "Never", "0", "0", "1", "1"));
    // An error while pending messages are handled, before the window is shown.
    desktop.post([] { throw Error("Out of memory"); });
    // The exception leaves the callback, passes through the handling of messages and the loader,
    // and is caught in load() like any error from a block.
    EXPECT_EQ(load(2), "Out of memory");
    // The loop asks only that no window be visible. Whether the unfinished one still exists is
    // left open here; the removal below clears it in either case.
    for (PictureWindow* window : pictureWindows())
        EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(info.isVisible());
    // The second block comes after the picture, so its title must not have been applied.
    EXPECT_NE(info.windowTitle(), "Never");
    // It goes with the rest of the frame's windows.
    loader.removePictures();
    EXPECT_TRUE(pictureWindows().empty());
}

TEST_F(Loader, UnreadableAnnotationFileGivesTheInputOutputErrorWithoutWaiting)
{
    // The FIFO has no writer, so the kind of file must be checked without a blocking open.
    ASSERT_EQ(::mkfifo(annotationPath(3).c_str(), 0600), 0);
    EXPECT_EQ(load(3), "3.rtf is a FIFO, not a file");
    EXPECT_FALSE(info.isVisible());
}

TEST_F(Loader, AnnotationFileTooLargeFailsBeforeAnySettingIsApplied)
{
    // The block is valid and sets title, arrow colour and interactive mode, so each check below
    // would fail if a setting were applied before the size was tested.
    annotate(1, lines({"EDCOLOR", "clRed", "EDTITLE", "Huge", "", "", "", "", "GraphicName", "AU", "", "",
                       "GraphicColor", "R", "IM", ""}));
    {
        // Sparse: the size costs no disk.
        QFile file(QString::fromStdString(annotationPath(1)));
        // One byte over the limit, the smallest size that must be refused. The file grows at its
        // end, so the valid block stays at the start.
        ASSERT_TRUE(file.resize(static_cast<qint64>(kMaxAnnotationBytes) + 1));
    }
    // The arrow's size before a load is not known here, so it is noted and compared afterwards.
    const QSize arrowBefore = arrow.size();
    EXPECT_EQ(load(1), "Failed to Load Stream");
    EXPECT_EQ(info.windowTitle(), "Information");
    EXPECT_FALSE(loader.arrowWanted());
    EXPECT_EQ(arrow.size(), arrowBefore);
    EXPECT_FALSE(state.interactive);
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_FALSE(info.isVisible());
}

} // namespace

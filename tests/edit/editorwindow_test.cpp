// Editing flows in the editor window on the offscreen platform: create an
// annotation, drag and size its window, type formatted text, save, reopen
// and find everything where it was left; undo, and the question on leaving.
#include "rtf/codepages.h"
#include "rtf/rtfreader.h"
#include "demo/annotationfile.h"
#include "edit/editorwindow.h"
#include "edit/infowindowitem.h"
#include "edit/pictureitem.h"
#include "tests/video/avifixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

QtMessageHandler testHandler = nullptr;

// The offscreen platform cannot pass a main window's size hints on; that
// notice is not a fault of the editor's.
void dropSizeHintNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
        testHandler(type, context, message);
}

class EditorWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testHandler = qInstallMessageHandler(dropSizeHintNotice); }
    static void TearDownTestSuite() { qInstallMessageHandler(testHandler); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pladeno::testing::AviRecipe recipe;  // 128 x 48, 30 frames
        pladeno::testing::writeTestAvi(path("1.avi").toStdString(), recipe);
        QFile script(path("1.dat"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        for (int frame = 0; frame < 30; ++frame)
            script.write(QStringLiteral("Mouse X=%1 Y=0020\r\n").arg(frame * 2, 4, 10, QChar('0')).toLatin1());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    void writeFile(const QString& name, const std::string& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    std::string readFile(const QString& name) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll().toStdString();
    }

    std::unique_ptr<EditorWindow> openEditor()
    {
        auto window = std::make_unique<EditorWindow>();
        window->reportError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
        window->askToSave = [] {
            ADD_FAILURE() << "asked about unsaved changes";
            return QMessageBox::Cancel;
        };
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(window->openFolder(dir.path()));
        return window;
    }

    // Drags with the left button from one screen point to another through
    // the frame view, as a hand on the mouse does.
    static void drag(EditorWindow& window, QPointF from, QPointF to)
    {
        QWidget* viewport = window.frameView()->viewport();
        const QPoint a = window.frameView()->mapFromScene(from);
        const QPoint b = window.frameView()->mapFromScene(to);
        QTest::mousePress(viewport, Qt::LeftButton, {}, a);
        QTest::mouseMove(viewport, (a + b) / 2);
        QTest::mouseMove(viewport, b);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
    }

    QTemporaryDir dir;
};

TEST_F(EditorWindowTest, AnAnnotationMadeInTheEditorIsSavedAsThePlayerReadsIt)
{
    auto window = openEditor();
    window->showFrame(3);
    window->createAnnotation();
    InfoWindowItem* info = window->infoWindow();
    ASSERT_TRUE(info->isVisible());
    // The designed place until a block moves it; the video of 128 x 48 stands
    // at (448, 360) on 1024 x 768.
    const QRect designed = info->outer();
    EXPECT_EQ(designed, QRect(645, 342, 225, 142));

    // Move by the title bar, then size by the corner: the view is scaled, so
    // the distances come out within a pixel of the hand's.
    drag(*window, designed.topLeft() + QPointF(60, 10), designed.topLeft() + QPointF(60 - 200, 10 - 100));
    const QRect moved = info->outer();
    EXPECT_NEAR(moved.left(), designed.left() - 200, 2);
    EXPECT_NEAR(moved.top(), designed.top() - 100, 2);
    EXPECT_EQ(moved.size(), designed.size());
    const QPointF corner = moved.topLeft() + info->sizeGrip().center();
    drag(*window, corner, corner + QPointF(75, 40));
    const QRect sized = info->outer();
    EXPECT_EQ(sized.topLeft(), moved.topLeft());
    EXPECT_NEAR(sized.width(), designed.width() + 75, 2);
    EXPECT_NEAR(sized.height(), designed.height() + 40, 2);

    window->setCaption(QStringLiteral("Step \u00e9"));
    QTextEdit* message = window->messageEditor();
    message->setFocus();
    QTest::keyClicks(message, "Plain ");
    window->boldAction()->trigger();
    QTest::keyClicks(message, "bold");
    ASSERT_FALSE(window->undoStack().isClean());
    ASSERT_TRUE(window->save());
    EXPECT_TRUE(window->undoStack().isClean());

    // The player's reader finds the window where it was left, relative to the video.
    QFile file(path("3.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const AnnotationFile read = readAnnotationFile(file.readAll().toStdString());
    ASSERT_EQ(read.failure(), nullptr);
    std::map<SettingKind, AnnotationSetting> settings;
    for (const AnnotationSetting& s : read.settings)
        settings[s.kind] = s;
    EXPECT_EQ(settings[SettingKind::Left].number, sized.left() - 448);
    EXPECT_EQ(settings[SettingKind::Top].number, sized.top() - 360);
    EXPECT_EQ(settings[SettingKind::Width].number, sized.width());
    EXPECT_EQ(settings[SettingKind::Height].number, sized.height());
    EXPECT_EQ(settings[SettingKind::Caption].text, "Step \xe9");

    window.reset();
    auto again = openEditor();
    again->showFrame(3);
    EXPECT_EQ(again->infoWindow()->outer(), sized);
    const QTextDocument* document = again->messageEditor()->document();
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Plain bold"));
    bool sawBold = false;
    bool sawPlain = false;
    for (auto it = document->begin().begin(); !it.atEnd(); ++it) {
        const bool bold = it.fragment().charFormat().fontWeight() > QFont::Normal;
        (bold ? sawBold : sawPlain) = true;
        EXPECT_EQ(bold, it.fragment().text() == QStringLiteral("bold")) << it.fragment().text().toStdString();
    }
    EXPECT_TRUE(sawBold && sawPlain);
    EXPECT_TRUE(again->project()->hasAnnotation(3));
    EXPECT_FALSE(again->project()->hasAnnotation(2));
}

// The player reads a caption line in the code page the file's message
// declares; the editor shows it so and writes it so.
TEST_F(EditorWindowTest, CaptionsAreShownAndWrittenInTheFilesCodePage)
{
    const auto block = [](const std::string& caption) {
        return "EDCOLOR\r\nclWhite\r\nEDTITLE\r\n" + caption + "\r\n";
    };
    writeFile("4.rtf", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}\r\n" + block("\xcf\xf0\xe8 \x88"));
    writeFile("6.rtf", "{\\rtf1\\ansi\\ansicpg1252 x}\r\n" + block("\x80 \x93ok\x94"));
    const auto playerCaption = [this](const QString& name) {
        const std::string bytes = readFile(name);
        std::string line;
        for (const AnnotationSetting& s : readAnnotationFile(bytes).settings)
            if (s.kind == SettingKind::Caption)
                line = s.text;
        return rtf::decodedText(line, rtf::declaredCodePage(bytes));
    };
    auto window = openEditor();
    struct Case {
        int frame;
        QString name;
        QString caption;
    } cases[] = {
        {4, QStringLiteral("4.rtf"), QString::fromUtf8("\u041f\u0440\u0438 \u20ac")},
        {6, QStringLiteral("6.rtf"), QString::fromUtf8("\u20ac \u201cok\u201d")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        window->showFrame(c.frame);
        EXPECT_EQ(window->infoWindow()->caption(), c.caption);
        EXPECT_EQ(window->captionEditor()->text(), c.caption);
        // The message written anew, the caption typed again with more.
        window->messageEditor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->messageEditor(), "x");
        window->setCaption(c.caption + QStringLiteral("!"));
    }
    ASSERT_TRUE(window->save());
    for (const Case& c : cases)
        EXPECT_EQ(playerCaption(c.name), c.caption + QStringLiteral("!")) << readFile(c.name);
    EXPECT_EQ(readRtf(readFile(QStringLiteral("4.rtf")))->toPlainText(), QString::fromUtf8("\u041f\u0440\u0438x"));

    // What 1251 cannot hold shows as the player will show it.
    window->showFrame(4);
    window->setCaption(QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(window->captionEditor()->text(), QStringLiteral("caf?"));
    EXPECT_EQ(window->infoWindow()->caption(), QStringLiteral("caf?"));
    window->undoStack().setClean();
}

// What earlier frames leave on a frame is drawn there, with the frame it
// came from; the frame's own settings are not.
TEST_F(EditorWindowTest, SettingsCarriedFromEarlierFramesAreShownWhereTheyAct)
{
    QStringList script;
    for (int frame = 0; frame < 30; ++frame)
        script << (frame == 2 ? QStringLiteral("KeyCode=65") : frame == 3 ? QStringLiteral("KeyCode=66")
                                                                          : QStringLiteral("Mouse X=0010 Y=0020"));
    writeFile("1.dat", (script.join("\r\n") + "\r\n").toStdString());
    writeFile("2.rtf", "{\\rtf1 Step}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nCarried\r\nTOP\r\n10\r\nLEFT\r\n10\r\n"
                       "HEIGHT\r\n100\r\nWIDTH\r\n200\r\nGraphicName\r\nANE\r\nGraphicLeft\r\n0\r\nGraphicTop\r\n0\r\n"
                       "GraphicColor\r\nR\r\nIM\r\n\r\n");
    auto window = openEditor();
    const auto notesOnScreen = [&] {
        QStringList texts;
        for (QGraphicsItem* item : window->frameView()->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->isVisible())
                texts << text->text();
        texts.sort();
        return texts;
    };

    window->showFrame(2);
    EXPECT_TRUE(window->carriedNotesShown().empty());
    EXPECT_EQ(notesOnScreen(), QStringList());

    // No message, but the key step of interactive mode still on.
    window->showFrame(3);
    EXPECT_EQ(notesOnScreen(),
              QStringList{QStringLiteral("Interactive mode still on from frame 2: waits for the key B")});

    window->showFrame(5);
    window->createAnnotation();
    EXPECT_EQ(window->infoWindow()->caption(), QStringLiteral("Carried"));
    EXPECT_EQ(window->infoWindow()->carried(), QStringLiteral("Carried over: caption from frame 2"));
    EXPECT_TRUE(window->arrowItem()->isVisible());
    EXPECT_EQ(notesOnScreen(), (QStringList{QStringLiteral("Carried over: arrow from frame 2"),
                                            QStringLiteral("Carried over: caption from frame 2")}));

    // Set here, it is the frame's own.
    window->setCaption(QStringLiteral("Own"));
    window->setArrow("NE", "G");
    EXPECT_EQ(notesOnScreen(), QStringList());
    window->undoStack().undo();
    EXPECT_EQ(notesOnScreen(), QStringList{QStringLiteral("Carried over: arrow from frame 2")});

    // Frame 2 no longer interactive: frame 3 waits for nothing.
    window->showFrame(2);
    window->setInteractive(false);
    window->showFrame(3);
    EXPECT_EQ(notesOnScreen(), QStringList());
    window->undoStack().setClean();
}

TEST_F(EditorWindowTest, EditsAreUndoneAndRedoneInOrder)
{
    auto window = openEditor();
    window->showFrame(5);
    window->createAnnotation();
    const QRect designed = window->infoWindow()->outer();
    window->setWindowOuter(designed.translated(-100, -50));
    QTest::keyClicks(window->messageEditor(), "abc");
    EXPECT_EQ(window->messageEditor()->toPlainText(), QStringLiteral("abc"));

    QUndoStack& undo = window->undoStack();
    while (undo.canUndo() && window->messageEditor()->toPlainText() == QStringLiteral("abc"))
        undo.undo();
    EXPECT_EQ(window->messageEditor()->toPlainText(), QString());
    EXPECT_EQ(window->infoWindow()->outer(), designed.translated(-100, -50));
    undo.undo();
    EXPECT_EQ(window->infoWindow()->outer(), designed);
    undo.undo();
    EXPECT_FALSE(window->project()->hasAnnotation(5));
    EXPECT_FALSE(window->infoWindow()->isVisible());
    while (undo.canRedo())
        undo.redo();
    EXPECT_TRUE(window->project()->hasAnnotation(5));
    EXPECT_EQ(window->infoWindow()->outer(), designed.translated(-100, -50));
    EXPECT_EQ(window->messageEditor()->toPlainText(), QStringLiteral("abc"));
    EXPECT_TRUE(undo.isClean() == false);
    undo.setClean();  // nothing to ask about on leaving
}

TEST_F(EditorWindowTest, LeavingWithUnsavedChangesAsksFirst)
{
    auto window = openEditor();
    window->showFrame(1);
    window->createAnnotation();
    int asked = 0;
    window->askToSave = [&] {
        ++asked;
        return asked == 1 ? QMessageBox::Cancel : QMessageBox::Discard;
    };
    EXPECT_FALSE(window->close()) << "Cancel keeps the editor open";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close()) << "Discard leaves";
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(QFile::exists(path("1.rtf"))) << "nothing was written";
}

TEST_F(EditorWindowTest, AnInteractiveStepIsWrittenAsThePlayerReadsIt)
{
    auto window = openEditor();
    window->showFrame(4);
    window->createAnnotation();
    window->setInteractive(true);
    // The hit box is drawn around the recorded spot, the pointer's cross.
    const auto shown = [&](auto* kind) {
        using Item = std::remove_pointer_t<decltype(kind)>;
        for (QGraphicsItem* item : window->frameView()->scene()->items())
            if (auto* found = qgraphicsitem_cast<Item*>(item); found && found->isVisible() && found->zValue() == 5)
                return found;
        return static_cast<Item*>(nullptr);
    };
    QGraphicsRectItem* hitBox = shown(static_cast<QGraphicsRectItem*>(nullptr));
    QGraphicsPathItem* pointer = shown(static_cast<QGraphicsPathItem*>(nullptr));
    ASSERT_TRUE(hitBox && pointer);
    EXPECT_EQ(hitBox->rect(), QRectF(pointer->pos() - QPointF(24, 14), QSizeF(49, 29)));
    window->setWindowColor(QColor(255, 0, 0));
    ASSERT_TRUE(window->save());
    QFile file(path("4.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string bytes = file.readAll().toStdString();
    EXPECT_NE(bytes.find("\r\nEDCOLOR\r\nclRed\r\n"), std::string::npos) << bytes;
    bool interactive = false;
    for (const AnnotationSetting& s : readAnnotationFile(bytes).settings)
        interactive = interactive || (s.kind == SettingKind::Interactive && s.number == 1);
    EXPECT_TRUE(interactive) << bytes;
    window->undoStack().undo();
    window->undoStack().undo();
    EXPECT_EQ(shown(static_cast<QGraphicsRectItem*>(nullptr)), nullptr) << "a hit box on a frame that waits for nothing";
    ASSERT_TRUE(window->save());
    QFile again(path("4.rtf"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll().toStdString().find("\r\nIM\r\n"), std::string::npos);
}

TEST_F(EditorWindowTest, AnArrowPickedAndDraggedIsWrittenRelativeToTheVideo)
{
    auto window = openEditor();
    window->showFrame(6);
    window->createAnnotation();
    window->setArrow("NE", "R");
    QGraphicsPixmapItem* arrow = window->arrowItem();
    ASSERT_TRUE(arrow->isVisible());
    EXPECT_EQ(arrow->pixmap().size(), QSize(44, 43));
    const QPoint start = arrow->pos().toPoint();
    drag(*window, start + QPointF(22, 21), start + QPointF(22 + 30, 21 - 40));
    const QPoint placed = arrow->pos().toPoint();
    EXPECT_NEAR(placed.x(), start.x() + 30, 2);
    EXPECT_NEAR(placed.y(), start.y() - 40, 2);
    ASSERT_TRUE(window->save());

    QFile file(path("6.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<SettingKind, AnnotationSetting> settings;
    for (const AnnotationSetting& s : readAnnotationFile(file.readAll().toStdString()).settings)
        settings[s.kind] = s;
    EXPECT_EQ(settings[SettingKind::GraphicName].text, "ANE");
    EXPECT_EQ(settings[SettingKind::GraphicColor].text, "R");
    EXPECT_EQ(settings[SettingKind::GraphicLeft].number, placed.x() - 448);
    EXPECT_EQ(settings[SettingKind::GraphicTop].number, placed.y() - 360);
    EXPECT_EQ(settings.count(SettingKind::LoadArrow), 1u);

    // The arrow stays on later frames until a block takes it away.
    window->showFrame(9);
    window->createAnnotation();
    EXPECT_TRUE(window->arrowItem()->isVisible());
    window->setArrow({}, {});
    EXPECT_FALSE(window->arrowItem()->isVisible());
    window->undoStack().setClean();
}

TEST_F(EditorWindowTest, ListsAlignmentAndDuplicatesReachTheSavedFile)
{
    auto window = openEditor();
    window->showFrame(2);
    window->createAnnotation();
    QTest::keyClicks(window->messageEditor(), "item");
    window->toggleBulletList(true);
    window->alignMessage(Qt::AlignHCenter);
    window->setCaption(QStringLiteral("Listed"));
    window->showFrame(8);
    window->duplicatePreviousAnnotation();
    ASSERT_TRUE(window->project()->hasAnnotation(8));
    EXPECT_EQ(window->messageEditor()->toPlainText(), QStringLiteral("item"));
    ASSERT_TRUE(window->save());

    for (const char* name : {"2.rtf", "8.rtf"}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const std::string bytes = file.readAll().toStdString();
        const auto shown = readRtf(bytes);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->toPlainText(), QString(QChar(0x2022)) + QStringLiteral("\titem")) << name;
        EXPECT_EQ(shown->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << name;
        EXPECT_NE(bytes.find("EDTITLE\r\nListed\r\n"), std::string::npos) << name;
    }
    window->undoStack().undo();  // the duplicate
    EXPECT_FALSE(window->project()->hasAnnotation(8));
    window->undoStack().setClean();
}

TEST_F(EditorWindowTest, DuplicatesTheAnnotationOfAChosenFrame)
{
    auto window = openEditor();
    for (const auto& [frame, text] : {std::pair{2, "two"}, {8, "eight"}}) {
        window->showFrame(frame);
        window->createAnnotation();
        QTest::keyClicks(window->messageEditor(), text);
        window->setCaption(QString::fromLatin1(text).toUpper());
    }
    struct Case {
        std::int32_t frame;
        std::vector<std::int32_t> offered;   // every annotated frame, copies made before included
        std::int32_t suggested;              // the nearest earlier, else the first
        std::optional<std::int32_t> answer;  // none: cancelled
    } cases[] = {{5, {2, 8}, 2, 8}, {9, {2, 5, 8}, 8, 2}, {1, {2, 5, 8, 9}, 2, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        window->showFrame(c.frame);
        std::vector<std::int32_t> offered;
        std::int32_t suggested = -1;
        window->chooseSourceFrame = [&](const std::vector<std::int32_t>& frames, std::int32_t first) {
            offered = frames;
            suggested = first;
            return c.answer;
        };
        const int steps = window->undoStack().count();
        window->duplicateChosenAnnotation();
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(suggested, c.suggested);
        if (!c.answer) {
            EXPECT_FALSE(window->project()->hasAnnotation(c.frame));
            EXPECT_EQ(window->undoStack().count(), steps);
            continue;
        }
        const QString text = *c.answer == 2 ? QStringLiteral("two") : QStringLiteral("eight");
        ASSERT_TRUE(window->project()->hasAnnotation(c.frame));
        EXPECT_EQ(window->messageEditor()->toPlainText(), text);
        EXPECT_EQ(window->infoWindow()->caption(), text.toUpper());
        // One step of the history, undone and redone.
        window->undoStack().undo();
        EXPECT_FALSE(window->project()->hasAnnotation(c.frame));
        window->undoStack().redo();
        EXPECT_EQ(window->messageEditor()->toPlainText(), text);
    }
    ASSERT_TRUE(window->save());
    EXPECT_EQ(readRtf(readFile(QStringLiteral("5.rtf")))->toPlainText(), QStringLiteral("eight"));
    EXPECT_EQ(readRtf(readFile(QStringLiteral("9.rtf")))->toPlainText(), QStringLiteral("two"));
    EXPECT_FALSE(QFile::exists(path("1.rtf")));
}

// Text copied in a word processor and pasted into the message keeps, once
// saved, the formatting the player shows: the clipboard as LibreOffice and
// Word fill it, RTF and HTML.
TEST_F(EditorWindowTest, PastedWordProcessorTextKeepsItsFormattingInTheSavedFile)
{
    struct Case {
        const char* name;
        QString format;
        std::string data;
        double boldSize;  // points
        QColor red;
    } cases[] = {
        {"LibreOfficeRtf", QStringLiteral("text/rtf"),
         "{\\rtf1\\ansi\\deff3\\adeflang1025\r\n"
         "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f1\\froman\\fprq2\\fcharset2 Symbol;}"
         "{\\f3\\froman\\fprq2\\fcharset0 Liberation Serif{\\*\\falt Times New Roman};}}\r\n"
         "{\\colortbl;\\red0\\green0\\blue0;\\red201\\green33\\blue30;}\r\n"
         "{\\stylesheet{\\s0\\snext0\\ql\\widctlpar\\hyphpar0\\ltrpar\\cf0\\kerning1\\dbch\\af5\\langfe2052\\dbch\\af6"
         "\\afs24\\alang1081\\loch\\f3\\hich\\af3\\fs24\\lang2057 Normal;}}\r\n"
         "{\\*\\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}{\\info}\r\n"
         "\\pard\\plain \\s0\\ql\\widctlpar\\hyphpar0\\ltrpar\\cf0\\kerning1\\dbch\\af5\\langfe2052\\dbch\\af6\\afs24"
         "\\alang1081\\loch\\f3\\hich\\af3\\fs24\\lang2057{\\b\\loch Bold}{\\loch  and }{\\cf2\\i\\fs28\\loch red italic}\r\n"
         "\\par }",
         12, QColor(201, 33, 30)},
        {"WordRtf", QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\""),
         "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0\\stshfdbch31505\\stshfloch31506"
         "\\stshfhich31506\\stshfbi31507\\deflang1033\\deflangfe1033\\themelang1033\\themelangfe0\\themelangcs0"
         "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
         "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}Calibri;}}"
         "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
         "{\\*\\defchp \\fs22\\loch\\af31506\\hich\\af31506\\dbch\\af31505 }"
         "{\\stylesheet{\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto"
         "\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af31507\\afs22\\alang1025 \\ltrch\\fcs0 \\fs22\\lang1033"
         "\\langfe1033\\cgrid\\langnp1033\\langfenp1033 \\snext0 \\sqformat \\spriority0 Normal;}}"
         "{\\*\\rsidtbl \\rsid1}{\\mmathPr\\mmathFont34}\\paperw12240\\paperh15840\\margl1440\\margr1440\r\n"
         "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum"
         "\\faauto\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af31507\\afs22\\alang1025 \\ltrch\\fcs0 "
         "\\fs22\\lang1033\\langfe1033\\loch\\f37\\hich\\af37\\dbch\\af31505\\cgrid\\langnp1033\\langfenp1033 "
         "{\\rtlch\\fcs1 \\ab\\af31507 \\ltrch\\fcs0 \\b\\insrsid1 \\hich\\af37\\dbch\\af31505\\loch\\f37 Bold}"
         "{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid1 \\hich\\af37\\dbch\\af31505\\loch\\f37  and }"
         "{\\rtlch\\fcs1 \\ai\\af31507 \\ltrch\\fcs0 \\i\\fs28\\cf2\\insrsid1 \\hich\\af37\\dbch\\af31505\\loch\\f37 "
         "red italic}{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid1 \\par }}",
         11, QColor(255, 0, 0)},
        {"LibreOfficeHtml", QStringLiteral("text/html"),
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html><head>"
         "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/><title></title>"
         "<meta name=\"generator\" content=\"LibreOffice 7.4.7.2 (Linux)\"/><style type=\"text/css\">"
         "@page { size: 21cm 29.7cm; margin: 2cm } p { line-height: 115%; margin-bottom: 0.25cm; "
         "background: transparent }</style></head><body lang=\"en-GB\" link=\"#000080\" vlink=\"#800080\" dir=\"ltr\">"
         "<p style=\"line-height: 100%; margin-bottom: 0cm\"><font face=\"Liberation Serif, serif\">"
         "<font size=\"3\" style=\"font-size: 12pt\"><b>Bold</b></font></font><font face=\"Liberation Serif, serif\">"
         "<font size=\"3\" style=\"font-size: 12pt\"> and </font></font><font color=\"#c9211e\">"
         "<font face=\"Liberation Serif, serif\"><font size=\"4\" style=\"font-size: 14pt\"><i>red italic</i>"
         "</font></font></font></p></body></html>",
         12, QColor(201, 33, 30)},
        {"WordHtml", QStringLiteral("text/html"),
         "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:w=\"urn:schemas-microsoft-com:office:word\">"
         "<head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"><meta name=Generator "
         "content=\"Microsoft Word 15 (filtered medium)\"><style><!-- p.MsoNormal {margin-top:0cm; "
         "margin-right:0cm; margin-bottom:8.0pt; margin-left:0cm; line-height:107%; font-size:11.0pt; "
         "font-family:\"Calibri\",sans-serif;} --></style></head><body lang=EN-US><!--StartFragment-->"
         "<p class=MsoNormal><b><span style='font-size:11.0pt;line-height:107%'>Bold</span></b>"
         "<span style='font-size:11.0pt'> and </span><i><span style='font-size:14.0pt;line-height:107%;"
         "color:red'>red italic</span></i><o:p></o:p></p><!--EndFragment--></body></html>",
         11, QColor(255, 0, 0)},
    };
    auto window = openEditor();
    std::int32_t frame = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->showFrame(++frame);
        window->createAnnotation();
        auto* clipboard = new QMimeData;
        clipboard->setData(c.format, QByteArray::fromStdString(c.data));
        clipboard->setText(QStringLiteral("Bold and red italic"));
        QGuiApplication::clipboard()->setMimeData(clipboard);
        window->messageEditor()->setFocus();
        window->messageEditor()->paste();
        ASSERT_TRUE(window->save());

        const auto shown = readRtf(readFile(QStringLiteral("%1.rtf").arg(frame)));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->toPlainText().trimmed(), QStringLiteral("Bold and red italic"));
        const auto formatOf = [&](const QString& words) {
            const QTextCursor found = shown->find(words);
            EXPECT_FALSE(found.isNull()) << words.toStdString();
            return found.charFormat();
        };
        const QTextCharFormat bold = formatOf(QStringLiteral("Bold"));
        const QTextCharFormat plain = formatOf(QStringLiteral(" and "));
        const QTextCharFormat red = formatOf(QStringLiteral("red italic"));
        EXPECT_GT(bold.fontWeight(), QFont::Normal);
        EXPECT_FALSE(bold.fontItalic());
        EXPECT_EQ(plain.fontWeight(), QFont::Normal);
        EXPECT_FALSE(plain.fontItalic());
        EXPECT_TRUE(red.fontItalic());
        EXPECT_EQ(red.fontWeight(), QFont::Normal);
        EXPECT_EQ(bold.fontPointSize(), c.boldSize);
        EXPECT_EQ(red.fontPointSize(), 14);
        EXPECT_EQ(red.foreground().color(), c.red);
        EXPECT_NE(plain.foreground().color(), c.red);
    }
}

// Play saves first, then starts the player on the folder and does not wait.
TEST_F(EditorWindowTest, PlayStartsThePlayerOnTheFolderAsSaved)
{
    auto window = openEditor();
    window->showFrame(3);
    window->createAnnotation();
    window->askToSave = [] { return QMessageBox::Save; };
    QStringList started;
    bool savedBeforeStart = false;
    window->startProgram = [&](const QString& program, const QStringList& arguments) {
        started << program << arguments;
        savedBeforeStart = QFile::exists(path("3.rtf"));
        return true;
    };
    window->setPlayerProgram(QStringLiteral("/opt/pladeno/bin/pladeno"));
    window->play();
    EXPECT_EQ(started, (QStringList{QStringLiteral("/opt/pladeno/bin/pladeno"), QDir(dir.path()).absolutePath()}));
    EXPECT_TRUE(savedBeforeStart);

    // A player that cannot be started is named.
    QString reported;
    window->reportError = [&](const QString& message) { reported = message; };
    window->startProgram = [](const QString&, const QStringList&) { return false; };
    window->play();
    EXPECT_EQ(reported, QStringLiteral("/opt/pladeno/bin/pladeno could not be started"));

    // Unset, the player is the one installed beside the editor.
    QTemporaryDir bin;
    QFile player(bin.filePath("pladeno"));
    ASSERT_TRUE(player.open(QIODevice::WriteOnly));
    player.close();
    player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(EditorWindow::playerIn(bin.path()), QFileInfo(player).absoluteFilePath());
}

TEST_F(EditorWindowTest, TheCheckersFindingsAreListedAndLeadToTheirFrame)
{
    QFile bad(path("12.rtf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1O\r\n");
    bad.close();
    auto window = openEditor();
    QListWidget* list = window->problemList();
    QListWidgetItem* error = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(QStringLiteral("'1O' is not a valid integer value")))
            error = list->item(i);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().startsWith(path("12.rtf") + QStringLiteral(":7: error:"))) << error->text().toStdString();
    emit list->itemActivated(error);
    EXPECT_EQ(window->currentFrame(), 12);
}

// Every refresh looks at every annotation up to the frame: a file that could
// not be read is read again only once it has changed.
TEST_F(EditorWindowTest, AnUnreadableAnnotationIsReadAgainOnlyOnceItChanges)
{
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1O\r\n");
    auto window = openEditor();
    const auto readError = [&]() -> std::string {
        try {
            window->project()->annotation(12);
        } catch (const Error& error) {
            return error.what();
        }
        return {};
    };
    const std::string first = path("12.rtf").toStdString() + ":7: '1O' is not a valid integer value";
    EXPECT_EQ(readError(), first);
    // Other bytes under the same time and size: not read again.
    const QDateTime modified = QFileInfo(path("12.rtf")).lastModified();
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1P\r\n");
    {
        QFile file(path("12.rtf"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    window->showFrame(12);
    window->showFrame(13);
    EXPECT_EQ(readError(), first);
    // Changed, it is read again: mended, it can be edited.
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n10\r\n");
    EXPECT_EQ(readError(), "");
    window->showFrame(12);
    EXPECT_TRUE(window->infoWindow()->isVisible());
}

// Deleting an annotation that cannot be read says so and leaves its file,
// rather than failing inside the undo history.
TEST_F(EditorWindowTest, AnUnreadableAnnotationIsNotDeletedAndTheAuthorIsTold)
{
    const std::string bytes = "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1O\r\n";
    writeFile("12.rtf", bytes);
    auto window = openEditor();
    QString reported;
    window->reportError = [&](const QString& message) { reported = message; };
    window->showFrame(12);
    window->deleteAnnotation();
    EXPECT_TRUE(reported.contains(QStringLiteral("cannot be read, so it is not deleted"))) << reported.toStdString();
    EXPECT_TRUE(reported.contains(QStringLiteral("'1O' is not a valid integer value"))) << reported.toStdString();
    EXPECT_TRUE(window->project()->hasAnnotation(12));
    window->reportError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
    ASSERT_TRUE(window->save());
    EXPECT_EQ(readFile("12.rtf"), bytes);
}

// The frame's picture is made once per frame, not again for every edit.
TEST_F(EditorWindowTest, EditsLeaveTheFramesPictureAsItWas)
{
    auto window = openEditor();
    window->showFrame(3);
    const qint64 shown = window->videoItem()->pixmap().cacheKey();
    window->createAnnotation();
    window->setWindowOuter(window->infoWindow()->outer().translated(-10, -10));
    window->setCaption(QStringLiteral("Edited"));
    EXPECT_EQ(window->videoItem()->pixmap().cacheKey(), shown);
    window->showFrame(4);
    EXPECT_NE(window->videoItem()->pixmap().cacheKey(), shown);
    EXPECT_EQ(pladeno::testing::frameNumberShown(window->videoItem()->pixmap().toImage()), 4);
    window->undoStack().setClean();
}

TEST_F(EditorWindowTest, APictureIsCopiedBesideTheDemoPlacedSizedAndWritten)
{
    QTemporaryDir elsewhere;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString source = elsewhere.filePath("star.png");
    ASSERT_TRUE(image.save(source));
    auto window = openEditor();
    window->showFrame(7);
    window->createAnnotation();
    ASSERT_TRUE(window->setPictureFile(source));
    EXPECT_TRUE(QFile::exists(path("star.png")));
    PictureItem* picture = window->pictureItem();
    ASSERT_TRUE(picture->isVisible());
    const QRect placed = picture->screenRect();
    EXPECT_EQ(placed.size(), QSize(20, 10));
    const QPointF corner = placed.topLeft() + picture->sizeGrip().center();
    drag(*window, corner, corner + QPointF(30, 20));
    const QRect sized = picture->screenRect();
    EXPECT_NEAR(sized.width(), 50, 2);
    EXPECT_NEAR(sized.height(), 30, 2);
    window->setPictureTransparent(true);
    ASSERT_TRUE(window->save());

    QFile file(path("7.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<SettingKind, AnnotationSetting> settings;
    for (const AnnotationSetting& s : readAnnotationFile(file.readAll().toStdString()).settings)
        settings[s.kind] = s;
    EXPECT_EQ(settings[SettingKind::PictureFile].text, "star.png");
    EXPECT_EQ(settings[SettingKind::PictureLeft].number, sized.left()) << "screen coordinates, not the video's";
    EXPECT_EQ(settings[SettingKind::PictureTop].number, sized.top());
    EXPECT_EQ(settings[SettingKind::PictureWidth].number, sized.width());
    EXPECT_EQ(settings[SettingKind::PictureHeight].number, sized.height());
    EXPECT_EQ(settings[SettingKind::PictureTransparent].number, 1);
}

TEST_F(EditorWindowTest, StepsThroughFramesWithThePointerWhereItWasRecorded)
{
    auto window = openEditor();
    window->frameView()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(window->currentFrame(), 2);
    QTest::keyClick(window.get(), Qt::Key_Left);
    EXPECT_EQ(window->currentFrame(), 1);
    const QImage frame = window->project()->frame(window->currentFrame());
    EXPECT_EQ(pladeno::testing::frameNumberShown(frame), 1);
    EXPECT_EQ(window->project()->pointerAt(7), QPoint(14, 20));
}

} // namespace

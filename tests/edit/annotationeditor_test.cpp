// The author's edits on a demo folder without a window: each is one undo
// step, reaches the saved file as the player reads it, and an annotation
// that cannot be read is never edited.
#include "edit/checkrun.h"
#include "rtf/codepages.h"
#include "rtf/rtfreader.h"
#include "tests/edit/demofolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextList>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

using AnnotationEditorTest = pladeno::testing::OpenDemo;

// The video of 128 x 48 stands at (448, 360) on 1024 x 768.
const QPoint kOrigin(448, 360);

// The player reads a caption line in the code page the file's message
// declares; the editor shows it so and writes it so.
TEST_F(AnnotationEditorTest, CaptionsAreShownAndWrittenInTheFilesCodePage)
{
    const auto block = [](const std::string& caption) {
        return "EDCOLOR\r\nclWhite\r\nEDTITLE\r\n" + caption + "\r\n";
    };
    writeFile("4.rtf", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}\r\n" + block("\xcf\xf0\xe8 \x88"));
    writeFile("6.rtf", "{\\rtf1\\ansi\\ansicpg1252 x}\r\n" + block("\x80 \x93ok\x94"));
    open();
    const auto playerCaption = [this](const QString& name) {
        const std::string bytes = readFile(name);
        std::string line;
        for (const AnnotationSetting& s : readAnnotationFile(bytes).settings)
            if (s.kind == SettingKind::Caption)
                line = s.text;
        return rtf::decodedText(line, rtf::declaredCodePage(bytes));
    };
    struct Case {
        int frame;
        QString name;
        QString caption;
    } cases[] = {
        {4, QStringLiteral("4.rtf"), QString::fromUtf8("\u041f\u0440\u0438 \u20ac")},
        {6, QStringLiteral("6.rtf"), QString::fromUtf8("\u20ac \u201cok\u201d")},
    };
    const QSize screen(1024, 768);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(project->placementAt(c.frame, screen).caption, c.caption);
        // The message written anew, the caption typed again with more.
        type(c.frame, QStringLiteral("x"));
        EXPECT_TRUE(editor->setCaption(c.frame, c.caption + QStringLiteral("!")));
    }
    project->save();
    for (const Case& c : cases)
        EXPECT_EQ(playerCaption(c.name), c.caption + QStringLiteral("!")) << readFile(c.name);
    EXPECT_EQ(readRtf(readFile(QStringLiteral("4.rtf")))->toPlainText(), QString::fromUtf8("\u041f\u0440\u0438x"));

    // What 1251 cannot hold shows as the player will show it.
    editor->setCaption(4, QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(project->placementAt(4, screen).caption, QStringLiteral("caf?"));
}

TEST_F(AnnotationEditorTest, EditsAreUndoneAndRedoneInOrderAndNameTheirFrame)
{
    std::vector<std::int32_t> changed;
    editor->changed = [&](std::int32_t frame) { changed.push_back(frame); };
    const QSize screen(1024, 768);
    editor->create(5);
    const QRect designed = project->placementAt(5, screen).outer;
    EXPECT_EQ(designed, QRect(648, 364, 225, 142));
    editor->place(5, designed.translated(-100, -50));
    type(5, QStringLiteral("abc"));
    const auto text = [&] { return project->annotation(5).message->toPlainText(); };
    EXPECT_EQ(undo.count(), 3);

    undo.undo();
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(project->placementAt(5, screen).outer, designed.translated(-100, -50));
    undo.undo();
    EXPECT_EQ(project->placementAt(5, screen).outer, designed);
    undo.undo();
    EXPECT_FALSE(project->hasAnnotation(5));
    while (undo.canRedo())
        undo.redo();
    ASSERT_TRUE(project->hasAnnotation(5));
    EXPECT_EQ(project->placementAt(5, screen).outer, designed.translated(-100, -50));
    EXPECT_EQ(text(), QStringLiteral("abc"));
    // Every step but the typing itself (which the message editor shows as
    // it happens) tells the frame it changed.
    EXPECT_EQ(changed, std::vector<std::int32_t>(8, 5));
}

TEST_F(AnnotationEditorTest, AnInteractiveStepIsWrittenAsThePlayerReadsIt)
{
    editor->create(4);
    editor->setInteractive(4, true);
    editor->setWindowColor(4, QColor(255, 0, 0));
    project->save();
    const std::string bytes = readFile("4.rtf");
    EXPECT_NE(bytes.find("\r\nEDCOLOR\r\nclRed\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(settingsOf("4.rtf")[SettingKind::Interactive].number, 1) << bytes;
    undo.undo();
    undo.undo();
    project->save();
    EXPECT_EQ(readFile("4.rtf").find("\r\nIM\r\n"), std::string::npos);
}

TEST_F(AnnotationEditorTest, AnArrowStartsBesideTheWindowAndIsWrittenRelativeToTheVideo)
{
    const QSize screen(1024, 768);
    editor->create(6);
    editor->setArrow(6, "NE", "R");
    const InfoPlacement first = project->placementAt(6, screen);
    EXPECT_EQ(first.arrowName + first.arrowColor, "ANER");
    EXPECT_EQ(first.arrowPos, first.outer.topLeft() - QPoint(60, 0));
    // Another colour leaves it where it was placed.
    editor->placeArrow(6, QPoint(500, 300));
    editor->setArrow(6, "NE", "G");
    EXPECT_EQ(project->placementAt(6, screen).arrowPos, QPoint(500, 300));
    project->save();
    auto settings = settingsOf("6.rtf");
    EXPECT_EQ(settings[SettingKind::GraphicName].text, "ANE");
    EXPECT_EQ(settings[SettingKind::GraphicColor].text, "G");
    EXPECT_EQ(settings[SettingKind::GraphicLeft].number, 500 - kOrigin.x());
    EXPECT_EQ(settings[SettingKind::GraphicTop].number, 300 - kOrigin.y());
    EXPECT_EQ(settings.count(SettingKind::LoadArrow), 1u);

    // The arrow stays on later frames until a block takes it away.
    editor->create(9);
    EXPECT_EQ(project->placementAt(9, screen).arrowColor, "G");
    editor->setArrow(9, {}, {});
    EXPECT_EQ(project->placementAt(9, screen).arrowColor, "");
    EXPECT_EQ(project->placementAt(6, screen).arrowColor, "G");
}

TEST_F(AnnotationEditorTest, ADuplicateCarriesListsAlignmentAndCaptionToTheSavedFile)
{
    editor->create(2);
    type(2, QStringLiteral("item"));
    QTextCursor cursor(project->annotation(2).message.get());
    cursor.createList(QTextListFormat::ListDisc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    editor->setCaption(2, QStringLiteral("Listed"));
    ASSERT_EQ(project->annotatedBefore(8), 2);
    ASSERT_TRUE(editor->duplicate(2, 8));
    EXPECT_EQ(project->annotation(8).message->toPlainText(), QStringLiteral("item"));
    project->save();

    for (const char* name : {"2.rtf", "8.rtf"}) {
        const std::string bytes = readFile(name);
        const auto shown = readRtf(bytes);
        ASSERT_TRUE(shown) << name;
        EXPECT_EQ(shown->toPlainText(), QString(QChar(0x2022)) + QStringLiteral("\titem")) << name;
        EXPECT_EQ(shown->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << name;
        EXPECT_NE(bytes.find("EDTITLE\r\nListed\r\n"), std::string::npos) << name;
    }
    undo.undo();  // the duplicate
    EXPECT_FALSE(project->hasAnnotation(8));
}

TEST_F(AnnotationEditorTest, DuplicatesOfferEveryAnnotatedFrameTheNearestEarlierFirst)
{
    for (const auto& [frame, text] : {std::pair{2, "two"}, {8, "eight"}}) {
        editor->create(frame);
        type(frame, QString::fromLatin1(text));
        editor->setCaption(frame, QString::fromLatin1(text).toUpper());
    }
    EXPECT_FALSE(editor->duplicateSources(2)) << "a frame with its own annotation";
    struct Case {
        std::int32_t frame;
        std::vector<std::int32_t> offered;  // every annotated frame, copies made before included
        std::int32_t suggested;             // the nearest earlier, else the first
        std::int32_t from;
    } cases[] = {{5, {2, 8}, 2, 8}, {9, {2, 5, 8}, 8, 2}, {1, {2, 5, 8, 9}, 2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto sources = editor->duplicateSources(c.frame);
        ASSERT_TRUE(sources);
        EXPECT_EQ(sources->frames, c.offered);
        EXPECT_EQ(sources->suggested, c.suggested);
        const int steps = undo.count();
        ASSERT_TRUE(editor->duplicate(c.from, c.frame));
        const QString text = c.from == 2 ? QStringLiteral("two") : QStringLiteral("eight");
        EXPECT_EQ(project->annotation(c.frame).message->toPlainText(), text);
        EXPECT_EQ(project->placementAt(c.frame, QSize(1024, 768)).caption, text.toUpper());
        // One step of the history, undone and redone.
        EXPECT_EQ(undo.count(), steps + 1);
        undo.undo();
        EXPECT_FALSE(project->hasAnnotation(c.frame));
        undo.redo();
        EXPECT_EQ(project->annotation(c.frame).message->toPlainText(), text);
    }
    EXPECT_FALSE(editor->duplicate(2, 5)) << "onto a frame with an annotation";
    EXPECT_FALSE(editor->duplicate(3, 4)) << "from a frame without one";
    project->save();
    EXPECT_EQ(readRtf(readFile(QStringLiteral("5.rtf")))->toPlainText(), QStringLiteral("eight"));
    EXPECT_EQ(readRtf(readFile(QStringLiteral("9.rtf")))->toPlainText(), QStringLiteral("two"));
    EXPECT_EQ(readRtf(readFile(QStringLiteral("1.rtf")))->toPlainText(), QStringLiteral("eight"));
}

// Deleting an annotation that cannot be read says so and leaves its file,
// rather than failing inside the undo history; every other edit of it says
// why it cannot be read and is not made.
TEST_F(AnnotationEditorTest, AnUnreadableAnnotationIsNeitherEditedNorDeletedAndTheAuthorIsTold)
{
    const std::string bytes = "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1O\r\n";
    writeFile("12.rtf", bytes);
    open();
    QStringList reported;
    editor->reportError = [&](const QString& message) { reported << message; };
    const QString why = path("12.rtf") + QStringLiteral(":7: '1O' is not a valid integer value");
    EXPECT_EQ(editor->read(12).problem, why);

    editor->remove(12);
    EXPECT_EQ(reported, QStringList{QStringLiteral("The annotation of frame 12 cannot be read, so it is not deleted: ")
                                    + why});
    EXPECT_TRUE(project->hasAnnotation(12));

    struct Edit {
        const char* name;
        std::function<void()> make;
    } edits[] = {
        {"place", [&] { editor->place(12, QRect(1, 2, 300, 200)); }},
        {"caption", [&] { EXPECT_FALSE(editor->setCaption(12, QStringLiteral("x"))); }},
        {"colour", [&] { editor->setWindowColor(12, Qt::red); }},
        {"interactive", [&] { editor->setInteractive(12, true); }},
        {"arrow", [&] { editor->setArrow(12, "U", "R"); }},
        {"arrow place", [&] { editor->placeArrow(12, QPoint(3, 4)); }},
        {"picture place", [&] { editor->placePicture(12, QRect(1, 2, 3, 4)); }},
        {"transparent", [&] { editor->setPictureTransparent(12, true); }},
        {"no picture", [&] { editor->removePicture(12); }},
        {"duplicate", [&] { EXPECT_FALSE(editor->duplicate(12, 13)); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        reported.clear();
        edit.make();
        EXPECT_EQ(reported, QStringList{why});
        EXPECT_EQ(undo.count(), 0);
    }
    project->save();
    EXPECT_EQ(readFile("12.rtf"), bytes);
}

TEST_F(AnnotationEditorTest, APictureIsCopiedBesideTheDemoPlacedBelowTheWindowAndWritten)
{
    QTemporaryDir elsewhere;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString source = elsewhere.filePath("star.png");
    ASSERT_TRUE(image.save(source));
    editor->create(7);
    ASSERT_TRUE(editor->setPictureFile(7, source));
    EXPECT_TRUE(QFile::exists(path("star.png")));
    const QRect outer = project->placementAt(7, QSize(1024, 768)).outer;
    const BlockPicture placed = *project->annotation(7).blocks.back().picture;
    EXPECT_EQ(QRect(placed.left, placed.top, placed.width, placed.height),
              QRect(outer.left(), outer.bottom() + 1, 20, 10));
    const QRect sized(outer.left() + 5, outer.bottom() + 6, 50, 30);
    editor->placePicture(7, sized);
    editor->setPictureTransparent(7, true);
    project->save();

    auto settings = settingsOf("7.rtf");
    EXPECT_EQ(settings[SettingKind::PictureFile].text, "star.png");
    EXPECT_EQ(settings[SettingKind::PictureLeft].number, sized.left()) << "screen coordinates, not the video's";
    EXPECT_EQ(settings[SettingKind::PictureTop].number, sized.top());
    EXPECT_EQ(settings[SettingKind::PictureWidth].number, sized.width());
    EXPECT_EQ(settings[SettingKind::PictureHeight].number, sized.height());
    EXPECT_EQ(settings[SettingKind::PictureTransparent].number, 1);

    // The file already in the folder is taken as it is; a name the player
    // does not take is refused.
    ASSERT_TRUE(editor->setPictureFile(7, path("star.png")));
    const QString gif = elsewhere.filePath("star.gif");
    ASSERT_TRUE(QFile::copy(source, gif));
    QString reported;
    editor->reportError = [&](const QString& message) { reported = message; };
    EXPECT_FALSE(editor->setPictureFile(7, gif));
    EXPECT_EQ(reported, QStringLiteral("star.gif: the player takes only .bmp, .png, .wmf, .jpg and .emf names"));
    EXPECT_FALSE(QFile::exists(path("star.gif")));
    editor->removePicture(7);
    project->save();
    EXPECT_EQ(settingsOf("7.rtf").count(SettingKind::PictureFile), 0u);
}

} // namespace

namespace {

// An arrow dragged on a later frame shows there when played: the block loads
// the carried arrow again (the player moves an arrow only when a block loads
// one), and the checker finds nothing to warn about.
TEST_F(AnnotationEditorTest, ACarriedArrowMovedOnALaterFrameIsShownThere)
{
    const QSize screen(1024, 768);
    editor->create(12);
    editor->setArrow(12, "R", "R");
    editor->placeArrow(12, QPoint(460, 370));
    for (const std::int32_t frame : {20, 27}) {
        editor->create(frame);
        EXPECT_EQ(project->placementAt(frame, screen).arrowColor, "R") << "carried";
        editor->placeArrow(frame, QPoint(500 + frame, 380));
    }
    project->save();
    for (const std::int32_t frame : {20, 27}) {
        SCOPED_TRACE(frame);
        auto settings = settingsOf(QStringLiteral("%1.rtf").arg(frame));
        EXPECT_EQ(settings[SettingKind::GraphicName].text, "AR");
        EXPECT_EQ(settings[SettingKind::GraphicColor].text, "R");
        EXPECT_EQ(settings.count(SettingKind::LoadArrow), 1u);
        const FrameVisit* visit = visitAt(project->playthrough(edit::programFolder()), frame);
        ASSERT_NE(visit, nullptr);
        ASSERT_TRUE(visit->arrow.has_value());
        EXPECT_EQ(QPoint(visit->arrow->left.onScreen(kOrigin.x()), visit->arrow->top.onScreen(kOrigin.y())),
                  QPoint(500 + frame, 380));
        EXPECT_EQ(visit->arrowFrame, frame);
    }
    const check::Report report = edit::checkSavedFolder(dir.path(), screen);
    for (const Problem& problem : report.problems)
        ADD_FAILURE() << problem.code << ": " << problem.message;
}

// A new annotation gives the window the colour it has anyway, as the player
// carries it, and stands where the player puts the window first: its frame
// at the first place.
TEST_F(AnnotationEditorTest, ANewAnnotationKeepsTheWindowAsThePlayerShowsIt)
{
    const QSize screen(1024, 768);
    editor->create(3);
    EXPECT_EQ(project->placementAt(3, screen).outer.topLeft(), QPoint(648, 364));
    editor->setWindowColor(3, QColor(200, 220, 240));
    editor->create(8);
    EXPECT_EQ(project->placementAt(8, screen).background, QColor(200, 220, 240));
    project->save();
    EXPECT_EQ(settingsOf("8.rtf")[SettingKind::EditorColor].number, 0xF0DCC8);
}

} // namespace

namespace {

// A picture is never copied over another of the same name: the copy gets a
// name of its own; the same picture again is taken as it is. Undone, or the
// edits discarded, a copy nothing saved names goes again; a saved one stays.
TEST_F(AnnotationEditorTest, APictureCopyNeverOverwritesAndGoesWithItsEdit)
{
    QTemporaryDir elsewhere;
    const auto picture = [&](const char* name, Qt::GlobalColor colour) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = elsewhere.filePath(name);
        EXPECT_TRUE(image.save(file));
        return file;
    };
    QImage kept(8, 8, QImage::Format_RGB32);
    kept.fill(Qt::blue);
    ASSERT_TRUE(kept.save(path("star.bmp")));
    const std::string keptBytes = readFile("star.bmp");
    editor->create(7);
    ASSERT_TRUE(editor->setPictureFile(7, picture("star.bmp", Qt::red)));
    EXPECT_EQ(project->annotation(7).blocks.back().picture->file, "star-2.bmp");
    EXPECT_EQ(readFile("star.bmp"), keptBytes) << "the folder's own picture is left as it was";
    EXPECT_TRUE(QFile::exists(path("star-2.bmp")));
    undo.undo();
    EXPECT_FALSE(QFile::exists(path("star-2.bmp"))) << "nothing uses the copy";
    undo.redo();
    EXPECT_TRUE(QFile::exists(path("star-2.bmp")));
    EXPECT_EQ(project->annotation(7).blocks.back().picture->file, "star-2.bmp");
    // The same picture again is found under its copy's name, copied no more.
    ASSERT_TRUE(editor->setPictureFile(7, elsewhere.filePath("star.bmp")));
    EXPECT_EQ(project->annotation(7).blocks.back().picture->file, "star-2.bmp");
    EXPECT_FALSE(QFile::exists(path("star-3.bmp")));
    project->save();
    undo.undo();
    undo.undo();
    EXPECT_TRUE(QFile::exists(path("star-2.bmp"))) << "the saved file names it";

    // Discarded: a copy made since the save goes.
    editor->create(9);
    ASSERT_TRUE(editor->setPictureFile(9, picture("other.png", Qt::green)));
    EXPECT_TRUE(QFile::exists(path("other.png")));
    project->removeUnsavedCopies();
    EXPECT_FALSE(QFile::exists(path("other.png")));
    EXPECT_TRUE(QFile::exists(path("star-2.bmp")));
}

} // namespace

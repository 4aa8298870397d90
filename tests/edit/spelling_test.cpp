// The spelling check with Debian's en_US dictionary: which words are
// checked, what is misspelt, what is suggested, the author's own words; the
// marks in a message's layout, and that they never reach the saved file.
#include "edit/editorwindow.h"
#include "edit/framescene.h"
#include "edit/messageeditor.h"
#include "edit/spelling.h"
#include "edit/spellinghighlighter.h"
#include "tests/edit/demofolder.h"

#include <QAction>
#include <QFileInfo>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

// Most tests here need real words, and the dictionary is a package of the system that may not be
// installed.
bool hasEnglish()
{
    return QFileInfo::exists(Spelling::systemDictionaryFolder() + QStringLiteral("/en_US.dic"));
}

// This is a macro because GTEST_SKIP() returns from the function it stands in; inside a helper
// function it would leave only the helper and the test would go on.
#define SKIP_WITHOUT_ENGLISH()                                                                   \
    if (!hasEnglish())                                                                           \
    GTEST_SKIP() << "no /usr/share/hunspell/en_US.dic (Debian's hunspell-en-us)"

// Every test gets a folder of its own, so words added by one are unknown to the next and the
// user's own word list is not touched.
class SpellingTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp() keeps the test's body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Nothing in the fixture creates the folder "data", so the first word added has to create it
    // along with the file.
    QString wordsFile() const { return dir.filePath(QStringLiteral("data/words")); }
    QTemporaryDir dir;
};

TEST_F(SpellingTest, MisspeltWordsAreFoundAndTheRestLeftAlone)
{
    SKIP_WITHOUT_ENGLISH();
    const Spelling spelling(QStringLiteral("en_US"), Spelling::systemDictionaryFolder(), wordsFile());
    ASSERT_TRUE(spelling.hasDictionary());
    // Words in capitals and words with a digit are left alone even when no dictionary has them, as
    // XZQW and abc123 show. A capital at the start does not excuse a word: Teh and Iz are
    // misspelt. Both kinds of apostrophe are accepted.
    const struct {
        const char* word;
        bool misspelt;
    } cases[] = {
        {"teh", true},       {"the", false},   {"Teh", true},  {"don't", false}, {"don\u2019t", false},
        {"HTML", false},     {"XZQW", false},  {"3rd", false}, {"1998", false},  {"abc123", false},
        {"https://example.org", false},        {"I", false},   {"Iz", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spelling.isMisspelt(QString::fromUtf8(c.word)), c.misspelt) << c.word;
    const QStringList suggested = spelling.suggestions(QStringLiteral("teh"));
    EXPECT_TRUE(suggested.contains(QStringLiteral("the"))) << suggested.join(' ').toStdString();
    EXPECT_LE(suggested.size(), 5);
}

// Splitting needs no dictionary, so this test is not skipped where there is none. The correct
// words are in the list too: checkedWords() only says what is to be looked up, and isMisspelt()
// judges it.
TEST_F(SpellingTest, TheTextIsSplitIntoWordsAndAddressesAreSkipped)
{
    const QString text = QStringLiteral("Teh menu, see https://example.org/teh-page or www.teh.org, "
                                        "mail teh@example.org; HTML 3rd 42 wrd.");
    QStringList words;
    // The ranges are offsets into the text, so mid() gives the words back. "teh" stands in all
    // three addresses and must not turn up from any of them; HTML, 3rd and 42 are already left out
    // at this stage.
    for (const WordRange& w : Spelling::checkedWords(text))
        words.append(text.mid(w.start, w.length));
    EXPECT_EQ(words, (QStringList{"Teh", "menu", "see", "or", "mail", "wrd"}));
}

TEST_F(SpellingTest, TheAuthorsWordsAreKnownNowAndInTheNextSession)
{
    SKIP_WITHOUT_ENGLISH();
    {
        Spelling spelling(QStringLiteral("en_US"), Spelling::systemDictionaryFolder(), wordsFile());
        // The word has to be unknown at the start, or the checks after addWord() would prove
        // nothing.
        ASSERT_TRUE(spelling.isMisspelt(QStringLiteral("Pladeno")));
        EXPECT_TRUE(spelling.addWord(QStringLiteral("Pladeno")));
        EXPECT_FALSE(spelling.isMisspelt(QStringLiteral("Pladeno")));
    }
    // The first object is gone by now, so this one can know the word only from the words file.
    const Spelling later(QStringLiteral("en_US"), Spelling::systemDictionaryFolder(), wordsFile());
    EXPECT_FALSE(later.isMisspelt(QStringLiteral("Pladeno")));
    // Knowing the author's word must not switch the check off for the others.
    EXPECT_TRUE(later.isMisspelt(QStringLiteral("teh")));
}

TEST_F(SpellingTest, ALanguageWithoutADictionaryFallsBackToEnglishAndNoDictionaryMeansNoMarks)
{
    SKIP_WITHOUT_ENGLISH();
    const Spelling fallback(QStringLiteral("xx_XX"), Spelling::systemDictionaryFolder(), wordsFile());
    EXPECT_EQ(fallback.language(), QStringLiteral("en_US"));
    EXPECT_TRUE(fallback.isMisspelt(QStringLiteral("teh")));

    // This folder does not exist, so English, the last resort, is missing as well. Without a
    // dictionary no word can be judged, and marking every word would be worse than marking none.
    const Spelling none(QStringLiteral("en_US"), dir.filePath(QStringLiteral("nothing")), wordsFile());
    EXPECT_FALSE(none.hasDictionary());
    EXPECT_FALSE(none.isMisspelt(QStringLiteral("teh")));
    EXPECT_TRUE(none.suggestions(QStringLiteral("teh")).isEmpty());
}

// The marks in the layout, as the editor draws them: the misspelt word's
// range, red waves, and none on the words around it.
TEST_F(SpellingTest, TheHighlighterMarksTheMisspeltWordsRangeOnly)
{
    SKIP_WITHOUT_ENGLISH();
    const Spelling spelling(QStringLiteral("en_US"), Spelling::systemDictionaryFolder(), wordsFile());
    QTextDocument document(QStringLiteral("Click teh HTML button."));
    // The modified flag is cleared and the counter connected before any marking, so whatever they
    // show below comes from the marks.
    document.setModified(false);
    int changes = 0;
    QObject::connect(&document, &QTextDocument::contentsChanged, [&] { ++changes; });
    SpellingHighlighter highlighter(spelling, nullptr);
    highlighter.markDocument(&document);
    // Marks made from a queued event are in the layout only once the events have been processed.
    QCoreApplication::processEvents();
    // The marks are extra formats of the layout, used for drawing only. The characters' own
    // formats in the document stay free of them, which keeps them out of a save.
    const QList<QTextLayout::FormatRange> marks = document.firstBlock().layout()->formats();
    ASSERT_EQ(marks.size(), 1);
    // "Click " takes positions 0 to 5, so "teh" starts at 6 and is 3 long.
    EXPECT_EQ(marks[0].start, 6);
    EXPECT_EQ(marks[0].length, 3);
    EXPECT_EQ(marks[0].format.underlineStyle(), QTextCharFormat::WaveUnderline);
    EXPECT_EQ(marks[0].format.underlineColor(), QColor(Qt::red));
    EXPECT_EQ(changes, 0) << "marking is no change of the text";
    EXPECT_FALSE(document.isModified());
}

// The message has exactly one misspelt word, so one mark is expected when it is shown.
const std::string kMisspeltStep =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs24 "
    "Click teh button.\\par}\r\nEDCOLOR\r\n$00A6CAF0\r\nEDTITLE\r\nStep 1\r\nTOP\r\n0\r\nLEFT\r\n0\r\n"
    "HEIGHT\r\n120\r\nWIDTH\r\n220\r\n\r\n\r\n\r\n\r\nIM\r\n";

// A message handler is a plain function and cannot capture anything, so the handler it passes
// messages on to is kept here.
QtMessageHandler testHandler = nullptr;

// The offscreen platform cannot pass a main window's size hints on; that
// notice is not a fault of the editor's.
void dropSizeHintNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
        testHandler(type, context, message);
}

class SpellingInTheEditorTest : public pladeno::testing::DemoFolder {
protected:
    // qInstallMessageHandler() returns the handler it replaces, which is put back after the last
    // test of the suite.
    static void SetUpTestSuite() { testHandler = qInstallMessageHandler(dropSizeHintNotice); }
    static void TearDownTestSuite() { qInstallMessageHandler(testHandler); }
};

// A message shown with its marks is no edit: the folder stays unchanged,
// and a save writes the file's bytes as they were. Typed into, the message
// is saved as the same text without the marks.
TEST_F(SpellingInTheEditorTest, MarksNeverReachTheSavedFile)
{
    SKIP_WITHOUT_ENGLISH();
    writeFile("5.rtf", kMisspeltStep);
    writeFile("7.rtf", kMisspeltStep);
    EditorWindow window(QSize(1024, 768));
    // The window's error report becomes a test failure, and its question about saving is answered
    // at once, so no dialog can wait for a user who is not there.
    window.reportError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
    window.askToSave = [] { return QMessageBox::Discard; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openFolder(dir.path()));
    window.showFrame(5);
    QCoreApplication::processEvents();
    auto* scene = qobject_cast<FrameScene*>(window.findChild<QGraphicsView*>()->scene());
    // The same editor object serves both frames: it is fetched while frame 5 is shown and typed
    // into after the window has moved on to frame 7.
    MessageEditor* message = scene->messageEditor();
    ASSERT_EQ(message->document()->firstBlock().layout()->formats().size(), 1) << "teh is marked";
    EXPECT_FALSE(window.isWindowModified());

    window.showFrame(7);
    QCoreApplication::processEvents();
    message->setFocus();
    QTextCursor end(message->document());
    end.movePosition(QTextCursor::End);
    // A QTextCursor made from the document is separate from the one the editor types at, so moving
    // it has no effect until it is handed over.
    message->setTextCursor(end);
    // The typed word is misspelt too, so the message that is saved has marks on old and new text
    // alike.
    QTest::keyClicks(message, " Nwo");
    EXPECT_TRUE(window.isWindowModified());
    ASSERT_TRUE(window.save());
    EXPECT_EQ(readFile("5.rtf"), kMisspeltStep) << "shown, not edited: the same bytes";

    // The same typing into the same file without an editor on screen.
    const std::string typed = readFile("7.rtf");
    // The old bytes are put back so that both ways of editing start from the same file.
    writeFile("7.rtf", kMisspeltStep);
    auto opener = makeFfmpegVideoOpener();
    DemoProject project(dir.path(), *opener);
    QUndoStack undo;
    AnnotationEditor editor(project, undo, QSize(1024, 768));
    // The text below goes straight into the document and not through a window, so the message has
    // to be watched before the insertion for the edit to be noticed.
    editor.watchMessage(7);
    QTextCursor cursor(editor.read(7).annotation->message.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" Nwo"));
    project.save();
    // Whole files are compared, so a red or waved underline that slipped into the RTF would show,
    // which a comparison of the plain text would miss.
    EXPECT_EQ(readFile("7.rtf"), typed);
}

} // namespace

// Saving an annotation without edits, and rewriting a folder with --resave,
// change nothing the player shows: the same text with the same formatting,
// the same settings.
#include "rtf/codepages.h"
#include "demo/annotationfile.h"
#include "edit/annotationedit.h"
#include "edit/resave.h"
#include "tests/support/documentlook.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

using namespace pladeno;
using namespace pladeno::edit;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF and 8-bit bytes as they are, so the tests can compare files byte for
// byte. A file that cannot be opened reads as an empty string.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement, and the code under test finds the whole file.
void writeAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A setting carries the line it was read from. Saving may spread the message over more or fewer
// lines and so move the settings below it, which is no change of their kind or text; with the
// lines set to 0 the lists compare by the rest.
std::vector<AnnotationSetting> settingsWithoutLines(const std::string& bytes)
{
    std::vector<AnnotationSetting> settings = readAnnotationFile(bytes).settings;
    for (AnnotationSetting& s : settings)
        s.line = 0;
    return settings;
}

// The caller checks first that PLADENO_SOURCE_DIR is set, because building a path from a null
// pointer is undefined.
std::vector<fs::path> messageFiles()
{
    const fs::path source = std::getenv("PLADENO_SOURCE_DIR");
    std::vector<fs::path> roots{source / "samples", source / "tests"};
    // Files written by other programs, where a folder of them is named.
    if (const char* extra = std::getenv("PLADENO_RTF_FIXTURES"))
        roots.emplace_back(extra);
    std::vector<fs::path> files;
    for (const fs::path& root : roots) {
        // A root that does not exist is passed over; the recursive iterator would throw on it.
        if (!fs::is_directory(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().extension() == ".rtf")
                files.push_back(entry.path());
    }
    return files;
}

TEST(Resave, SavingWithoutEditsKeepsWhatThePlayerShows)
{
    // This has to come before messageFiles(), which uses the variable without a check, and it has
    // to be an ASSERT so that the test ends here.
    ASSERT_NE(std::getenv("PLADENO_SOURCE_DIR"), nullptr);
    const auto files = messageFiles();
    // With no files the loop below would pass without having tested anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::string original = readAll(path);
        const EditableAnnotation before = openAnnotation(original);
        const std::string saved = saveAnnotation(before);
        const EditableAnnotation after = openAnnotation(saved);
        // The messages are compared by their look and not by their RTF, since the same text and
        // formatting can be written in more than one way.
        EXPECT_EQ(pladeno::testing::documentLook(*after.message), pladeno::testing::documentLook(*before.message));
        EXPECT_EQ(settingsWithoutLines(saved), settingsWithoutLines(original));
        // Saved again, the file stays as it is.
        EXPECT_EQ(saveAnnotation(after), saved);
    }
}

// The expected text holds the setting lines too: in a file without RTF they count as part of the
// message, and the settings are read from those same lines. Each CR LF becomes one "\n" in the
// document.
TEST(Resave, PlainTextMessagesKeepTheirText)
{
    const std::string original = "Hello\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nTitle\r\n";
    const EditableAnnotation before = openAnnotation(original);
    const std::string saved = saveAnnotation(before);
    const EditableAnnotation after = openAnnotation(saved);
    EXPECT_EQ(after.message->toPlainText(), QStringLiteral("Hello\nEDCOLOR\nclRed\nEDTITLE\nTitle\n"));
    EXPECT_EQ(settingsWithoutLines(saved), settingsWithoutLines(original));
}

// The caption the player shows for a file: its last caption line, read in the
// code page the file's message declares.
QString playerCaption(const std::string& bytes)
{
    // Each caption line replaces the one before it, so the last one counts. A file without a
    // caption gives an empty string.
    std::string line;
    for (const AnnotationSetting& s : readAnnotationFile(bytes).settings)
        if (s.kind == SettingKind::Caption)
            line = s.text;
    return rtf::decodedText(line, rtf::declaredCodePage(bytes));
}

// A caption in 8 bits is read in the page the message declares, so writing
// the message again must not change what the caption's bytes mean.
TEST(Resave, TheCaptionShowsTheSameInThePlayer)
{
    // The same character has different bytes in different pages: the euro sign is \x88 in 1251 and
    // \x80 in 1252. The file that declares no page and the plain text one are expected to read as
    // 1252 does. In page 932 one character takes two bytes, and the second of \x83\x41 is an ASCII
    // "A", so reading byte by byte would give the wrong text.
    struct Case {
        const char* name;
        std::string file;
        const char* caption;  // UTF-8, as the player shows it
    } cases[] = {
        {"Cyrillic1251",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}\r\n"
         "EDCOLOR\r\nclWhite\r\nEDTITLE\r\n\xcf\xf0\xe8\xe2\xe5\xf2 \x88\r\n",
         "\u041f\u0440\u0438\u0432\u0435\u0442 \u20ac"},
        {"Euro1252", "{\\rtf1\\ansi\\ansicpg1252 Price \\'80}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\n\x80 5 \x93ok\x94\r\n",
         "\u20ac 5 \u201cok\u201d"},
        {"Undeclared", "{\\rtf1 caf\\'e9}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\ncaf\xe9\r\n", "caf\u00e9"},
        {"Japanese932", "{\\rtf1\\ansi\\ansicpg932 x}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\n\x83\x41\x83\x43\r\n",
         "\u30a2\u30a4"},
        {"PlainText", "Price\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\n\x80\r\n", "\u20ac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString caption = QString::fromUtf8(c.caption);
        // Checks the case itself before anything is saved; if the file did not show this caption
        // to begin with, the comparisons below would mean nothing.
        ASSERT_EQ(playerCaption(c.file), caption);

        // --resave, twice.
        const std::string resaved = saveAnnotation(openAnnotation(c.file));
        EXPECT_EQ(playerCaption(resaved), caption) << resaved;
        // The first save may lay the file out in its own way; from then on a further save has
        // nothing left to change.
        EXPECT_EQ(saveAnnotation(openAnnotation(resaved)), resaved);

        // The editor: the caption shown as the player shows it, typed again,
        // and the message edited so that it is written anew.
        EditableAnnotation edited = openAnnotation(c.file);
        EXPECT_EQ(captionText(edited, *edited.blocks.back().caption), caption);
        const QString message = QString::fromUtf8("\u0416\u00e9\u20ac ") + edited.message->toPlainText();
        // A new cursor on a document stands at position 0, so the text goes in front, as in the
        // expected string.
        QTextCursor(edited.message.get()).insertText(QString::fromUtf8("\u0416\u00e9\u20ac "));
        // With the kept bytes gone, the save has to write the message from the document, which is
        // where a change of the declared page could creep in.
        edited.keptMessage.clear();
        // The caption goes from text back to bytes here, so captionLine() needs the annotation to
        // know which page those bytes are for.
        edited.blocks.back().caption = captionLine(edited, caption);
        const std::string saved = saveAnnotation(edited);
        EXPECT_EQ(playerCaption(saved), caption) << saved;
        EXPECT_EQ(openAnnotation(saved).message->toPlainText(), message);
    }
}

// A caption character the file's page cannot hold is written as "?", and the
// editor shows the "?" the player will show.
TEST(Resave, ACaptionCharacterThePageCannotHoldShowsAsAQuestionMark)
{
    EditableAnnotation annotation =
        openAnnotation("{\\rtf1\\ansi\\ansicpg1251 x}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nT\r\n");
    annotation.blocks.back().caption = captionLine(annotation, QString::fromUtf8("\u0416 caf\u00e9\r"));
    // The same text is expected before the save, in the editor, and after it, in the player, so
    // the author sees the loss while it can still be put right.
    EXPECT_EQ(captionText(annotation, *annotation.blocks.back().caption), QString::fromUtf8("\u0416 caf??"));
    EXPECT_EQ(playerCaption(saveAnnotation(annotation)), QString::fromUtf8("\u0416 caf??"));
}

TEST(Resave, RewritesEveryAnnotationFileOfAFolder)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path source = std::string(std::getenv("PLADENO_SOURCE_DIR")) + "/samples";
    writeAll(folder / "7.rtf", "{\\rtf1 {\\b hand}}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nHand\r\n");
    // The player looks for frame 7 under the name 7.rtf. A number with leading zeros is therefore
    // not an annotation's name, and the file must come through untouched, as the last check of
    // this test confirms.
    writeAll(folder / "007.rtf", "not an annotation file: the player never forms this name");
    fs::copy_file(source / "5.rtf", folder / "5.rtf");
    const ResaveResult result = resaveFolder(folder.string());
    EXPECT_EQ(result.error, "");
    // 5.rtf comes first although 7.rtf was made before it, so the list does not follow the order
    // in which the files were created.
    EXPECT_EQ(result.written, (std::vector<std::string>{(folder / "5.rtf").string(), (folder / "7.rtf").string()}));
    const std::string rewritten = readAll(folder / "7.rtf");
    // The search starts at the brace that closes the message and asks for at least four empty
    // lines after the caption. It leaves open how the message before it is written.
    EXPECT_NE(rewritten.find("}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nHand\r\n\r\n\r\n\r\n\r\n"), std::string::npos)
        << "absent values are written as empty name lines: " << rewritten;
    EXPECT_EQ(readAll(folder / "007.rtf"), "not an annotation file: the player never forms this name");
}

TEST(Resave, AFileThePlayerStopsOnIsNamedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const std::string good = "{\\rtf1 fine}\r\nEDCOLOR\r\nclRed\r\n";
    writeAll(folder / "1.rtf", good);
    writeAll(folder / "2.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n12px\r\n");
    const ResaveResult result = resaveFolder(folder.string());
    EXPECT_EQ(result.error, (folder / "2.rtf").string() + ":7: '12px' is not a valid integer value");
    EXPECT_TRUE(result.written.empty());
    // 1.rtf is in order and comes before the bad file, so it stays as it was only if the whole
    // folder is read before the first file is written.
    EXPECT_EQ(readAll(folder / "1.rtf"), good);
}

// A save never gives these bytes back, because the absent values are added as empty lines. The
// tests below rely on that: equal bytes mean the file was left alone, different bytes mean it was
// rewritten.
const std::string kHandWritten = "{\\rtf1 {\\b hand}}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nHand\r\n";

// The iterator leaves out only "." and "..", so a temporary file whose name starts with a dot is
// counted as well.
std::size_t entryCount(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// All files or none: one that cannot be written leaves every file as it was.
TEST(Resave, OneFileThatCannotBeWrittenChangesNoFile)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    for (const char* name : {"1.rtf", "2.rtf", "3.rtf", "4.rtf"})
        writeAll(folder / name, kHandWritten);
    // The third of four files, so that there are files before and after the refused one. Mode bits
    // do not stop root from writing, and this test also runs as root, so the refusal is expected
    // from the mode and not from a failed write.
    fs::permissions(folder / "3.rtf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ResaveResult result = resaveFolder(folder.string());
    EXPECT_EQ(result.error, (folder / "3.rtf").string() + ": is read-only; the file is unchanged");
    EXPECT_TRUE(result.written.empty());
    for (const char* name : {"1.rtf", "2.rtf", "3.rtf", "4.rtf"})
        EXPECT_EQ(readAll(folder / name), kHandWritten) << name;
    EXPECT_EQ(entryCount(folder), 4u) << "no temporary file stays";
}

// What an interrupted run left is recognised and cleared by the next.
TEST(Resave, TemporaryFilesOfAnInterruptedRunAreRemoved)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    writeAll(folder / "5.rtf", kHandWritten);
    // The name of a temporary file is a dot, the annotation's own name and ".pladeno-tmp". Its
    // content breaks off inside the RTF, as after a run stopped half way.
    writeAll(folder / ".5.rtf.pladeno-tmp", "{\\rtf1 half");
    const ResaveResult result = resaveFolder(folder.string());
    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(fs::exists(folder / ".5.rtf.pladeno-tmp"));
    EXPECT_EQ(entryCount(folder), 1u);
}

// A file newly created in place of the old one would get the running user as owner and a mode cut
// by the umask, so the old values have to be carried over.
TEST(Resave, KeepsModeOwnerAndGroup)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    writeAll(folder / "5.rtf", kHandWritten);
    ::chmod((folder / "5.rtf").c_str(), 0640);
    // Only root may give a file to another user, so for others just the mode is checked. Owner and
    // group get different ids, which would show if the two were swapped.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((folder / "5.rtf").c_str(), 4321, 8765), 0);
    }
    ASSERT_EQ(resaveFolder(folder.string()).error, "");
    struct stat st {};
    ASSERT_EQ(::stat((folder / "5.rtf").c_str(), &st), 0);
    // Without this the checks of mode and owner would also pass for a file that was never touched.
    EXPECT_NE(readAll(folder / "5.rtf"), kHandWritten) << "rewritten";
    // The mask takes away the bits for the file's type and leaves the permissions together with
    // setuid, setgid and the sticky bit.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 8765u);
    }
}

// A demo folder comes from other people: a link named N.rtf is followed
// only while it stays inside the folder.
TEST(Resave, LinksAreWrittenThroughOnlyInsideTheFolder)
{
    QTemporaryDir dir;
    // The temporary folder may itself be reached through a link. The error expected below names
    // the resolved target, so the paths are built from the resolved root.
    const fs::path root = fs::canonical(dir.path().toStdString());
    const fs::path folder = root / "demo";
    fs::create_directories(folder / "parts");
    fs::create_directory(root / "outside");
    writeAll(root / "outside" / "victim.txt", kHandWritten);
    writeAll(folder / "parts" / "seven.rtf", kHandWritten);
    writeAll(folder / "1.rtf", kHandWritten);
    // A relative target is resolved from the folder that holds the link, so this one leads to
    // demo/parts/seven.rtf.
    fs::create_symlink("parts/seven.rtf", folder / "7.rtf");
    {
        const ResaveResult inside = resaveFolder(folder.string());
        EXPECT_EQ(inside.error, "");
        // Putting a new file in the place of 7.rtf would turn the link into a plain file and leave
        // its target old; the link has to stay and the target has to change.
        EXPECT_TRUE(fs::is_symlink(folder / "7.rtf"));
        EXPECT_NE(readAll(folder / "parts" / "seven.rtf"), kHandWritten) << "the file inside is rewritten";
    }
    // The first run has rewritten 1.rtf. Its old bytes are put back so that the last check can
    // tell whether the second run wrote to it.
    writeAll(folder / "1.rtf", kHandWritten);
    fs::create_symlink("../outside/victim.txt", folder / "50.rtf");
    const ResaveResult result = resaveFolder(folder.string());
    EXPECT_EQ(result.error, (folder / "50.rtf").string() + ": 50.rtf is a link to "
                                + (root / "outside" / "victim.txt").string() + ", outside the demo folder");
    EXPECT_EQ(readAll(root / "outside" / "victim.txt"), kHandWritten);
    EXPECT_EQ(readAll(folder / "1.rtf"), kHandWritten) << "nothing is written";
}

// What the player passes over does not stop the rest of the folder.
TEST(Resave, NamesThatHoldNoFileArePassedOverWithAWarning)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // Three names the player would look for: a file that starts with a byte-order mark, a folder,
    // and a link whose target does not exist. Only the first can be rewritten; the others give one
    // warning each and no error.
    writeAll(folder / "1.rtf", "\xEF\xBB\xBF" + kHandWritten);
    fs::create_directory(folder / "2.rtf");
    fs::create_symlink("gone.rtf", folder / "3.rtf");
    const ResaveResult result = resaveFolder(folder.string());
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.written, (std::vector<std::string>{(folder / "1.rtf").string()}));
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  (folder / "2.rtf").string() + ": it is a folder, not a file; the player passes it over, and so does --resave",
                  (folder / "3.rtf").string()
                      + ": it is a link to nothing; the player passes it over, and so does --resave"}));
    // The byte-order mark is read past, as the player reads past it.
    const std::string rewritten = readAll(folder / "1.rtf");
    // The mark is not written back either: the first byte of the new file is the brace that opens
    // the RTF.
    EXPECT_EQ(rewritten.substr(0, 5), "{\\rtf");
    EXPECT_NE(rewritten.find("hand"), std::string::npos);
}

// A full disk: write() fails part way, and the old files stay. Needs root
// for a small disk of its own.
TEST(Resave, AFullDiskChangesNoFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // The small disk is mounted over the temporary folder, so filling it up cannot touch the disk
    // the other tests use.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // The destructor also runs when an ASSERT leaves the test early. Locals are destroyed in
    // reverse order, so the disk is unmounted before dir removes the folder, which could not be
    // removed while something is mounted on it.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{folder};
    // Long messages, so the new files need more room than the old ones.
    const std::string big = "{\\rtf1 " + std::string(100'000, 'w') + "}\r\nEDCOLOR\r\nclWhite\r\n";
    writeAll(folder / "1.rtf", big);
    writeAll(folder / "2.rtf", big);
    {
        std::FILE* f = std::fopen((folder / "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(4096, 'f');
        // Flushing after every block makes the full disk show at once; otherwise the data would
        // wait in the buffer and fwrite() would go on reporting success. The loop ends at the
        // first block that does not fit.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    const ResaveResult result = resaveFolder(folder.string());
    // No room is left at all, so the first file of the run already fails and is the one named.
    EXPECT_EQ(result.error,
              (folder / "1.rtf").string() + ": could not be written (No space left on device); the file is unchanged");
    EXPECT_TRUE(result.written.empty());
    EXPECT_EQ(readAll(folder / "1.rtf"), big);
    EXPECT_EQ(readAll(folder / "2.rtf"), big);
    // The two annotations and the filler; a half-written temporary file would be a fourth entry.
    EXPECT_EQ(entryCount(folder), 3u);
}

} // namespace

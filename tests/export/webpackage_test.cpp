// The lesson data and the package on disk: lesson.js as the page reads it,
// the folder's layout, the single file's inline scripts under their hashes,
// and the replacing of an old package in one step.
#include "export/lesson.h"
#include "export/overlaypictures.h"
#include "export/webexport.h"
#include "export/webpackage.h"
#include "base/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pladeno;
using namespace pladeno::web;

namespace {

Lesson smallLesson()
{
    Lesson lesson;
    lesson.id = lesson.title = "demo";
    lesson.video = {320, 240};
    // Starts left of the video and ends right of it, from -10 to 330, so a negative position has
    // to survive the writing.
    lesson.stage = {-10, 0, 340, 240};
    lesson.frames = 3;
    // The rate is a fraction; 10 / 1 must appear as the single number 10 in the script, and fits
    // the 100 ms period.
    lesson.rateNumerator = 10;
    lesson.rateDenominator = 1;
    lesson.periodMs = 100;
    lesson.renditions = {{"media/video-av1.mp4", "video/mp4; codecs=\"av01.0.04M.08\""}};
    // One entry for each of the three frames. The middle one has no position and must still keep
    // its place, or later entries would belong to the wrong frame.
    lesson.pointer = {Point{1, 2}, std::nullopt, Point{3, 4}};
    Visit visit;
    visit.frame = 1;
    // Written raw into a page, this text would end the script element or open a comment, so it
    // tests the escaping.
    visit.caption = "Caption </script><!--";
    visit.html = "<p>x</p>";
    visit.window = LessonRect{1, 2, 200, 100};
    visit.arrow = Placed{{5, 6, 7, 8}, "media/arrow-AUR.png", "arrow"};
    visit.action = VisitAction::Key;
    visit.key = 66;
    lesson.visits.push_back(visit);
    // Has a spot but no message, window or arrow, to show which fields are left out of the script.
    Visit click;
    click.frame = 2;
    click.action = VisitAction::Click;
    click.spot = Point{40, 50};
    lesson.visits.push_back(click);
    return lesson;
}

// Takes the JSON object out of the assignment that the page runs, so that a strict parser can
// judge it.
QJsonObject parsedLesson(const std::string& script)
{
    const std::string prefix = "globalThis.PLADENO_LESSON = ";
    const std::size_t start = script.find(prefix);
    EXPECT_NE(start, std::string::npos);
    std::string json = script.substr(start + prefix.size());
    // Cuts at the last semicolon, the one ending the statement. Earlier ones can be inside
    // strings, as in "video/mp4; codecs=".
    json = json.substr(0, json.rfind(';'));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// A small player with one case of each thing the single page must rewrite: a policy, a linked
// style sheet, and two scripts loaded by name. The script also holds a closing script tag inside a
// string.
std::map<std::string, QByteArray> playerFiles()
{
    return {
        {"index.html",
         "<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'self'; style-src 'self'; img-src 'self' data:; media-src 'self' blob:\">\n"
         "<link rel=\"stylesheet\" href=\"src/player.css\">\n</head><body>\n<main id=\"pladeno\"></main>\n"
         "<script src=\"lesson.js\"></script>\n<script src=\"src/player.js\"></script>\n</body></html>\n"},
        {"src/player.js", "'use strict';\nconst end = '</script>';\n"},
        {"src/player.css", "main { color: black; }\n"},
    };
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so the comparison that follows fails instead of
    // the read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Lesson, ScriptHoldsTheFormTheWebPlayerChecks)
{
    const std::string script = lessonScript(smallLesson());
    // No "<" may be left anywhere, which makes the text harmless inside a script element. The
    // caption check below shows that parsing brings the character back.
    EXPECT_EQ(script.find('<'), std::string::npos);
    const QJsonObject o = parsedLesson(script);
    EXPECT_EQ(o["version"].toInt(), 1);
    EXPECT_EQ(o["video"].toObject()["width"].toInt(), 320);
    EXPECT_EQ(o["stage"].toObject()["left"].toInt(), -10);
    EXPECT_EQ(o["frames"].toInt(), 3);
    EXPECT_EQ(o["rate"].toDouble(), 10.0);
    EXPECT_EQ(o["period"].toInt(), 100);
    EXPECT_EQ(o["renditions"].toArray()[0].toObject()["type"].toString(), "video/mp4; codecs=\"av01.0.04M.08\"");
    const QJsonArray pointer = o["pointer"].toArray();
    ASSERT_EQ(pointer.size(), 3);
    // A missing position is written as null and not skipped, so the index stays the frame number.
    EXPECT_TRUE(pointer[1].isNull());
    EXPECT_EQ(pointer[2].toObject()["y"].toInt(), 4);
    const QJsonArray visits = o["visits"].toArray();
    ASSERT_EQ(visits.size(), 2);
    const QJsonObject key = visits[0].toObject();
    EXPECT_EQ(key["action"].toString(), "key");
    EXPECT_EQ(key["key"].toInt(), 66);
    EXPECT_EQ(key["caption"].toString(), "Caption </script><!--");
    EXPECT_EQ(key["arrow"].toObject()["src"].toString(), "media/arrow-AUR.png");
    // Fields without a value are absent and not null, as a key step has no spot to click.
    EXPECT_FALSE(key.contains("spot"));
    const QJsonObject click = visits[1].toObject();
    EXPECT_EQ(click["action"].toString(), "click");
    EXPECT_EQ(click["spot"].toObject()["x"].toInt(), 40);
    EXPECT_FALSE(click.contains("html")) << "no message: no window";
}

TEST(WebPackage, FolderHoldsThePageTheScriptsTheLessonAndTheMedia)
{
    QTemporaryDir dir;
    const std::string out = dir.filePath("pkg").toStdString();
    const std::string video = dir.filePath("encoded.mp4").toStdString();
    // Opening for writing creates an empty file, and the temporary object closes it at once. Only
    // the file's presence matters to this test.
    QFile(QString::fromStdString(video)).open(QIODevice::WriteOnly);
    PackageContent content;
    content.playerFiles = playerFiles();
    content.lesson = smallLesson();
    // Media comes in two ways: small pictures as bytes in memory, and videos as paths to files on
    // disk.
    content.mediaBytes = {{"media/arrow-AUR.png", "PNG"}};
    content.mediaFiles = {{"media/video-av1.mp4", video}};
    writeFolderPackage(content, out);

    QStringList files;
    // The iterator promises no order, hence the sort before comparing. Paths are made relative to
    // the package so that the temporary folder's name drops out.
    for (QDirIterator it(QString::fromStdString(out), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(QString::fromStdString(out)).relativeFilePath(it.next());
    files.sort();
    EXPECT_EQ(files, QStringList({"index.html", "lesson.js", "media/arrow-AUR.png", "media/video-av1.mp4",
                                  "src/player.css", "src/player.js"}));
    // In the folder form the page is copied byte for byte, since its scripts stay separate files.
    EXPECT_EQ(fileBytes(dir.filePath("pkg/index.html")), content.playerFiles["index.html"]);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"pkg"}))
        << "nothing left beside the package";

    // A second export replaces the package whole.
    content.mediaFiles.clear();
    content.lesson.title = "second";
    writeFolderPackage(content, out);
    EXPECT_FALSE(QFile::exists(dir.filePath("pkg/media/video-av1.mp4")));
    EXPECT_TRUE(fileBytes(dir.filePath("pkg/lesson.js")).contains("second"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"pkg"}));

    // A folder that is not a package is never replaced.
    QDir(dir.path()).mkpath("other");
    QFile(dir.filePath("other/keep.txt")).open(QIODevice::WriteOnly);
    // A folder holding something else must be refused before it is touched, and the user's file
    // must still be there afterwards.
    EXPECT_THROW(writeFolderPackage(content, dir.filePath("other").toStdString()), Error);
    EXPECT_TRUE(QFile::exists(dir.filePath("other/keep.txt")));
}

TEST(WebPackage, SingleFileInlinesEverythingUnderItsHashes)
{
    QTemporaryDir dir;
    const std::string video = dir.filePath("encoded.mp4").toStdString();
    {
        // The block closes the file, so its bytes are flushed before the package writer reads
        // them.
        QFile f(QString::fromStdString(video));
        f.open(QIODevice::WriteOnly);
        f.write("VIDEO");
    }
    PackageContent content;
    content.playerFiles = playerFiles();
    content.lesson = smallLesson();
    content.mediaBytes = {{"media/arrow-AUR.png", "PNG"}};
    content.mediaFiles = {{"media/video-av1.mp4", video}};
    const std::string out = dir.filePath("lesson.html").toStdString();
    writeSingleFilePackage(content, out);
    const QString page = QString::fromUtf8(fileBytes(QString::fromStdString(out)));

    // The lesson's own "src" keys don't match, because JSON puts a colon after the name and not an
    // equals sign.
    EXPECT_FALSE(page.contains(QStringLiteral("src=\""))) << "no file is loaded";
    EXPECT_FALSE(page.contains(QStringLiteral("<link")));
    EXPECT_TRUE(page.contains(QStringLiteral("data:video/mp4;base64,") + QString::fromLatin1(QByteArray("VIDEO").toBase64())));
    EXPECT_TRUE(page.contains(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("PNG").toBase64())));
    // Inside a JavaScript string "<\/" means the same as "</", but the HTML parser no longer sees
    // the end of the script element there.
    EXPECT_TRUE(page.contains(QStringLiteral("const end = '<\\/script>';")));

    const QRegularExpression meta(QStringLiteral("Content-Security-Policy\" content=\"([^\"]*)\""));
    // Takes the policy as the browser would read it, up to the closing quote; single quotes inside
    // it are part of the value.
    const QString policy = meta.match(page).captured(1);
    EXPECT_TRUE(policy.contains(QStringLiteral("default-src 'none'")));
    EXPECT_FALSE(policy.contains(QStringLiteral("unsafe-inline")));
    EXPECT_TRUE(policy.contains(QStringLiteral("media-src data: blob:")));
    // Every inline script and style is named by its hash, and nothing else is.
    const QRegularExpression inlined(QStringLiteral("<(script|style)>(.*?)</\\1>"),
                                     QRegularExpression::DotMatchesEverythingOption);
    int scripts = 0;
    for (QRegularExpressionMatchIterator it = inlined.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The browser hashes the exact text between the tags, line breaks included, so the test
        // hashes the captured text without trimming it.
        const QByteArray hash = QCryptographicHash::hash(m.captured(2).toUtf8(), QCryptographicHash::Sha256);
        EXPECT_TRUE(policy.contains(QStringLiteral("'sha256-") + QString::fromLatin1(hash.toBase64()) + "'"))
            << m.captured(1).toStdString();
        scripts += m.captured(1) == QLatin1String("script");
    }
    // The two scripts are the lesson and the player. With the one style sheet that makes three
    // hashes, so a hash too many in the policy fails as well.
    EXPECT_EQ(scripts, 2);
    EXPECT_EQ(policy.count(QStringLiteral("'sha256-")), 3);
    // The source video stays where it was, and no temporary file remains next to the page.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"encoded.mp4", "lesson.html"}));
}

TEST(WebPackage, BuiltInPlayerHasItsPage)
{
    const std::map<std::string, QByteArray> files = builtInPlayerFiles();
    // An empty map means that the player wasn't built in, which skips the test and doesn't fail
    // it.
    if (files.empty())
        GTEST_SKIP() << "built without web/";
    ASSERT_TRUE(files.count("index.html"));
    const QByteArray page = files.at("index.html");
    EXPECT_TRUE(page.contains("Content-Security-Policy"));
    EXPECT_TRUE(page.contains("lesson.js"));
    // Only a script tag without attributes matches, so scripts loaded through src are allowed.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("<script>")).match(QString::fromUtf8(page)).hasMatch())
        << "no inline script";
}

TEST(OverlayPictures, ArrowKeepsExactlyItsNonWhitePixels)
{
    // The name is given in lower case here, so the lookup must accept it as well as the capitals
    // used in the file names.
    const QImage arrow = arrowPicture("aur");
    ASSERT_EQ(arrow.size(), QSize(48, 56));
    int opaque = 0;
    for (int y = 0; y < arrow.height(); ++y)
        for (int x = 0; x < arrow.width(); ++x) {
            const QRgb p = arrow.pixel(x, y);
            // Pixels are either fully clear or fully opaque, with no soft edge in between.
            EXPECT_TRUE(qAlpha(p) == 0 || qAlpha(p) == 255);
            if (qAlpha(p) == 255) {
                ++opaque;
                // The mask drops the alpha byte, so only the colour is compared with white.
                EXPECT_NE(p & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
            }
        }
    // Guards against a wholly transparent picture, which would pass every check in the loop.
    EXPECT_GT(opaque, 100);
    EXPECT_EQ(qAlpha(arrow.pixel(0, 0)), 0);
    EXPECT_THROW(arrowPicture("AXX"), Error);
}

TEST(OverlayPictures, PictureIsCutOnlyWhenAskedAndScaledToItsWindow)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(0, 255, 0));
    // Two red pixels on green. Scaled from 4 to 8 each pixel becomes a 2 x 2 block, so the one at
    // 1, 1 covers 2 to 3 in both directions.
    picture.setPixel(1, 1, qRgb(255, 0, 0));
    picture.setPixel(2, 2, qRgb(255, 0, 0));
    const QImage plain = windowPicture(picture, 8, 8, false);
    ASSERT_EQ(plain.size(), QSize(8, 8));
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 255);
    const QImage cut = windowPicture(picture, 8, 8, true);
    ASSERT_EQ(cut.size(), QSize(8, 8));
    EXPECT_EQ(qAlpha(cut.pixel(0, 0)), 0);
    // The comparison includes alpha, so the red must be opaque and unmixed with the green around
    // it; smooth scaling would blend the two.
    EXPECT_EQ(cut.pixel(3, 3), qRgb(255, 0, 0));
    // A window without width gives a null image and no error.
    EXPECT_TRUE(windowPicture(picture, 0, 8, true).isNull());
}

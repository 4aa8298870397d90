// Packages for learning platforms: the zip read back by another reader
// (Python's zipfile checks every CRC), the manifests validated by xmllint
// against the schemas the package carries, and the lesson's fields as the
// platform's copy of lesson.js holds them.
#include "export/lmspackage.h"
#include "export/zipwriter.h"
#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pladeno;
using namespace pladeno::web;

namespace {

// The status stays -1 when a program could not be started, ran too long or crashed, so it cannot
// be taken for success.
struct Ran {
    int status = -1;
    std::string out;
};

// Waits up to a minute. Error output is merged into out, so a failed check can print what the tool
// complained about. With no folder given the program runs in the current directory.
Ran run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAll().toStdString()};
}

// Tries the tool instead of looking for it on the path, so a Python that cannot import zipfile
// counts as missing too.
bool hasTool(const QString& program, const QStringList& arguments)
{
    return run(program, arguments).status == 0;
}

// "NAME METHOD" per entry, in the archive's order, as zipfile reads them.
std::string listing(const QString& zip)
{
    // The numbers printed are the zip format's compression methods: 0 is stored, 8 is deflated.
    return run("python3", {"-c",
                           "import sys, zipfile\n"
                           "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.compress_type)\n",
                           zip})
        .out;
}

// A file that cannot be opened gives empty bytes, so a missing entry shows up as a failed
// comparison.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The keys are paths relative to web/lms, such as "cmi5.xml" or "scorm12/" and a file name. They
// must take the form builtInLmsFiles() uses, because the two maps are compared whole.
std::map<std::string, QByteArray> sourceLmsFiles()
{
    std::map<std::string, QByteArray> files;
    const QString root = QString::fromLocal8Bit(qgetenv("PLADENO_SOURCE_DIR")) + "/web/lms/";
    for (const char* name : {"imsmanifest-12.xml", "imsmanifest-2004.xml", "cmi5.xml"})
        files[name] = fileBytes(root + name);
    for (const char* folder : {"scorm12", "scorm2004"})
        for (const QString& f : QDir(root + folder).entryList(QDir::Files))
            files[std::string(folder) + "/" + f.toStdString()] = fileBytes(root + folder + "/" + f);
    return files;
}

// Writes the video into the scratch folder and hands over only its path, so that folder must exist
// until the package is written.
PackageContent smallContent(const QString& scratch)
{
    PackageContent c;
    // The policy is here for the packages to keep or widen: SCORM leaves connect-src at 'self',
    // cmi5 opens it.
    c.playerFiles["index.html"] = "<!doctype html><head><meta http-equiv=\"Content-Security-Policy\" "
                                  "content=\"default-src 'none'; connect-src 'self'\"></head>"
                                  "<script src=\"src/player.js\"></script><script src=\"lesson.js\"></script>";
    // 2800 bytes of one repeated line, so that deflating pays and the listing shows method 8.
    c.playerFiles["src/player.js"] = QByteArray("'use strict';\n").repeated(200);
    // The id and the title hold characters that XML, URLs and identifiers each treat in their own
    // way.
    c.lesson.id = "My demo & <friends>";
    c.lesson.title = "Saving & \"printing\" <fast>";
    c.lesson.video = {320, 240};
    c.lesson.stage = {0, 0, 320, 240};
    c.lesson.frames = 1;
    c.lesson.periodMs = 100;
    c.lesson.mode = "test";
    c.lesson.modes = {"practice", "test"};
    c.lesson.tries = 2;
    c.lesson.mastery = 75;
    // The length is given because the bytes are no ordinary text. The space and the ampersand in
    // the name test how the manifest writes it.
    c.mediaBytes["media/arrow a&b.png"] = QByteArray("\x89PNG not really", 15);
    const QString video = scratch + "/video-av1.mp4";
    QFile file(video);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes would deflate very well, so when the entry is stored all the same, that is due
    // to its kind and not to its size.
    file.write(QByteArray(5000, 'v'));
    file.close();
    c.mediaFiles["media/video-av1.mp4"] = video.toStdString();
    return c;
}

// Takes what lies between the first and the last brace of the script, both included, which has to
// be strict JSON. Anything else gives an empty object, and the values expected of it are then
// missing.
QJsonObject lessonOf(const QByteArray& script)
{
    const qsizetype start = script.indexOf('{');
    const qsizetype end = script.lastIndexOf('}');
    return QJsonDocument::fromJson(script.mid(start, end - start + 1)).object();
}

// xmllint against one schema file that imports each namespace the manifest
// uses, beside the schemas the package carries.
Ran validate(const QString& folder, const std::vector<std::pair<const char*, const char*>>& imports)
{
    // xmllint takes a single schema file, but a SCORM 2004 manifest mixes several namespaces. A
    // schema that does nothing but import them brings all into one run.
    QByteArray entry = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    for (const auto& [ns, file] : imports)
        entry += QByteArray("<xs:import namespace=\"") + ns + "\" schemaLocation=\"" + file + "\"/>";
    entry += "</xs:schema>";
    // Placed beside the schemas in the extracted package, so the relative schema locations resolve
    // there.
    QFile file(folder + "/entry.xsd");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(entry);
    file.close();
    // --nonet forbids fetching over the network, so the manifest has to validate with what the
    // package itself carries.
    return run("xmllint", {"--noout", "--nonet", "--schema", "entry.xsd", "imsmanifest.xml"}, folder);
}

TEST(ZipWriter, AnotherReaderReadsBackEveryEntry)
{
    if (!hasTool("python3", {"-c", "import zipfile"}))
        GTEST_SKIP() << "python3 is missing";
    QTemporaryDir dir;
    const QString zip = dir.path() + "/a.zip";
    // 10000 bytes of one repeated line, which deflate well: as index.html they come out with
    // method 8, and stored only where the entry asks for it.
    const QByteArray text = QByteArray("the same line again\n").repeated(500);
    // A fixed seed gives the same bytes on every run. They are too irregular to shrink, so the
    // writer has to fall back to storing them.
    const QByteArray noise = [] {
        QByteArray b;
        std::uint32_t x = 12345;
        for (int i = 0; i < 4000; ++i)
            b += char((x = x * 1103515245u + 12345u) >> 24);
        return b;
    }();
    const QString source = dir.path() + "/source.bin";
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // An entry takes its content from the bytes given or from the file named in the third field.
    // The last field asks for plain storage.
    writeZip({{"index.html", text, {}, false},
              {"media/stored.mp4", text, {}, true},
              {"empty.txt", {}, {}, false},
              {"src/noise.bin", noise, {}, false},
              {"from/file.txt", {}, source.toStdString(), false},
              {"média/ü.txt", "utf-8", {}, false}},
             zip.toStdString());

    EXPECT_EQ(run("python3", {"-m", "zipfile", "-t", zip}).status, 0);
    // Deflated when it helps, stored when asked or when it would not.
    EXPECT_EQ(listing(zip), "index.html 8\nmedia/stored.mp4 0\nempty.txt 0\nsrc/noise.bin 0\n"
                            "from/file.txt 8\nmédia/ü.txt 0\n");
    ASSERT_EQ(run("python3", {"-m", "zipfile", "-e", zip, dir.path() + "/x"}).status, 0);
    EXPECT_EQ(fileBytes(dir.path() + "/x/index.html"), text);
    EXPECT_EQ(fileBytes(dir.path() + "/x/media/stored.mp4"), text);
    EXPECT_EQ(fileBytes(dir.path() + "/x/src/noise.bin"), noise);
    EXPECT_EQ(fileBytes(dir.path() + "/x/from/file.txt"), text);
    // Python reads a name as UTF-8 only when the entry is flagged so, and by an old code page
    // otherwise. The accented path is found only if the flag is set.
    EXPECT_EQ(fileBytes(dir.path() + "/x/média/ü.txt"), "utf-8");
    // unzip is an extra opinion and may be missing without the test being skipped.
    if (hasTool("unzip", {"-v"})) {
        EXPECT_EQ(run("unzip", {"-tq", zip}).status, 0);
    }
    // Only the archive is left: no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.zip", "source.bin"}));

    // The same entries give the same bytes.
    const QByteArray first = fileBytes(zip);
    writeZip({{"index.html", text, {}, false},
              {"media/stored.mp4", text, {}, true},
              {"empty.txt", {}, {}, false},
              {"src/noise.bin", noise, {}, false},
              {"from/file.txt", {}, source.toStdString(), false},
              {"média/ü.txt", "utf-8", {}, false}},
             zip.toStdString());
    EXPECT_EQ(fileBytes(zip), first);
}

// The first entry is good and the second names a file that does not exist, so the error comes when
// there is already something to write. Neither the archive nor a temporary file, hidden or not,
// may remain.
TEST(ZipWriter, AFailureLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString zip = dir.path() + "/a.zip";
    EXPECT_THROW(writeZip({{"a", "x", {}, false}, {"b", {}, (dir.path() + "/missing").toStdString(), false}},
                          zip.toStdString()),
                 Error);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(LmsPackage, BuiltInTemplatesAndSchemas)
{
    const std::map<std::string, QByteArray> files = builtInLmsFiles();
    if (files.empty())
        GTEST_SKIP() << "built without web/";
    // Compares names and bytes at once, so a file added to web/lms but not built in fails here,
    // and so does an outdated copy.
    EXPECT_EQ(files, sourceLmsFiles());
    for (const auto& [path, bytes] : builtInPlayerFiles())
        EXPECT_FALSE(path.starts_with("lms/")) << path << " would go into every web package";
}

// Each run of characters that may not stand in an identifier becomes one dash, and none is left at
// the end: " & <" gives a single dash and the last > nothing. The prefix makes it begin with a
// letter, which an XML id needs where the lesson's id begins with a digit. With no usable
// character left, "lesson" takes its place.
TEST(LmsPackage, IdentifierIsStableAndValid)
{
    Lesson lesson;
    for (const auto& [id, identifier] : std::vector<std::pair<std::string, std::string>>{
             {"samples", "pladeno-samples"},
             {"My demo & <friends>", "pladeno-My-demo-friends"},
             {"2024 Überblick.v2", "pladeno-2024-berblick.v2"},
             {"", "pladeno-lesson"},
             {"***", "pladeno-lesson"}}) {
        lesson.id = id;
        EXPECT_EQ(packageIdentifier(lesson), identifier) << id;
    }
}

TEST(LmsPackage, ScormZipsValidateAndCarryTheLesson)
{
    if (!hasTool("python3", {"-c", "import zipfile"}) || !hasTool("xmllint", {"--version"}))
        GTEST_SKIP() << "python3 or xmllint is missing";
    const std::map<std::string, QByteArray> lms = sourceLmsFiles();
    // imports pairs each namespace with its schema file. mastery is the score as this format
    // writes it. The last two fields are a replacement that makes the manifest invalid.
    struct Case {
        LmsFormat format;
        const char* folder;
        std::vector<std::pair<const char*, const char*>> imports;
        const char* mastery;
        const char* brokenFrom;
        const char* brokenTo;
    };
    // The mastery of 75 stays as it is in SCORM 1.2 but becomes the fraction 0.75 in SCORM 2004.
    // Each replacement puts in a value the schema does not allow, while the XML itself stays well
    // formed.
    const std::vector<Case> cases{
        {LmsFormat::Scorm12, "scorm12",
         {{"http://www.imsproject.org/xsd/imscp_rootv1p1p2", "imscp_rootv1p1p2.xsd"},
          {"http://www.adlnet.org/xsd/adlcp_rootv1p2", "adlcp_rootv1p2.xsd"}},
         "<adlcp:masteryscore>75</adlcp:masteryscore>", "adlcp:scormtype=\"sco\"", "adlcp:scormtype=\"lesson\""},
        {LmsFormat::Scorm2004, "scorm2004",
         {{"http://www.imsglobal.org/xsd/imscp_v1p1", "imscp_v1p1.xsd"},
          {"http://www.adlnet.org/xsd/adlcp_v1p3", "adlcp_v1p3.xsd"},
          {"http://www.adlnet.org/xsd/adlseq_v1p3", "adlseq_v1p3.xsd"},
          {"http://www.adlnet.org/xsd/adlnav_v1p3", "adlnav_v1p3.xsd"},
          {"http://www.imsglobal.org/xsd/imsss", "imsss_v1p0.xsd"}},
         "<imsss:minNormalizedMeasure>0.75</imsss:minNormalizedMeasure>", ">0.75<", ">high<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        QTemporaryDir dir;
        const QString zip = dir.path() + "/lesson.zip";
        // The content's video lies in the same temporary folder, which is new for each format.
        writeLmsPackage(smallContent(dir.path()), c.format, lms, zip.toStdString());
        ASSERT_EQ(run("python3", {"-m", "zipfile", "-t", zip}).status, 0);
        const QString x = dir.path() + "/x";
        ASSERT_EQ(run("python3", {"-m", "zipfile", "-e", zip, x}).status, 0);

        // The manifest and schemas at the root, then the package itself;
        // media that are compressed already are stored.
        const std::string list = listing(zip);
        // Learning platforms look for the manifest at the root of the archive, and here it is the
        // first entry too.
        EXPECT_EQ(list.substr(0, list.find('\n') + 1), "imsmanifest.xml 8\n");
        // The space after the name is the one listing() prints before the method, so a longer name
        // with the same beginning does not count.
        for (const char* file : {"index.html", "lesson.js", "media/arrow a&b.png", "media/video-av1.mp4",
                                 "src/player.js", "imsmanifest.xml"})
            EXPECT_NE(list.find(std::string(file) + " "), std::string::npos) << file;
        EXPECT_NE(list.find("media/video-av1.mp4 0\n"), std::string::npos);
        EXPECT_EQ(fileBytes(x + "/media/video-av1.mp4"), QByteArray(5000, 'v'));

        const QByteArray manifest = fileBytes(x + "/imsmanifest.xml");
        // No placeholder of the template may be left unfilled.
        EXPECT_FALSE(manifest.contains("{{"));
        EXPECT_TRUE(manifest.contains("identifier=\"pladeno-My-demo-friends\""));
        EXPECT_TRUE(manifest.contains("<title>Saving &amp; &quot;printing&quot; &lt;fast&gt;</title>"));
        EXPECT_TRUE(manifest.contains(c.mastery));
        // The files stand in sorted order with the ampersand escaped. The text runs on to the end
        // of the resource, so a file listed after the player's would fail here.
        EXPECT_TRUE(manifest.contains("      <file href=\"index.html\"/>\n      <file href=\"lesson.js\"/>\n"
                                      "      <file href=\"media/arrow a&amp;b.png\"/>\n"
                                      "      <file href=\"media/video-av1.mp4\"/>\n"
                                      "      <file href=\"src/player.js\"/>\n    </resource>"));
        const Ran valid = validate(x, c.imports);
        EXPECT_EQ(valid.status, 0) << valid.out;
        // The check is real: a broken manifest is refused.
        QByteArray broken = manifest;
        broken.replace(c.brokenFrom, c.brokenTo);
        // Makes sure that the replacement found its text. Otherwise the unchanged manifest would
        // be validated a second time.
        ASSERT_NE(broken, manifest);
        QFile file(x + "/imsmanifest.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
        file.close();
        EXPECT_NE(validate(x, c.imports).status, 0);

        const QJsonObject lesson = lessonOf(fileBytes(x + "/lesson.js"));
        EXPECT_EQ(lesson.value("lms").toString().toStdString(), lmsName(c.format));
        EXPECT_EQ(lesson.value("mode").toString(), "test");
        EXPECT_EQ(lesson.value("modes").toArray(), QJsonArray({"practice", "test"}));
        EXPECT_EQ(lesson.value("tries").toInt(), 2);
        EXPECT_EQ(lesson.value("mastery").toInt(), 75);
        // A SCORM lesson talks to the platform through the page around it, so the policy needs no
        // opening.
        EXPECT_TRUE(fileBytes(x + "/index.html").contains("connect-src 'self'"));
    }
}

TEST(LmsPackage, Cmi5ZipHasItsCourseStructure)
{
    if (!hasTool("python3", {"-c", "import zipfile"}) || !hasTool("xmllint", {"--version"}))
        GTEST_SKIP() << "python3 or xmllint is missing";
    QTemporaryDir dir;
    const QString zip = dir.path() + "/lesson.zip";
    // Kept in a variable because the lesson is changed further down to fill the template again.
    PackageContent content = smallContent(dir.path());
    writeLmsPackage(content, LmsFormat::Cmi5, sourceLmsFiles(), zip.toStdString());
    ASSERT_EQ(run("python3", {"-m", "zipfile", "-t", zip}).status, 0);
    const QString x = dir.path() + "/x";
    ASSERT_EQ(run("python3", {"-m", "zipfile", "-e", zip, x}).status, 0);
    // The whole listing is compared: a cmi5 package has its course structure in front and carries
    // no schemas. The picture and the video are stored, the rest is deflated.
    EXPECT_EQ(listing(zip), "cmi5.xml 8\nindex.html 8\nlesson.js 8\nmedia/arrow a&b.png 0\n"
                            "media/video-av1.mp4 0\nsrc/player.js 8\n");
    const QByteArray structure = fileBytes(x + "/cmi5.xml");
    EXPECT_FALSE(structure.contains("{{"));
    // Without a schema this checks only that the XML is well formed.
    EXPECT_EQ(run("xmllint", {"--noout", x + "/cmi5.xml"}).status, 0);
    // The lesson's id percent-encoded: the space as %20, & as %26, < as %3C and > as %3E. The
    // course adds /course so that its id differs from that of the lesson in it.
    const QByteArray activity = "https://example.com/lessons/My%20demo%20%26%20%3Cfriends%3E";
    EXPECT_TRUE(structure.contains("<course id=\"" + activity + "/course\">"));
    EXPECT_TRUE(structure.contains("<au id=\"" + activity + "\" moveOn=\"Passed\" masteryScore=\"0.75\""));
    EXPECT_TRUE(structure.contains("<langstring lang=\"en-US\">Saving &amp; &quot;printing&quot; &lt;fast&gt;</langstring>"));
    const QByteArray page = fileBytes(x + "/index.html");
    // cmi5 sends its results to a record store whose address comes with the launch, often on
    // another host, so 'self' would block it.
    EXPECT_TRUE(page.contains("connect-src *"));
    EXPECT_FALSE(page.contains("connect-src 'self'"));
    EXPECT_EQ(lessonOf(fileBytes(x + "/lesson.js")).value("lms").toString(), "cmi5");

    // A lesson not played as a test completes by being seen.
    content.lesson.mode = "practice";
    // With no mastery set, the template gets the default of 0.8.
    content.lesson.mastery.reset();
    const QByteArray practice = filledManifest(LmsFormat::Cmi5, content.lesson, {}, sourceLmsFiles().at("cmi5.xml"));
    EXPECT_TRUE(practice.contains("moveOn=\"Completed\" masteryScore=\"0.8\""));
    // Only a test to choose: the lesson starts in it.
    content.lesson.mode.reset();
    // With no mode set, the choice of modes decides: test is the only one, so passing is required
    // again.
    content.lesson.modes = {"test"};
    EXPECT_TRUE(filledManifest(LmsFormat::Cmi5, content.lesson, {}, sourceLmsFiles().at("cmi5.xml"))
                    .contains("moveOn=\"Passed\""));
}

// The output path is taken by a folder with a file in it. The call must fail and leave both as
// they are.
TEST(LmsPackage, RefusesAFolderAndAnUnfilledPlaceholder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out.zip");
    QFile keep(dir.path() + "/out.zip/keep");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    EXPECT_THROW(writeLmsPackage(smallContent(dir.path()), LmsFormat::Scorm12, sourceLmsFiles(),
                                 (dir.path() + "/out.zip").toStdString()),
                 Error);
    EXPECT_TRUE(QFile::exists(dir.path() + "/out.zip/keep"));
    // A placeholder nobody fills is an error, so a typing mistake in a template cannot reach a
    // finished package.
    EXPECT_THROW(filledManifest(LmsFormat::Scorm12, Lesson{}, {}, "<a>{{NOT_A_PLACEHOLDER}}</a>"), Error);
}

} // namespace

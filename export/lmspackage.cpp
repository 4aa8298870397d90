/*
 * Builds the zip a learning platform imports. writeLmsPackage checks the target and passes on what
 * lmsPackageEntries assembles: the web package's files gathered by path, a manifest that
 * filledManifest makes from a template and those paths, and for SCORM the schema files. The lesson
 * is read while the entries are built, so applySettings has to change it before that. Templates
 * come in as a map keyed by path, and a missing one ends the export with an Error.
 */
#include "export/lmspackage.h"

#include "base/errors.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace pladeno::web {

namespace {

const char kLmsRoot[] = ":/pladeno/web/lms";

std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The IRI path segment of a name: unreserved characters as they are, the
// rest percent-encoded (UTF-8).
std::string iriSegment(const std::string& name)
{
    // A slash is encoded too, so an id stays one segment: a b/c becomes a%20b%2Fc.
    return QString::fromStdString(name).toUtf8().toPercentEncoding().toStdString();
}

// The mode the web player starts the lesson in when the address names none.
std::string startMode(const Lesson& lesson)
{
    if (lesson.mode)
        return *lesson.mode;
    // An empty list means practice. Otherwise practice wins if it is offered, else the first mode,
    // so watch and test give watch.
    if (lesson.modes.empty() || std::find(lesson.modes.begin(), lesson.modes.end(), "practice") != lesson.modes.end())
        return "practice";
    return lesson.modes.front();
}

std::int32_t masteryOf(const Lesson& lesson)
{
    return lesson.mastery.value_or(80);
}

std::string scaled(std::int32_t percent)
{
    // QString::number writes a decimal point in any locale, and 'g' drops trailing zeros: 80 gives
    // 0.8 and 100 gives 1.
    return QString::number(double(percent) / 100.0, 'g', 4).toStdString();
}

// Already compressed: deflating them again only costs time.
bool isCompressed(const std::string& path)
{
    for (const char* e : {".mp4", ".webm", ".png", ".jpg", ".jpeg", ".gif", ".woff2"})
        if (path.ends_with(e))
            return true;
    return false;
}

QByteArray lmsFile(const std::map<std::string, QByteArray>& lmsFiles, const std::string& name)
{
    const auto it = lmsFiles.find(name);
    if (it == lmsFiles.end())
        throw Error("pladeno-export: the learning platforms' templates are not built in (web/lms/" + name + ")");
    return it->second;
}

} // namespace

std::string lmsName(LmsFormat format)
{
    switch (format) {
    case LmsFormat::Scorm12: return "scorm12";
    case LmsFormat::Scorm2004: return "scorm2004";
    case LmsFormat::Cmi5: return "cmi5";
    }
    return "scorm12";
}

void applySettings(Lesson& lesson, const LessonSettings& settings)
{
    if (settings.title)
        lesson.title = *settings.title;
    if (settings.mode)
        lesson.mode = settings.mode;
    // An empty list counts as unset, so settings cannot clear the lesson's own modes.
    if (!settings.modes.empty())
        lesson.modes = settings.modes;
    if (settings.tries)
        lesson.tries = settings.tries;
    if (settings.mastery)
        lesson.mastery = settings.mastery;
}

std::map<std::string, QByteArray> builtInLmsFiles()
{
    std::map<std::string, QByteArray> files;
    QDirIterator it(QString::fromLatin1(kLmsRoot), QDir::Files, QDirIterator::Subdirectories);
    // One more than the root's length skips the slash after it, which leaves keys such as
    // scorm12/ims_xml.xsd, the form lmsPackageEntries looks up.
    const qsizetype root = qsizetype(std::strlen(kLmsRoot)) + 1;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.emplace(path.mid(root).toStdString(), file.readAll());
    }
    return files;
}

std::string packageIdentifier(const Lesson& lesson)
{
    std::string id = "pladeno-";
    // Starts true because the prefix already ends in a dash. Each run of other characters, dashes
    // included, becomes one dash, so "My demo (2)" gives pladeno-My-demo-2 once the end is
    // trimmed.
    bool dash = true;
    // isalnum is undefined for most negative values, which a plain char can hold for non-ASCII
    // bytes.
    for (unsigned char c : lesson.id) {
        const bool allowed = std::isalnum(c) || c == '_' || c == '.';
        if (allowed) {
            id += char(c);
            dash = false;
        } else if (!dash) {
            id += '-';
            dash = true;
        }
    }
    // The prefix is 8 characters long and keeps its dash, so an id with nothing usable still
    // matches the test below.
    while (id.ends_with('-') && id.size() > 8)
        id.pop_back();
    if (id == "pladeno-")
        id = "pladeno-lesson";
    return id;
}

QByteArray filledManifest(LmsFormat format, const Lesson& lesson, const std::vector<std::string>& files,
                          const QByteArray& manifestTemplate)
{
    std::string fileLines;
    for (const std::string& f : files) {
        if (!fileLines.empty())
            fileLines += '\n';
        fileLines += "      <file href=\"" + xmlEscaped(f) + "\"/>";
    }
    const std::string activity = "https://example.com/lessons/" + iriSegment(lesson.id);
    const std::int32_t mastery = masteryOf(lesson);
    // Values go into the XML as they are, so text is escaped here; FILES is markup already, with
    // each path escaped above.
    const std::map<std::string, std::string> values{
        {"IDENTIFIER", xmlEscaped(packageIdentifier(lesson))},
        {"TITLE", xmlEscaped(lesson.title)},
        {"MASTERY", std::to_string(mastery)},
        {"MASTERY_SCALED", scaled(mastery)},
        {"FILES", fileLines},
        {"COURSE_ID", xmlEscaped(activity + "/course")},
        {"ACTIVITY_ID", xmlEscaped(activity)},
        {"LANGUAGE", "en-US"},
        {"DESCRIPTION", xmlEscaped(lesson.title)},
        {"MOVE_ON", startMode(lesson) == "test" ? "Passed" : "Completed"},
    };
    static const QRegularExpression placeholder(QStringLiteral(R"(\{\{([A-Z_]+)\}\})"));
    const QString text = QString::fromUtf8(manifestTemplate);
    QString out;
    qsizetype last = 0;
    // One pass over the template: the text between matches is copied, and inserted values are not
    // searched again, so a title holding {{FILES}} stays as written.
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto value = values.find(m.captured(1).toStdString());
        if (value == values.end())
            throw Error("pladeno-export: the " + lmsName(format) + " template names {{"
                        + m.captured(1).toStdString() + "}}, which has no value");
        out += text.mid(last, m.capturedStart() - last);
        out += QString::fromStdString(value->second);
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out.toUtf8();
}

std::vector<ZipEntry> lmsPackageEntries(const PackageContent& content, LmsFormat format,
                                        const std::map<std::string, QByteArray>& lmsFiles)
{
    // content is const, so the format is set on a copy, from which lesson.js and the manifest are
    // made.
    Lesson lesson = content.lesson;
    lesson.lms = lmsName(format);
    QByteArray page = folderPage(content);
    // The searched text must match what folderPage writes, since replace leaves the page unchanged
    // when it finds nothing.
    if (format == LmsFormat::Cmi5)
        page.replace("connect-src 'self'", "connect-src *"); // the record store is elsewhere

    // Keyed by path so that each package path occurs once, in sorted order. Later assignments win:
    // the page and lesson.js replace player files of the same name, and media replaces either.
    std::map<std::string, ZipEntry> package;
    for (const auto& [path, bytes] : content.playerFiles)
        package[path] = ZipEntry{path, bytes, {}, isCompressed(path)};
    package["index.html"] = ZipEntry{"index.html", page, {}, false};
    package["lesson.js"] = ZipEntry{"lesson.js", QByteArray::fromStdString(lessonScript(lesson)), {}, false};
    for (const auto& [path, bytes] : content.mediaBytes)
        package[path] = ZipEntry{path, bytes, {}, isCompressed(path)};
    for (const auto& [path, file] : content.mediaFiles)
        package[path] = ZipEntry{path, {}, file, isCompressed(path)};
    // Taken before the manifest and schemas are added, so FILES lists neither.
    std::vector<std::string> paths;
    for (const auto& entry : package)
        paths.push_back(entry.first);

    std::vector<ZipEntry> entries;
    const std::string manifestTemplate = format == LmsFormat::Scorm12 ? "imsmanifest-12.xml"
        : format == LmsFormat::Scorm2004                               ? "imsmanifest-2004.xml"
                                                                       : "cmi5.xml";
    const std::string manifestName = format == LmsFormat::Cmi5 ? "cmi5.xml" : "imsmanifest.xml";
    entries.push_back(
        ZipEntry{manifestName, filledManifest(format, lesson, paths, lmsFile(lmsFiles, manifestTemplate)), {}, false});
    if (format != LmsFormat::Cmi5) {
        const std::string schemas = format == LmsFormat::Scorm12 ? "scorm12/" : "scorm2004/";
        bool any = false;
        for (const auto& [path, bytes] : lmsFiles) {
            if (!path.starts_with(schemas))
                continue;
            // The folder is dropped, so the schemas land beside the manifest at the zip's root,
            // where two entries must not share a name.
            const std::string name = path.substr(schemas.size());
            if (package.count(name) || name == manifestName)
                throw Error("pladeno-export: the schema file " + name + " would replace a file of the package");
            entries.push_back(ZipEntry{name, bytes, {}, false});
            any = true;
        }
        // No key starts with the prefix here, so looking up the bare prefix must fail and throw.
        if (!any)
            lmsFile(lmsFiles, schemas); // says which are missing
    }
    for (auto& entry : package)
        entries.push_back(std::move(entry.second));
    return entries;
}

void writeLmsPackage(const PackageContent& content, LmsFormat format,
                     const std::map<std::string, QByteArray>& lmsFiles, const std::string& out)
{
    std::error_code error;
    if (std::filesystem::is_directory(out, error))
        throw Error(out + ": is a folder; a package for a learning platform is a .zip file");
    // The entries are complete before writeZip starts, so a missing template throws before the
    // target is written.
    writeZip(lmsPackageEntries(content, format, lmsFiles), out);
}

} // namespace pladeno::web

/*
 * Assembles a web package from the player's files, a lesson and its media, and puts it on disk as
 * a folder or as one HTML file. Both forms start from pageOf, which makes sure the page carries a
 * Content Security Policy. The folder form fills a ScratchFolder beside the target, then renames
 * it or swaps it in. The single-file form inlines scripts, style sheets and media, rewrites the
 * policy from the hashes gathered on the way, and renames a temporary file. The page is built
 * before anything temporary is created, so a missing index.html stops the work with nothing to
 * clean up.
 */
#include "export/webpackage.h"

#include "base/errors.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pladeno::web {

namespace fs = std::filesystem;

namespace {

const char kResourceRoot[] = ":/pladeno/web";

// The policy of a page that names no policy of its own: the package's own
// files, pictures inline, nothing from elsewhere.
const char kDefaultPolicy[] = "default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; "
                              "object-src 'none'; base-uri 'none'; form-action 'none'";

std::string systemMessage(int error)
{
    return std::strerror(error);
}

void writeBytes(const fs::path& path, const QByteArray& bytes)
{
    fs::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    // flush brings a failure such as a full disk to light here; left to the destructor, a buffered
    // write could fail unreported.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw Error(path.string() + ": " + file.errorString().toStdString());
}

QByteArray readBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(path + ": " + file.errorString().toStdString());
    return file.readAll();
}

// Takes the source file away when both paths are on one file system. A rename across file systems
// fails, and the copy that then stands in leaves the source where it was.
void moveFile(const std::string& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        throw Error(to.string() + ": " + error.message());
}

std::string mimeOf(const std::string& path)
{
    const auto ends = [&](const char* e) { return path.size() >= std::strlen(e) && path.ends_with(e); };
    if (ends(".mp4"))
        return "video/mp4";
    if (ends(".webm"))
        return "video/webm";
    if (ends(".png"))
        return "image/png";
    if (ends(".svg"))
        return "image/svg+xml";
    return "application/octet-stream";
}

// The absolute path of `out`'s parent and its base name.
std::pair<fs::path, std::string> splitOut(const std::string& out)
{
    // A trailing separator leaves the normalized path without a file name: "/a/pkg/" steps up to
    // "/a/pkg" and gives {"/a", "pkg"}, the same as without the separator.
    fs::path path = fs::absolute(fs::path(out)).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    return {path.parent_path(), path.filename().string()};
}

// An empty folder counts too, since replacing it loses nothing. Errors are taken as "no", so
// writeFolderPackage refuses a folder that cannot be examined.
bool isPackageFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_empty(path, error) || fs::exists(path / "lesson.js", error);
}

QString quoted(const QByteArray& hash)
{
    return QStringLiteral("'sha256-") + QString::fromLatin1(hash.toBase64()) + QStringLiteral("'");
}

// The inline form of a script or style sheet: nothing in it can end its
// element early.
QByteArray inlineSafe(const QByteArray& text, const char* element)
{
    const QByteArray end = QByteArray("</") + element;
    const QByteArray lowerText = text.toLower();
    QByteArray out;
    qsizetype from = 0;
    // The text is copied up to and including the end tag's '<', a backslash follows, and the
    // search resumes at the '/'. A JavaScript string reads the escaped form as the same text.
    // Searching the lower-case copy finds upper-case tags too, and its positions fit the original
    // because the length is the same.
    for (qsizetype at = 0; (at = lowerText.indexOf(end, from)) >= 0; from = at + 1) {
        out += text.mid(from, at + 1 - from);
        out += '\\';
    }
    out += text.mid(from);
    // An HTML comment opener inside a script can change where the parser sees the script end, so
    // it is broken up the same way.
    out.replace("<!--", "<\\!--");
    return out;
}

// `policy` with script-src and style-src naming only these hashes, and
// media and pictures allowed inline.
QString singleFilePolicy(const QString& policy, const QStringList& scripts, const QStringList& styles)
{
    QStringList directives;
    for (const QString& part : policy.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString d = part.trimmed();
        // The four replaced directives are dropped whatever they held: a browser heeds the first
        // of two directives with the same name, so an old one left in front would win over the
        // new.
        const QString name = d.section(QLatin1Char(' '), 0, 0).toLower();
        if (name == QLatin1String("script-src") || name == QLatin1String("style-src") || name == QLatin1String("media-src")
            || name == QLatin1String("img-src") || name.isEmpty())
            continue;
        directives << d;
    }
    directives << QStringLiteral("script-src ") + scripts.join(QLatin1Char(' '));
    directives << QStringLiteral("style-src ") + (styles.isEmpty() ? QStringLiteral("'none'") : styles.join(QLatin1Char(' ')));
    directives << QStringLiteral("img-src data: blob:") << QStringLiteral("media-src data: blob:");
    return directives.join(QStringLiteral("; "));
}

// The policy lands in group 1 when double-quoted and in group 2 when single-quoted. The other
// group stays empty, so joining the two gives the value.
const QRegularExpression& policyMeta()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(<meta\s+http-equiv=["']Content-Security-Policy["']\s+content=(?:"([^"]*)"|'([^']*)')\s*/?>)re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QByteArray pageOf(const PackageContent& content)
{
    const auto index = content.playerFiles.find("index.html");
    if (index == content.playerFiles.end())
        throw Error("pladeno-export: the web player is not built in (web/index.html)");
    QByteArray page = index->second;
    // A policy in a meta tag governs what follows it, so the default goes straight after the head
    // tag's 6 characters, ahead of what the head loads; without that tag it goes at position 0.
    // From here on policyMeta matches the page, which singleFilePage relies on.
    if (!policyMeta().match(QString::fromUtf8(page)).hasMatch()) {
        const QByteArray meta = QByteArray("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kDefaultPolicy
            + "\">\n";
        const qsizetype head = page.indexOf("<head>");
        page.insert(head >= 0 ? head + 6 : 0, QByteArray(head >= 0 ? "\n" : "") + meta);
    }
    return page;
}

} // namespace

std::map<std::string, QByteArray> builtInPlayerFiles()
{
    std::map<std::string, QByteArray> files;
    QDirIterator it(QString::fromLatin1(kResourceRoot), QDir::Files, QDirIterator::Subdirectories);
    // One more than the root's length, to skip the '/' as well: ":/pladeno/web/src/player.js" is
    // stored as "src/player.js".
    const qsizetype root = qsizetype(std::strlen(kResourceRoot)) + 1;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.mid(root).startsWith(QLatin1String("lms/")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.emplace(path.mid(root).toStdString(), file.readAll());
    }
    return files;
}

QByteArray folderPage(const PackageContent& content)
{
    return pageOf(content);
}

// The folder sits in the target's own parent, so the final rename need not cross file systems;
// that parent must exist already. mkdtemp replaces the six X's in the string itself, so pattern
// then holds the real name.
ScratchFolder::ScratchFolder(const std::string& out)
{
    const auto [parent, name] = splitOut(out);
    std::string pattern = (parent / ("." + name + ".export-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw Error(parent.string() + ": " + systemMessage(errno));
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (path_.empty())
        return;
    // The error code keeps a file system error from being thrown out of the destructor; what
    // cannot be removed stays behind.
    std::error_code error;
    fs::remove_all(path_, error);
}

void writeFolderPackage(const PackageContent& content, const std::string& out)
{
    const auto [parent, name] = splitOut(out);
    const fs::path final = parent / name;
    std::error_code error;
    // symlink_status looks at the link itself, so a symbolic link under the final name counts as
    // existing and is refused, even when it points to a package folder.
    const bool exists = fs::exists(fs::symlink_status(final, error));
    if (exists && (!fs::is_directory(fs::symlink_status(final, error)) || !isPackageFolder(final)))
        throw Error(out + ": exists and is not a web package; not replaced");

    const QByteArray page = pageOf(content);
    // From here on a throw removes the staging folder through its destructor, together with media
    // already moved into it.
    ScratchFolder staging(final.string());
    const fs::path root(staging.path());
    // index.html is written apart because pageOf may have added a policy to it. lesson.js and the
    // media come later and so replace a player file with the same path.
    for (const auto& [path, bytes] : content.playerFiles)
        if (path != "index.html")
            writeBytes(root / path, bytes);
    writeBytes(root / "index.html", page);
    const std::string script = lessonScript(content.lesson);
    writeBytes(root / "lesson.js", QByteArray::fromStdString(script));
    for (const auto& [path, bytes] : content.mediaBytes)
        writeBytes(root / path, bytes);
    for (const auto& [path, file] : content.mediaFiles)
        moveFile(file, root / path);
    // mkdtemp creates the folder for its owner alone; 0755 lets a web server running as another
    // user read it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec);

    if (!exists) {
        if (::rename(staging.path().c_str(), final.c_str()) != 0)
            throw Error(out + ": " + systemMessage(errno));
        staging.release();
        return;
    }
    // The old package and the new change places in one step; the old one
    // then goes with the staging folder.
    if (::renameat2(AT_FDCWD, staging.path().c_str(), AT_FDCWD, final.c_str(), RENAME_EXCHANGE) != 0)
        throw Error(out + ": " + systemMessage(errno));
}

QByteArray singleFilePage(const PackageContent& content)
{
    QByteArray page = pageOf(content);

    // The lesson with every medium inline.
    Lesson lesson = content.lesson;
    // Swaps a package path for the medium's content: "media/a.png" becomes
    // "data:image/png;base64," and the encoded bytes. Memory is looked in before the files, and a
    // path found in neither stays as it is. Base64 makes 4 characters of 3 bytes, so the media
    // grow by about a third.
    const auto inlined = [&](std::string& src) {
        if (const auto b = content.mediaBytes.find(src); b != content.mediaBytes.end())
            src = "data:" + mimeOf(src) + ";base64," + b->second.toBase64().toStdString();
        else if (const auto f = content.mediaFiles.find(src); f != content.mediaFiles.end())
            src = "data:" + mimeOf(src) + ";base64," + readBytes(f->second).toBase64().toStdString();
    };
    for (Rendition& r : lesson.renditions)
        inlined(r.src);
    for (Visit& v : lesson.visits) {
        if (v.arrow)
            inlined(v.arrow->src);
        for (Placed& p : v.pictures)
            inlined(p.src);
    }
    const QByteArray lessonText = QByteArray::fromStdString(lessonScript(lesson));

    QStringList scriptHashes;
    QStringList styleHashes;
    QString text = QString::fromUtf8(page);
    QString result;
    static const QRegularExpression element(
        QStringLiteral(R"(<script\s+src=["']([^"']+)["']\s*>\s*</script>|<link\s+rel=["']stylesheet["']\s+href=["']([^"']+)["']\s*/?>)"),
        QRegularExpression::CaseInsensitiveOption);
    // Tags are found in text, which does not change, while result collects the stretches between
    // them and the inlined elements, so inlined content is not searched for tags again.
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = element.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const bool script = !m.captured(1).isEmpty();
        const std::string name = (script ? m.captured(1) : m.captured(2)).toStdString();
        QByteArray body;
        if (name == "lesson.js") {
            body = lessonText;
        } else if (const auto file = content.playerFiles.find(name); file != content.playerFiles.end()) {
            body = file->second;
        } else {
            // A single file has no player files beside it to load, so a name that cannot be
            // resolved stops the export.
            throw Error("the web player's page names " + name + ", which it does not ship");
        }
        // The browser hashes the exact text between the tags, so the escaping comes before the
        // hash, and nothing, not even a line break, may be added around the body below.
        body = inlineSafe(body, script ? "script" : "style");
        const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
        if (script) {
            scriptHashes << quoted(hash);
            result += QStringLiteral("<script>") + QString::fromUtf8(body) + QStringLiteral("</script>");
        } else {
            styleHashes << quoted(hash);
            result += QStringLiteral("<style>") + QString::fromUtf8(body) + QStringLiteral("</style>");
        }
    }
    result += text.mid(last);

    // Comes after the loop because the policy needs the hashes of the inlined scripts and style
    // sheets.
    const QRegularExpressionMatch meta = policyMeta().match(result);
    const QString policy = singleFilePolicy(meta.captured(1) + meta.captured(2), scriptHashes, styleHashes);
    result.replace(meta.capturedStart(), meta.capturedLength(),
                   QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") + policy
                       + QStringLiteral("\">"));
    return result.toUtf8();
}

void writeSingleFilePackage(const PackageContent& content, const std::string& out)
{
    const auto [parent, name] = splitOut(out);
    const fs::path final = parent / name;
    std::error_code error;
    if (fs::is_directory(final, error))
        throw Error(out + ": is a folder; a single-file package is an .html file");
    const QByteArray page = singleFilePage(content);
    std::string temporary = (parent / ("." + name + ".export-XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw Error(parent.string() + ": " + systemMessage(errno));
    const char* data = page.constData();
    qsizetype left = page.size();
    while (left > 0) {
        // write may take less than it was given: if 60 of 100 bytes are accepted, data moves on by
        // 60 and left becomes 40.
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
        if (n <= 0) {
            // Kept at once, since close and unlink may change errno before the message is made.
            const int e = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw Error(out + ": " + systemMessage(e));
        }
        data += n;
        left -= n;
    }
    ::fchmod(fd, 0644);
    // close may report a write error that came late; the rename is then not tried, and an older
    // file under the final name stays as it was.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), final.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        throw Error(out + ": " + systemMessage(e));
    }
}

} // namespace pladeno::web

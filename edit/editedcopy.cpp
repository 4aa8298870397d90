/*
 * Builds a folder that holds a DemoProject as edited, without saving the project. makeCopyFolder
 * supplies the empty folder, writeEditedCopy links the untouched files and then writes the changed
 * ones, and shortPaths takes the folder's path out of texts about the copy.
 */
#include "edit/editedcopy.h"

#include "demo/demofolder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <unistd.h>

namespace pladeno::edit {

namespace {

void write(const QString& path, const std::string& bytes)
{
    // QSaveFile puts the file in place only at commit(), so a failed write leaves no half-written
    // file at `path`.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.commit())
        throw Error(path.toStdString() + ": " + file.errorString().toStdString());
}

void link(const QString& from, const QString& to)
{
    // A hard link cannot cross file systems, so a copy is the fallback. Linked files share their
    // data with the original: writing into one in place would change the demo folder itself.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    if (!QFile::copy(from, to))
        throw Error(to.toStdString() + ": cannot link or copy " + from.toStdString());
}

} // namespace

void writeEditedCopy(DemoProject& project, const QString& target)
{
    const QDir folder(project.folder());
    const QDir into(target);
    // Only files are listed, so a copy folder made inside the demo folder is not taken into
    // itself.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const std::optional<std::int32_t> frame = annotationFrameOf(QFile::encodeName(name).toStdString());
        // Changed annotations are written below; one whose frame has lost its annotation must stay
        // out, or it would come back in the copy.
        if (frame && (project.isChanged(*frame) || !project.hasAnnotation(*frame)))
            continue;
        if (name == QLatin1String(kScriptFileName.data()) && project.scriptChanged())
            continue;
        link(folder.absoluteFilePath(name), into.filePath(name));
    }
    if (project.scriptChanged())
        write(into.filePath(QString::fromLatin1(kScriptFileName.data(), kScriptFileName.size())),
              project.scriptBytes());
    for (const std::int32_t frame : project.annotatedFrames()) {
        if (!project.isChanged(frame))
            continue;
        const QString name = QString::fromStdString(annotationFileName(frame));
        write(into.filePath(name), saveAnnotation(project.annotation(frame)));
    }
}

std::unique_ptr<QTemporaryDir> makeCopyFolder(const DemoProject& project)
{
    auto inside = std::make_unique<QTemporaryDir>(QDir(project.folder()).filePath(QStringLiteral(".pladeno-edited-XXXXXX")));
    if (inside->isValid())
        return inside;
    // Reached when the demo folder cannot be written to, for example.
    auto elsewhere = std::make_unique<QTemporaryDir>();
    if (!elsewhere->isValid())
        throw Error("cannot make a temporary folder for the folder as edited: "
                    + elsewhere->errorString().toStdString());
    return elsewhere;
}

std::string shortPaths(std::string text, const QString& copy)
{
    const std::string prefix = QFile::encodeName(QDir(copy).absolutePath()).toStdString() + "/";
    // The search goes on from the place of the erased prefix. With a copy at /d/x, "/d/x/a: bad"
    // becomes "a: bad".
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
        text.erase(at, prefix.size());
    return text;
}

} // namespace pladeno::edit

// The web package on disk: a folder with the player's page and scripts,
// lesson.js and the media, or one HTML file that carries all of it. Either
// is written under a temporary name beside the final one and renamed into
// place at the end, so the final name holds a whole package or nothing new.
#pragma once

#include "export/lesson.h"

#include <QByteArray>

#include <map>
#include <string>

namespace pladeno::web {

struct PackageContent {
    // The web player's files by their path in the package ("index.html",
    // "src/player.js", ...); index.html loads lesson.js and the rest.
    std::map<std::string, QByteArray> playerFiles;
    // The lesson; its media are named by their path in the package.
    Lesson lesson;
    // Media held in memory (pictures) and media already in files (videos),
    // by their path in the package.
    std::map<std::string, QByteArray> mediaBytes;
    std::map<std::string, std::string> mediaFiles;
};

// The web player's files built into this program; empty when it was built
// without them. The learning platforms' templates (lms/) are not among them.
std::map<std::string, QByteArray> builtInPlayerFiles();

// Writes the folder `out`: the player's files, lesson.js, media/. An
// existing folder under that name that holds a package is replaced in one
// step; any other existing file or folder is refused (Error).
void writeFolderPackage(const PackageContent& content, const std::string& out);

// index.html as a folder package holds it.
QByteArray folderPage(const PackageContent& content);

// One HTML file: the page with every script and style sheet inline (its
// Content Security Policy names each by its hash) and the media as data:
// URLs. Replaces `out` in one step.
void writeSingleFilePackage(const PackageContent& content, const std::string& out);

// The page of a single-file package, as writeSingleFilePackage writes it.
QByteArray singleFilePage(const PackageContent& content);

// A temporary folder beside `out` for the parts of a package; removed with
// everything in it when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& out);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    // The folder is no longer removed (it has been renamed away).
    void release() { path_.clear(); }

private:
    std::string path_;
};

} // namespace pladeno::web

/*
 * Works in three passes: list the annotation files, read and render them all into memory, then
 * write them in one transaction. An error in any pass ends the run with result.error set and
 * written left empty. Warnings gathered by then stay in the result.
 */
#include "edit/resave.h"

#include "base/files.h"
#include "demo/annotationfile.h"
#include "demo/demofolder.h"
#include "edit/annotationedit.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>

namespace pladeno::edit {

namespace {

// Why a name the player passes over holds no file to read.
std::string whyNoFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return "it is " + notAFileKind(st.st_mode) + ", not a file";
    // stat follows links, and the name was just listed in the folder, so a missing file here means
    // the link's target.
    if (errno == ENOENT)
        return "it is a link to nothing";
    return openError(path, errno).what();
}

} // namespace

ResaveResult resaveFolder(const std::string& folder)
{
    ResaveResult result;
    const DemoFolder demo = DemoFolder::ofFolder(folder);
    // Done before the listing, so that the folder is read without the leftovers.
    removeLeftoverTemporaries(demo.folder());
    std::vector<std::pair<std::int32_t, std::string>> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (const auto frame = annotationFrameOf(entry.path().filename().string()))
            paths.emplace_back(*frame, entry.path().string());
    }
    if (error) {
        result.error = folder + ": " + error.message();
        return result;
    }
    // A directory is listed in no particular order. The pairs sort by frame number first, so frame
    // 9 comes before frame 10, and the warnings and written paths follow that order.
    std::sort(paths.begin(), paths.end());

    // Everything is read and rendered before the first byte is written.
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& [frame, path] : paths) {
        if (!fileExists(path)) {
            result.warnings.push_back(path + ": " + whyNoFile(path) + "; the player passes it over, and so does --resave");
            continue;
        }
        try {
            // A refusal is thrown as an Error so that the handler below reports it with the path,
            // as it does a failed read.
            if (const DemoFolder::InsideFile inside = demo.resolveInside(annotationFileName(frame)); !inside)
                throw Error(inside.refusal);
            contents.emplace_back(path, saveAnnotation(openAnnotation(
                                            withoutByteOrderMark(readFileBytes(path, kMaxAnnotationBytes)))));
        } catch (const UnreadableAnnotation& unreadable) {
            result.error = path + ":" + std::to_string(unreadable.line()) + ": " + unreadable.what();
            return result;
        } catch (const Error& failure) {
            result.error = path + ": " + failure.what();
            return result;
        }
    }
    try {
        FolderTransaction transaction;
        for (const auto& [path, bytes] : contents)
            transaction.write(path, bytes);
        transaction.commit();
    } catch (const Error& failure) {
        result.error = failure.what();
        return result;
    }
    // Filled after the commit, so a path listed here has its new contents in place.
    for (const auto& [path, bytes] : contents)
        result.written.push_back(path);
    return result;
}

} // namespace pladeno::edit

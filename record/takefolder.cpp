/*
 * Guards a recording folder with flock() and turns a finished take into its visible files by
 * renames. The constructor takes the lock first, then checks for leftovers and earlier takes, and
 * makes the inner folder last. Files are then written under unfinished_, and putInPlace() syncs
 * them, sets old ones aside and moves the new ones up. The descriptor in lock_ serves both as the
 * lock and as the handle for syncing the folder. Failures surface as Error, except in the
 * destructor and hasUnfinishedFiles(), which swallow them.
 */
#include "record/takefolder.h"

#include "base/errors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace pladeno {

namespace fs = std::filesystem;

namespace {

std::string reason(int error)
{
    return std::system_category().message(error);
}

// Through a descriptor of its own: fsync() reaches the file's data however
// it was written.
void syncToDisk(const fs::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw Error("Cannot write " + path.string() + " to disk: " + reason(errno));
    // errno is saved before close(), which may overwrite it.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0)
        throw Error("Cannot write " + path.string() + " to disk: " + reason(error));
}

// `failure` is the message without its reason.
void move(const fs::path& from, const fs::path& to, const std::string& failure)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw Error(failure + ": " + reason(errno));
}

} // namespace

TakeFolder::TakeFolder(const fs::path& folder, const std::vector<std::string>& takeNames, bool replace)
    : folder_(folder), unfinished_(folder / unfinishedName), replace_(replace)
{
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (!ec && !fs::is_directory(folder_, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        throw Error("Cannot make the folder " + folder_.string() + ": " + ec.message());
    // The lock belongs to this open descriptor, so it must stay open as long as the object lives;
    // O_CLOEXEC keeps a program started by exec from inheriting it.
    lock_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0)
        throw Error("Cannot open the folder " + folder_.string() + ": " + reason(errno));
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
    // recorder.
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock_);
        lock_ = -1;
        if (error == EWOULDBLOCK)
            throw Error(folder_.string() + " is being recorded into by another pladeno-record");
        throw Error("Cannot lock the folder " + folder_.string() + ": " + reason(error));
    }
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // here by hand.
    try {
        if (fs::is_directory(fs::symlink_status(unfinished_, ec)) && fs::is_empty(unfinished_, ec))
            fs::remove(unfinished_, ec);
        // symlink_status() does not follow links, so even a dangling link under this name counts
        // as present.
        if (fs::exists(fs::symlink_status(unfinished_, ec)))
            throw Error(folder_.string() + " holds a recording that did not finish, in " + unfinished_.string()
                        + " (pladeno " + unfinished_.string() + " plays it); move it away or delete it first");
        if (!replace_) {
            for (const std::string& name : takeNames)
                if (fs::exists(fs::symlink_status(folder_ / name, ec)))
                    throw Error(folder_.string() + " already holds a recording (" + name
                                + "); give --replace to keep it as " + name
                                + ".bak, or record into another folder");
        }
        // mkdir() fails if the name already exists, so the inner folder is certain to be newly
        // made.
        if (::mkdir(unfinished_.c_str(), 0777) != 0)
            throw Error("Cannot make the folder " + unfinished_.string() + ": " + reason(errno));
    } catch (...) {
        ::close(lock_);
        throw;
    }
}

TakeFolder::~TakeFolder()
{
    std::error_code ec;
    // After a successful putInPlace() the folder is gone; is_empty() then sets ec and nothing is
    // removed.
    if (fs::is_empty(unfinished_, ec) && !ec)
        fs::remove(unfinished_, ec);
    ::close(lock_);
}

bool TakeFolder::hasUnfinishedFiles() const
{
    std::error_code ec;
    // A missing or unreadable inner folder counts as having no files.
    return !fs::is_empty(unfinished_, ec) && !ec;
}

void TakeFolder::putInPlace()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(unfinished_, ec))
        names.push_back(entry.path().filename().string());
    if (ec)
        throw Error("Cannot read the folder " + unfinished_.string() + ": " + ec.message());
    std::sort(names.begin(), names.end());
    // Data reaches the disk before any rename, so a crash cannot leave a final name pointing at
    // unwritten contents.
    for (const std::string& name : names)
        syncToDisk(unfinished_ / name, O_RDONLY);
    // The earlier take is set aside whole before any file of the new one
    // arrives.
    for (const std::string& name : names) {
        const fs::path target = folder_ / name;
        if (!fs::exists(fs::symlink_status(target, ec)))
            continue;
        // The constructor checked only takeNames, and only at the start; this checks the names
        // really written.
        if (!replace_)
            throw Error(target.string() + " appeared while recording; the recording stays in " + unfinished_.string());
        const fs::path backup = target.string() + ".bak";
        move(target, backup, "Cannot keep " + target.string() + " as " + backup.string());
    }
    for (const std::string& name : names)
        move(unfinished_ / name, folder_ / name,
             "Cannot move " + (unfinished_ / name).string() + " to " + (folder_ / name).string());
    // rmdir() refuses a folder that is not empty, so a file added after the listing is reported,
    // not lost.
    if (::rmdir(unfinished_.c_str()) != 0)
        throw Error("Cannot remove the folder " + unfinished_.string() + ": " + reason(errno));
    // Renames change the folder, not the files, so the folder itself needs a sync for them to
    // last.
    if (::fsync(lock_) != 0)
        throw Error("Cannot write the folder " + folder_.string() + " to disk: " + reason(errno));
}

} // namespace pladeno

/*
 * Reads, resolves and replaces files through POSIX calls and turns each failing errno into an
 * IoError whose text can be shown as it is. Reading goes from a look at the name, through an open
 * that cannot block, to a capped loop. Writing has two phases: write() resolves the path and
 * leaves a synced temporary beside the target, and commit() renames the temporaries into place in
 * the order they were staged, then syncs the folders. Both phases rest on resolvePath, so a link
 * is followed to its end and stays a link. The list of staged entries is what write(), remove(),
 * commit() and the destructor share.
 */
#include "base/files.h"

#include "base/errors.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace pladeno {

namespace {

constexpr std::string_view kTemporaryEnding = ".pladeno-tmp";

// The last part of a path, for messages; a very long one is cut short.
std::string shownName(const std::string& path)
{
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (const std::size_t slash = name.find_last_of('/'); slash != std::string::npos && name.size() > 1)
        name = name.substr(slash + 1);
    // Cut to 57 bytes plus three dots, so a name of 61 bytes or more comes out as exactly 60.
    if (name.size() > 60)
        name = name.substr(0, 57) + "...";
    return name;
}

// "x/1.dat" gives "x", "1.dat" gives "." and "/1.dat" gives "/", so the result is never empty and
// can go straight to realpath or open.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The closing words hold because write() calls this while just the temporary has been touched. The
// errno comes in as a value, since building the text or cleaning up could change it.
IoError writeError(const std::string& path, const std::string& what, int errnoValue)
{
    return IoError(path + ": " + what + " (" + std::strerror(errnoValue) + "); the file is unchanged");
}

// Writes all of `bytes`, going on after short writes and interruptions.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so one is supplied here: the caller reads
            // errno after false.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The errno of fsync is kept before close, which may overwrite it.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder; nothing is lost by that.
    return result == EINVAL || result == EROFS ? 0 : result;
}

} // namespace

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool nameInUse(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return true;
    // A dangling link ends in ENOENT and so counts as not in use, while these two errors mean that
    // something is there or that the lookup could not be made.
    return errno == ELOOP || errno == ENAMETOOLONG;
}

std::string notAFileKind(unsigned mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no plain file";
}

IoError openError(const std::string& path, int errnoValue)
{
    switch (errnoValue) {
    case ELOOP:
        return IoError(shownName(path) + " is a loop of symbolic links");
    case ENAMETOOLONG:
        return IoError("the path of " + shownName(path) + " is longer than the system allows ("
                       + std::to_string(PATH_MAX) + " bytes, " + std::to_string(NAME_MAX) + " a name)");
    default:
        return IoError::fromErrno(errnoValue);
    }
}

std::string readFileBytes(const std::string& path, std::size_t maxBytes)
{
    // Looked at before it is opened, and opened without blocking: a FIFO, a
    // device or a socket under a demo file's name must not hang the player,
    // and is named for what it is.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw openError(path, errno);
    if (!S_ISREG(st.st_mode))
        throw IoError(shownName(path) + " is " + notAFileKind(st.st_mode) + ", not a file");
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw openError(path, errno);
    // Checked again on the descriptor, because the name may have come to mean something else
    // between stat and open. The size used below is also that of the opened file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(shownName(path) + " is " + notAFileKind(st.st_mode) + ", not a file");
    }
    // Refuses a large file before reading any of it. A file of exactly maxBytes passes.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        throw FileTooLarge();
    }
    // From here the stream owns the descriptor, so the later exits call fclose alone; if fdopen
    // fails, the descriptor still has to be closed by hand.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    std::string data;
    char buffer[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        data.append(buffer, n);
        // The size from fstat is not enough, since a file can grow while it is read. At most one
        // buffer, 65536 bytes, is held beyond the cap before this throws.
        if (data.size() > maxBytes) {
            std::fclose(f);
            throw FileTooLarge();
        }
        // A short count means the end or an error, and ferror tells which. A file of exactly 65536
        // bytes fills the first read and ends on a second one of 0 bytes.
        if (n < sizeof buffer) {
            if (std::ferror(f)) {
                int err = errno ? errno : EIO;
                std::fclose(f);
                throw IoError::fromErrno(err);
            }
            break;
        }
    }
    std::fclose(f);
    return data;
}

ResolvedPath resolvePath(const std::string& path)
{
    std::string current = path.empty() ? "." : path;
    // As many links as the kernel follows before it calls it a loop.
    for (int links = 0; links <= 40; ++links) {
        char resolved[PATH_MAX];
        if (::realpath(current.c_str(), resolved))
            return ResolvedPath{resolved, 0};
        // Just ENOENT is worth following up; a loop, a refused folder or an overlong path is
        // returned as it is.
        if (errno != ENOENT)
            return ResolvedPath{{}, errno};
        // Its folder exists and it does not: a name yet to be written, or a
        // dangling link whose end is followed on.
        const std::string folder = folderOf(current);
        const std::string name = nameOf(current);
        // These cannot be the name of a file yet to be written, so a missing "x/" or "x/.." stays
        // an error.
        if (name.empty() || name == "." || name == "..")
            return ResolvedPath{{}, ENOENT};
        struct stat st {};
        if (::lstat(current.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
            if (n < 0)
                return ResolvedPath{{}, errno};
            const std::string to(target, static_cast<std::size_t>(n));
            // A relative link counts from the folder that holds it: if "demo/1.avi" leads to
            // "../v/1.avi", the next round looks at "demo/../v/1.avi".
            current = !to.empty() && to.front() == '/' ? to : folder + "/" + to;
            continue;
        }
        // ENOENT also arises when a folder on the way is missing. That shows here, because the
        // folder itself must resolve.
        if (!::realpath(folder.c_str(), resolved))
            return ResolvedPath{{}, errno};
        const std::string base = resolved;
        return ResolvedPath{base == "/" ? "/" + name : base + "/" + name, 0};
    }
    return ResolvedPath{{}, ELOOP};
}

bool liesInside(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.empty())
        return false;
    // The root already ends in a slash, so the test below, which expects one right after the
    // folder's name, would not fit it.
    if (folder == "/")
        return path.front() == '/';
    // The slash keeps a longer sibling name out: "/demo2/1.avi" begins with "/demo", but the byte
    // after it is "2".
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                              && path[folder.size()] == '/');
}

std::string whereItLeadsOut(const std::string& folder, const std::string& path)
{
    const ResolvedPath inside = resolvePath(folder.empty() ? "." : folder);
    const ResolvedPath file = resolvePath(path);
    if (inside.error || file.error || liesInside(file.path, inside.path))
        return {};
    return file.path;
}

std::string temporaryFileName(std::string_view name)
{
    return "." + std::string(name) + std::string(kTemporaryEnding);
}

bool isTemporaryFileName(std::string_view name)
{
    // The ending has 12 bytes, so a name needs at least 14: the leading dot, one byte of the real
    // name and the ending. ".1.dat.pladeno-tmp" passes.
    return name.size() > 1 + kTemporaryEnding.size() && name.front() == '.'
           && name.substr(name.size() - kTemporaryEnding.size()) == kTemporaryEnding;
}

// Temporaries of a transaction still waiting for its commit match too, so call this while none is
// open on the folder. A folder that cannot be opened gives an empty list.
std::vector<std::string> removeLeftoverTemporaries(const std::string& folder)
{
    std::vector<std::string> removed;
    const std::string base = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return removed;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryFileName(name))
            continue;
        const std::string path = base + (base.back() == '/' ? "" : "/") + name;
        struct stat st {};
        // lstat looks at the entry itself, so a link is seen as a link and skipped. Just the files
        // really unlinked are reported.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            removed.push_back(path);
    }
    ::closedir(dir);
    return removed;
}

FolderTransaction::~FolderTransaction()
{
    if (committed_)
        return;
    for (const Staged& staged : staged_)
        if (!staged.temporary.empty())
            ::unlink(staged.temporary.c_str());
}

void FolderTransaction::write(const std::string& path, const std::string& bytes)
{
    const ResolvedPath resolved = resolvePath(path);
    if (resolved.error)
        throw IoError(path + ": " + openError(path, resolved.error).what() + "; the file is unchanged");
    // The temporary sits in the target's own folder, which keeps the later rename within one file
    // system. Its name follows from the target alone, so a transaction takes one write per target.
    Staged staged{path, resolved.path, folderOf(resolved.path) + "/" + temporaryFileName(nameOf(resolved.path))};

    struct stat old {};
    const bool replacing = ::stat(staged.target.c_str(), &old) == 0;
    if (replacing) {
        if (!S_ISREG(old.st_mode))
            throw IoError(path + ": is " + notAFileKind(old.st_mode) + ", not a file; it is unchanged");
        // Read-only means read-only, for root too.
        if ((old.st_mode & 0222) == 0 || ::access(staged.target.c_str(), W_OK) != 0)
            throw IoError(path + ": is read-only; the file is unchanged");
    }

    // A temporary name left by an interrupted run is ours to replace; made
    // anew (never opened through a link someone put there).
    ::unlink(staged.temporary.c_str());
    const int fd = ::open(staged.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw writeError(path, "could not be written beside itself", errno);
    // Keeps errno first, as close and unlink may change it. It always throws, so the steps below
    // need no return after it.
    auto fail = [&](const char* what) {
        const int err = errno;
        ::close(fd);
        ::unlink(staged.temporary.c_str());
        throw writeError(path, what, err);
    };
    if (replacing) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            if (errno != EPERM)
                fail("could not be given its owner");
            // Not ours to give away; the group alone may still be one of ours.
            if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
                fail("could not be given its group");
        }
        // Comes after fchown, because changing the owner may clear the set-user and set-group
        // bits. It also undoes what the umask took from 0666.
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            fail("could not be given its mode");
    }
    if (!writeAll(fd, bytes))
        fail("could not be written");
    // The content must be on the disk before the rename, or a power cut could leave the old name
    // on an incomplete file.
    if (::fsync(fd) != 0)
        fail("could not be synced to the disk");
    // close can still report a failed write. The descriptor is gone by then, so this cleans up
    // itself instead of calling fail, which would close it again.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(staged.temporary.c_str());
        throw writeError(path, "could not be written", err);
    }
    // Staged last, so a write that throws leaves no entry, and earlier entries can still be
    // committed.
    staged_.push_back(std::move(staged));
}

void FolderTransaction::remove(const std::string& path)
{
    // The path is not resolved, so removing a link takes the link and not the file it leads to.
    // The empty temporary marks the entry as a removal.
    staged_.push_back(Staged{path, path, {}});
}

void FolderTransaction::commit()
{
    committed_ = true;
    std::set<std::string> folders;
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        const Staged& staged = staged_[i];
        if (staged.temporary.empty()) {
            // A file that is already gone counts as removed, so a caller need not check before
            // staging it.
            if (::unlink(staged.path.c_str()) != 0 && errno != ENOENT)
                throw IoError(staged.path + ": could not be removed (" + std::strerror(errno) + ")");
            folders.insert(folderOf(staged.path));
            continue;
        }
        if (::rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
            const int err = errno;
            // Starts at the failing entry, since the temporaries before it have already become
            // their targets.
            for (std::size_t j = i; j < staged_.size(); ++j)
                if (!staged_[j].temporary.empty())
                    ::unlink(staged_[j].temporary.c_str());
            throw IoError(staged.path + ": could not be replaced (" + std::strerror(err) + ")"
                          + (i > 0 ? "; the files before it are written" : "; no file was changed"));
        }
        folders.insert(folderOf(staged.target));
    }
    // The set holds a folder once however many of its files changed, so ten files in one folder
    // cost one sync.
    for (const std::string& folder : folders)
        if (const int err = syncFolder(folder); err != 0)
            throw IoError(folder + ": the folder could not be synced to the disk (" + std::strerror(err)
                          + "); its files are written but may not survive a power cut");
}

void writeFileSafely(const std::string& path, const std::string& bytes)
{
    FolderTransaction transaction;
    transaction.write(path, bytes);
    transaction.commit();
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void changeCurrentFolder(const std::string& folder)
{
    // The current folder belongs to the whole process, so relative paths used afterwards, in any
    // thread, start from the new one.
    if (::chdir(folder.c_str()) != 0)
        throw IoError::fromErrno(errno);
}

IoError IoError::fromErrno(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return IoError("File not found");
    case EACCES:
    case EPERM:
        return IoError("File access denied");
    case ENOTDIR:
        return IoError("Path not found");
    default:
        return IoError("I/O error " + std::to_string(errnoValue));
    }
}

} // namespace pladeno

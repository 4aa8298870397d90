// Files and folders as the programs touch them: demo files read whole under a
// size cap, without ever blocking on a FIFO or a device; where a name leads
// once its links are followed; files written so that each is either the old
// one or the whole new one; and the process's current folder.
#pragma once

#include "base/errors.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

// True when `path` names something that is not a folder.
bool fileExists(const std::string& path);

// True when something is under `path` that a reader must report rather than
// pass over: anything that exists (a folder too), a loop of symbolic links,
// a path too long to be looked up. False for nothing and for a dangling link.
bool nameInUse(const std::string& path);

// Reads a whole plain file as bytes. Throws FileTooLarge when it holds more
// than `maxBytes`, and IoError when it exists but cannot be read: the
// runtime's forms ("File not found", "File access denied", "Path not
// found", "I/O error N"), or for what is no plain file its kind by the
// file's name ("1.dat is a FIFO, not a file", "... is a folder, not a
// file", "... is a loop of symbolic links", "the path of ... is longer than
// the system allows").
std::string readFileBytes(const std::string& path, std::size_t maxBytes);

// Why `path` cannot be opened, for errno `errnoValue` from opening or
// looking it up: the forms readFileBytes throws.
IoError openError(const std::string& path, int errnoValue);
// The kind of a `st_mode` that is not a plain file, as readFileBytes names
// it ("a FIFO"); empty for a plain file.
std::string notAFileKind(unsigned mode);

// Where `path` leads once every symbolic link in it is followed.
struct ResolvedPath {
    // Absolute, without links, "." or "..". For a name that does not exist
    // (a file yet to be written, the end of a dangling link) its folder
    // resolved and its own name.
    std::string path;
    int error = 0;  // errno when it cannot be resolved (ELOOP, ENAMETOOLONG, ...); path is empty then
};
ResolvedPath resolvePath(const std::string& path);

// True when the resolved `path` is the resolved `folder` or lies below it.
bool liesInside(const std::string& path, const std::string& folder);

// Where `path` leads when that is outside `folder` once the links of both
// are followed: the resolved path; empty when it lies inside, and when
// either cannot be resolved (the reader then reports why).
std::string whereItLeadsOut(const std::string& folder, const std::string& path);

// Writes to a folder's files that leave each file either as it was or
// wholly new, and the set of them all new or all old as far as the file
// system allows: every new file is written and synced beside its old one
// under a temporary name before any is renamed over its old one, and the
// folders are synced after the renames. Where a path is a symbolic link the
// file it leads to is replaced and the link stays; a caller that must not
// write outside a folder checks where it leads first. A new file keeps the
// old file's mode, and its owner and group where the process may set them.
// Destroyed without commit(), it removes its temporary files and leaves
// every old file as it was.
class FolderTransaction {
public:
    FolderTransaction() = default;
    FolderTransaction(const FolderTransaction&) = delete;
    FolderTransaction& operator=(const FolderTransaction&) = delete;
    ~FolderTransaction();

    // Writes `bytes` as the new content of `path`, checking every write and
    // the sync. A file without any write permission is refused. Throws
    // IoError "PATH: what failed" and leaves the old file as it was.
    void write(const std::string& path, const std::string& bytes);
    // Removes `path` on commit.
    void remove(const std::string& path);
    // Puts every new file in place and removes the files to go, then syncs
    // their folders. Throws IoError "PATH: what failed"; files before the
    // failing one are new then.
    void commit();

private:
    struct Staged {
        std::string path;       // as given, for messages
        std::string target;     // the file replaced, links followed
        std::string temporary;  // beside target; empty for a removal
    };
    std::vector<Staged> staged_;
    bool committed_ = false;
};

// Writes one file through a FolderTransaction.
void writeFileSafely(const std::string& path, const std::string& bytes);

// The temporary name a FolderTransaction writes `name` (a file name without
// folder) under until commit: ".NAME.pladeno-tmp".
std::string temporaryFileName(std::string_view name);
// True for a name temporaryFileName makes.
bool isTemporaryFileName(std::string_view name);
// Removes the plain files in `folder` that an interrupted FolderTransaction
// left (temporary names only; links and folders under such a name are left
// alone) and returns their paths.
std::vector<std::string> removeLeftoverTemporaries(const std::string& folder);

// True when `path` names a folder (links followed).
bool isFolder(const std::string& path);

// Makes `folder` the process's current folder, exactly as given. Throws
// IoError when that fails.
void changeCurrentFolder(const std::string& folder);

} // namespace pladeno

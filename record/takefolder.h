// The demo folder one recording writes into. It is locked against a second
// recorder for as long as the TakeFolder lives, with an advisory lock that
// ends with the process however it ends. The new take is written into a
// folder of its own inside it and moved into place only once it is whole, so
// that the folder holds the earlier take or the new one, never a broken mix.
// A take that never got there (the recorder killed, the disk full) stays in
// that inner folder, where the player plays it and the next recording finds it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pladeno {

class TakeFolder {
public:
    // The inner folder's name.
    static constexpr const char* unfinishedName = "unfinished-take";

    // Makes `folder` when missing, locks it and makes the inner folder.
    // `takeNames` are the files of a take that may already be there: with
    // `replace`, each is kept as NAME.bak when the new take is put in place
    // (replacing an older NAME.bak); without it, the folder is refused. Throws
    // Error, saying why, when the folder cannot be made or locked, another
    // recorder holds it, it holds an unfinished take, or a take is refused.
    // An empty inner folder (a recorder killed before its first file) is
    // quietly removed.
    TakeFolder(const std::filesystem::path& folder, const std::vector<std::string>& takeNames, bool replace);
    // Lets go of the lock; the inner folder goes when it is empty and stays
    // with its files otherwise.
    ~TakeFolder();
    TakeFolder(const TakeFolder&) = delete;
    TakeFolder& operator=(const TakeFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Where the take's files are written until putInPlace().
    const std::filesystem::path& unfinished() const { return unfinished_; }
    bool hasUnfinishedFiles() const;

    // Syncs every file of the take to disk, keeps replaced files as NAME.bak,
    // moves the take's files into the folder, removes the inner folder and
    // syncs the folder. Throws Error naming what failed and why; what was not
    // yet moved then stays in the inner folder.
    void putInPlace();

private:
    std::filesystem::path folder_;
    std::filesystem::path unfinished_;
    bool replace_;
    int lock_ = -1; // the folder, open and flock()ed
};

} // namespace pladeno

// Rewriting every annotation file of a demo folder through the readers and
// writers, so that files written by hand take the form the editor writes
// while the player shows the same.
#pragma once

#include <string>
#include <vector>

namespace pladeno::edit {

struct ResaveResult {
    std::vector<std::string> written;   // paths, in frame order
    std::vector<std::string> warnings;  // "FILE: message" for files passed over, as the player passes them over
    std::string error;                  // "FILE:LINE: message" or "FILE: message"; empty on success
};

// Reads and rewrites every annotation file of `folder` as one change: all
// are read and rendered, then each new file is written and synced beside
// its old one, then all are renamed into place. When any fails (a file the
// player stops on, a link leading out of the folder, a read-only file, a
// full disk) no file is changed. Temporary files an interrupted run left
// are removed first. Names that are no file to read (a dangling link, a
// folder) are passed over with a warning.
ResaveResult resaveFolder(const std::string& folder);

} // namespace pladeno::edit

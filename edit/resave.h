// Rewriting every annotation file of a demo folder through the readers and
// writers, so that files written by hand take the form the editor writes
// while the player shows the same.
#pragma once

#include <string>
#include <vector>

namespace pladeno::edit {

struct ResaveResult {
    std::vector<std::string> written;  // paths, in frame order
    std::string error;                 // "FILE:LINE: message" or "FILE: message"; empty on success
};

// Reads every annotation file of `folder` first and writes them only when all
// could be read, so a folder is never left half rewritten by a bad file.
ResaveResult resaveFolder(const std::string& folder);

} // namespace pladeno::edit

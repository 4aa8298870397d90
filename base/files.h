// Files and folders as the player touches them: demo files read whole under a
// size cap, without ever blocking on a FIFO or a device, and the process's
// current folder.
#pragma once

#include <cstddef>
#include <string>

namespace pladeno {

// True when `path` names something that is not a folder.
bool fileExists(const std::string& path);

// Reads a whole plain file as bytes. Throws IoError when it exists but cannot
// be read or is not a plain file, and FileTooLarge when it holds more than
// `maxBytes`.
std::string readFileBytes(const std::string& path, std::size_t maxBytes);

// The demo folder prefix for a folder named without its trailing separator:
// where `prefix` names an existing folder and does not work as a prefix (no
// "1.avi" after it), the separator is added; anything else stays as given.
std::string withFolderSeparator(const std::string& prefix);

// Makes `folder` the process's current folder, exactly as given. Throws
// IoError when that fails.
void changeCurrentFolder(const std::string& folder);

} // namespace pladeno

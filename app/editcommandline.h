// pladeno-edit's command line: a demo folder to open, --resave with the
// folder whose annotation files are rewritten without a window, or
// --snapshot with a frame, the picture file to write and the folder.
#pragma once

#include "app/options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {

// Request::Run edits, or with `resave` rewrites the folder.
struct EditCommandLine : OptionsRead {
    bool resave = false;  // with a folder always
    std::string folder;   // empty: none given
    // The screen the frames are shown on; 0 when none is given: the
    // desktop's, or the recording's size where that is larger.
    int screenWidth = 0;
    int screenHeight = 0;
    // With --snapshot: the frame and the picture file it is saved to (a
    // folder always given).
    std::optional<std::int32_t> snapshotFrame;
    std::string snapshotFile;
};

const ProgramOptions& editOptions();

// `arguments` without the program name; at most one demo folder.
EditCommandLine readEditCommandLine(const std::vector<std::string>& arguments);

} // namespace pladeno

// pladeno-check's command line: the demo folder to check and how to report.
// Read before any application object exists.
#pragma once

#include "app/options.h"
#include "base/geometry.h"

#include <string>
#include <vector>

namespace pladeno {

// Request::Run checks.
struct CheckCommandLine : OptionsRead {
    std::string folder;
    bool folderGiven = false;  // false for none or "": the program's own folder
    bool json = false;
    bool walk = false;
    bool strict = false;
    bool decode = true;  // every frame, with the player's decoder
    bool testMode = false;  // --mode test
    std::vector<Size> screens;  // empty for the default sizes
};

const ProgramOptions& checkOptions();

// `arguments` without the program name; at most one demo folder.
CheckCommandLine readCheckCommandLine(const std::vector<std::string>& arguments);

} // namespace pladeno

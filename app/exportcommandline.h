// pladeno-export's command line: which package to write, from which demo
// folder, to where, and how. Read before any application object exists.
#pragma once

#include "app/options.h"
#include "base/geometry.h"

#include <string>
#include <vector>

namespace pladeno {

// Request::Run exports.
struct ExportCommandLine : OptionsRead {
    bool web = false;
    bool singleFile = false;
    bool quiet = false;
    Size screen{1024, 768};
    bool wholeScreen = false; // --screen given: the stage is that screen
    std::string pace = "recorded";
    std::string folder;
    std::string out;
};

const ProgramOptions& exportOptions();

// `arguments` without the program name; exactly a demo folder and OUT.
ExportCommandLine readExportCommandLine(const std::vector<std::string>& arguments);

} // namespace pladeno

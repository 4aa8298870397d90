// pladeno-export's command line: which package to write, from which demo
// folder, to where, and how. Read before any application object exists.
#pragma once

#include "app/options.h"
#include "base/geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace pladeno {

// Request::Run exports.
struct ExportCommandLine : OptionsRead {
    bool web = false;
    bool singleFile = false;
    bool quiet = false;
    Size screen{1024, 768};
    std::string pace = "recorded";
    // For a learning platform: "scorm12", "scorm2004" or "cmi5".
    std::optional<std::string> lms;
    std::optional<std::string> title;
    std::optional<std::string> mode;
    std::vector<std::string> modes;
    std::optional<std::int32_t> tries;
    std::optional<std::int32_t> mastery;
    std::string folder;
    std::string out;
};

const ProgramOptions& exportOptions();

// `arguments` without the program name; exactly a demo folder and OUT.
ExportCommandLine readExportCommandLine(const std::vector<std::string>& arguments);

} // namespace pladeno

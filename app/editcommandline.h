// pladeno-edit's command line: a demo folder to open, or --resave with the
// folder whose annotation files are rewritten without a window.
#pragma once

#include "app/options.h"

#include <string>
#include <vector>

namespace pladeno {

// Request::Run edits, or with `resave` rewrites the folder.
struct EditCommandLine : OptionsRead {
    bool resave = false;  // with a folder always
    std::string folder;   // empty: none given
    int screenWidth = 1024;
    int screenHeight = 768;
};

const ProgramOptions& editOptions();

// `arguments` without the program name; at most one demo folder.
EditCommandLine readEditCommandLine(const std::vector<std::string>& arguments);

} // namespace pladeno

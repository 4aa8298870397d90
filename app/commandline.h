// The program's command line: the demo folder, or a request for the usage
// text or the version. Read before the application object exists, so that
// --help and --version work without a display.
#pragma once

#include "app/options.h"

#include <functional>
#include <string>
#include <vector>

namespace pladeno {

// Request::Run plays.
struct CommandLine : OptionsRead {
    // The demo folder argument as given; empty for the program's own folder.
    std::string demoFolder;
};

// The player's options, usage text and version.
const ProgramOptions& playerOptions();

// `arguments` without the program name. One optional argument, the demo
// folder; "--help" (or "-h") and "--version" ask for those texts; "--" makes
// the next argument the folder whatever it looks like. The toolkit's own
// options (-platform NAME, -display NAME, -style NAME, -reverse ...) are
// passed over: the toolkit takes them.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

// The folder played when the command line names none: the program's own
// folder (`programFolder`, with its trailing separator) when it holds a
// "1.avi"; otherwise, for an installed program (in /usr/bin, say), the sample
// demonstration installed with it under ../share/pladeno/sample/ when that
// exists; otherwise the program's own folder, whose missing video is then
// reported as usual.
std::string folderWithoutArgument(const std::string& programFolder,
                                  const std::function<bool(const std::string&)>& fileExists);

} // namespace pladeno

// How the checker's findings are printed: one line per problem in compilers'
// format, a JSON document, and the walk-through table a trainer hands out.
#pragma once

#include "check/foldercheck.h"

#include <string>

namespace pladeno::check {

// "FILE:LINE: error|warning: CODE: text", the line left out when there is none.
std::string problemLine(const Problem& problem);
// The closing count: errors, warnings and where playback stops.
std::string summaryLine(const Report& report);
// {"folder", "frames", "problems": [...]}, and "walk" when asked for.
std::string reportJson(const Report& report, bool withWalk);
// Frame by frame: what the viewer sees and must do.
std::string walkTable(const Report& report);

// Text for the terminal: UTF-8 stays, anything else is read as Windows-1252,
// as the annotation files are written.
std::string displayText(std::string_view bytes);

} // namespace pladeno::check

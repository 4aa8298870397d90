// pladeno-record's command line, read without a display so that --help,
// --version and mistakes are answered at once.
#pragma once

#include "app/options.h"
#include "record/recordoptions.h"

#include <optional>
#include <string>
#include <vector>

namespace pladeno {

// Request::Run records, or imports when `options.importFile` is set.
struct RecordCommandLine : OptionsRead {
    RecordOptions options;
};

const ProgramOptions& recordOptions();

// WxH+X+Y with positive sizes and non-negative offsets.
std::optional<CaptureArea> parseCaptureArea(const std::string& text);

// `arguments` without the program name; exactly one output folder.
RecordCommandLine readRecordCommandLine(const std::vector<std::string>& arguments);

} // namespace pladeno

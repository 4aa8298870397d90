// The RTF parser: reads the tokens, groups and destinations of an RTF document
// into an RtfDocument, keeping the character and paragraph formatting that is
// in force as it goes. Pure: no file, no QTextDocument.
#pragma once

#include "rtf/rtfdocument.h"
#include "rtf/rtfreader.h"

#include <string_view>

namespace pladeno::rtf {

// The content of the document's outermost group, within `limits`; whatever
// could be read of a broken or truncated document.
RtfDocument parseRtf(std::string_view bytes, const RtfLimits& limits);

} // namespace pladeno::rtf

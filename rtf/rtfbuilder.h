// Turns the RTF document the parser read into a QTextDocument: character and
// paragraph formats, tables with their merged and shaded cells, and pictures
// as resources of the document itself.
#pragma once

#include "rtf/rtfdocument.h"

#include <QTextDocument>

namespace pladeno::rtf {

// Fills the empty `doc` with `read`.
void buildDocument(const RtfDocument& read, QTextDocument& doc);

} // namespace pladeno::rtf

// The open folder as the editor holds it, unsaved edits included, written
// as a folder of its own: for checking it as it stands and for playing it
// without saving. What the edits leave alone (the video, pictures, files
// not edited) is linked, not copied.
#pragma once

#include "edit/demoproject.h"

#include <QString>

namespace pladeno::edit {

// Fills the empty folder `target`. Throws Error naming the file that could
// not be written. An annotation file that cannot be read is linked as it is.
void writeEditedCopy(DemoProject& project, const QString& target);

// A report's paths in `copy` shown as paths in the folder: the file name
// alone, short enough to read in a list.
std::string shortPaths(std::string text, const QString& copy);

} // namespace pladeno::edit

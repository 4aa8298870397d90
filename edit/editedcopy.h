// The open folder as the editor holds it, unsaved edits included, written
// as a folder of its own: for checking it as it stands and for playing it
// without saving. What the edits leave alone (the video, pictures, files
// not edited) is hard-linked where the file system allows it, else copied:
// never a symbolic link, which the readers refuse as leading out of the
// folder.
#pragma once

#include "edit/demoproject.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pladeno::edit {

// Fills the empty folder `target`. Throws Error naming the file that could
// not be written. An annotation file that cannot be read is linked as it is.
void writeEditedCopy(DemoProject& project, const QString& target);

// An empty folder for such a copy, removed with the object: inside the demo
// folder where it can be made there (hard links then always work), else in
// the system's temporary folder. Throws Error when neither can be made.
std::unique_ptr<QTemporaryDir> makeCopyFolder(const DemoProject& project);

// A report's paths in `copy` shown as paths in the folder: the file name
// alone, short enough to read in a list.
std::string shortPaths(std::string text, const QString& copy);

} // namespace pladeno::edit

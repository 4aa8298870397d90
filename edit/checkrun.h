// The checker run from the editor: the folder as saved, checked for the
// screen the editor shows it on, the player's pictures looked for beside
// the editor as the installed player looks for them beside itself.
#pragma once

#include "check/foldercheck.h"

#include <QSize>
#include <QString>

#include <string>

namespace pladeno::edit {

// The folder the editor runs from, with its trailing separator: where the
// player installed beside it looks for pictures first.
std::string programFolder();

// The checker's report on the demo folder's files for one screen size;
// `decode` as the checker's --decode (every frame) or --no-decode.
check::Report checkSavedFolder(const QString& folder, QSize screen, bool decode = true);

} // namespace pladeno::edit

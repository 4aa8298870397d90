// The one place the exporter reaches the shared reading of a demo folder:
// the folder check (errors the player stops on, warnings), the playthrough's
// visits (what each annotated frame shows and waits for), and where the
// player puts the video and the information window on a screen.
#pragma once

#include "check/foldercheck.h"
#include "check/output.h"
#include "demo/layout.h"
#include "demo/playthrough.h"

namespace pladeno::web {

using check::CheckOptions;
using check::checkFolder;
using check::problemLine;
using check::Report;

} // namespace pladeno::web

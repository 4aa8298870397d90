// The two jobs of pladeno-record over the X server and FFmpeg: recording the
// screen with the pointer and the keys into a demo folder (the screen grab,
// the input watch, the timeline, the frame writer and the status line run
// together), and importing a video from elsewhere as its 1.avi.
#pragma once

#include "record/recordoptions.h"

namespace pladeno {

// Records until --duration, SIGINT/SIGTERM or the stop key; the folder then
// holds a finished 1.avi, 1.dat and, with --steps, the step files. Throws
// Error for what stops it from starting or from writing.
void recordScreen(const RecordOptions& options);

// Re-encodes options.importFile into OUT/1.avi at the file's frame rate.
void importVideo(const RecordOptions& options);

} // namespace pladeno

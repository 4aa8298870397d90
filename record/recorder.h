// The two jobs of pladeno-record over the X server and FFmpeg: recording the
// screen with the pointer and the keys into a demo folder (the screen grab,
// the input watch, the timeline, the frame writer and the status line run
// together), and importing a video from elsewhere as its 1.avi.
#pragma once

#include "record/recordoptions.h"

namespace pladeno {

// Records until --duration, SIGINT, SIGTERM, SIGHUP or the stop key; the
// folder then holds a finished 1.avi, 1.dat and, with --steps, the step
// files, moved there from TakeFolder::unfinishedName once they are whole.
// When the X server goes away the recording ends the same way, then throws
// Error saying so. Throws Error for what stops it from starting or from
// writing; the take's files written until then stay where they were written.
void recordScreen(const RecordOptions& options);

// Re-encodes options.importFile into OUT/1.avi at the file's frame rate, by
// way of TakeFolder::unfinishedName as a recording goes.
void importVideo(const RecordOptions& options);

} // namespace pladeno

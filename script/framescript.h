// The frame script "1.dat": which of its lines are kept, and the per-frame
// lookups of the recorded key and pointer position. Retained line N belongs to
// video frame N.
#pragma once

#include "platform/playerstate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

// The lines of a frame script's text that contain "Mouse" or "KeyCode"
// (case-sensitive), each once, in file order. Other lines take no slot.
std::vector<std::string> retainScriptLines(std::string_view bytes);

// Reads DemoFolder + "1.dat" into the state. No such file: ScriptLoaded is
// false and ScriptLines absent. Otherwise ScriptLoaded is true and
// ScriptLines holds the retained lines; a file that exists but cannot be read
// throws IoError (ScriptLoaded stays true, the list empty).
void LoadFrameScript(PlayerState& state);

// The retained line of a frame, or null when no script is loaded or the frame
// lies outside the retained lines.
const std::string* FrameLine(const PlayerState& state, std::int32_t frame);

// Sets ExpectedKey from the frame's "KeyCode=" field (three characters,
// blanks 0..32 trimmed); a frame without a line or without "KeyCode=" gets
// ExpectedKey 0 and WaitingForKey false. Throws Error
// "'<text>' is not a valid integer value" when the field does not convert.
void LookupKey(PlayerState& state, std::int32_t frame);

// When the frame's line contains "Mouse", sets RecordedX and RecordedY from
// the four characters after "X=" and "Y=" (from the line's second character
// when the keyword is missing) and returns true; otherwise changes nothing and
// returns false. Throws like LookupKey; RecordedX is already set when only
// the Y field fails.
bool LookupPosition(PlayerState& state, std::int32_t frame);

// Makes the demo folder the process's current directory, exactly as given
// (it is a prefix of the demo file names, normally ending with a separator).
// Throws IoError when that fails.
void ChangeToDemoFolder(const std::string& demoFolder);

} // namespace pladeno

// Keys a browser keeps for itself: a page never sees them, so a key step
// that waits for one cannot be answered in the web player. In the player's
// key codes only Ctrl+letter (1..26) can be such a key: F11, Alt+F4 and the
// other function and window keys give no key code at all (the checker warns
// about those), and Ctrl+Tab gives Tab (9), which the viewer can press alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pladeno::check {

// What browsers do with the key of `code` (its low 8 bits, as the player
// compares them) instead of handing it to the page: "Chromium and Firefox
// close the tab". None for a key the page receives. Ctrl+N (14), Ctrl+T (20) and
// Ctrl+W (23) in Chromium and Firefox; Ctrl+Q (17) in Firefox on Linux.
std::optional<std::string> browserKeptKey(std::int32_t code);

} // namespace pladeno::check

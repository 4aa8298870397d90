/*
 * Looks up the control character in the low byte of a code: Ctrl+N is 78 - 64 = 14, and codes not
 * listed give nullopt.
 */
#include "check/browserkeys.h"

namespace pladeno::check {

std::optional<std::string> browserKeptKey(std::int32_t code)
{
    switch (static_cast<std::uint32_t>(code) & 0xFFu) {
    case 'N' - 64: return "Chromium and Firefox open a new window";
    case 'Q' - 64: return "Firefox on Linux quits";
    case 'T' - 64: return "Chromium and Firefox open a new tab";
    case 'W' - 64: return "Chromium and Firefox close the tab";
    default: return std::nullopt;
    }
}

} // namespace pladeno::check

// The hit box of a click step: the points around a recorded spot that count
// as a click on it. The player judges clicks by it, the checker counts what
// covers it and the editor draws it.
#pragma once

#include <cstdint>

namespace pladeno {

// Points strictly within these distances of the spot count.
inline constexpr std::int32_t kHitBoxHalfWidth = 25;
inline constexpr std::int32_t kHitBoxHalfHeight = 15;

} // namespace pladeno

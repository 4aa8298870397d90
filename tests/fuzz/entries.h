// Fuzz entry points for the readers of outside input, one per line of
// targets.def. Each takes any bytes and returns 0; a fault shows as a crash, a
// sanitizer report or a failed FUZZ_CHECK. The libFuzzer targets call them,
// and so does the replay test, which runs the kept inputs in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pladeno::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

#define PLADENO_FUZZ_TARGET(name, entry) int entry(const std::uint8_t* data, std::size_t size);
#include "tests/fuzz/targets.def"
#undef PLADENO_FUZZ_TARGET

struct Target {
    std::string_view name;  // the corpus folder and the binary's name after fuzz_
    Entry entry;
};

// Every target, in the order of targets.def.
inline constexpr Target kTargets[] = {
#define PLADENO_FUZZ_TARGET(name, entry) {#name, entry},
#include "tests/fuzz/targets.def"
#undef PLADENO_FUZZ_TARGET
};

// Aborts with the failed condition: an input broke a promise of the code.
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);

} // namespace pladeno::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : ::pladeno::fuzz::checkFailed(#condition, __FILE__, __LINE__))

// Fuzz entry points for the readers of outside input. Each takes any bytes and
// returns normally; a fault shows as a crash, a sanitizer report or a failed
// FUZZ_CHECK. The libFuzzer targets call them, and so does the replay test,
// which runs the kept regression inputs in the ordinary build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pladeno::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

int TextLines(const std::uint8_t* data, std::size_t size);
int FrameScript(const std::uint8_t* data, std::size_t size);
int ColorText(const std::uint8_t* data, std::size_t size);
int Picture(const std::uint8_t* data, std::size_t size);
int Regions(const std::uint8_t* data, std::size_t size);
int Video(const std::uint8_t* data, std::size_t size);
int Msvideo1(const std::uint8_t* data, std::size_t size);
int Zmbv(const std::uint8_t* data, std::size_t size);

// Aborts with the failed condition: an input broke a promise of the code.
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);

} // namespace pladeno::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : ::pladeno::fuzz::checkFailed(#condition, __FILE__, __LINE__))

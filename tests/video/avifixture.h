// Small AVI files made with FFmpeg's encoders for the video tests and the
// benchmark: every frame shows its own number as a row of blocks, so a test
// can tell from the picture which frame it got.
#pragma once

#include <QImage>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace pladeno::testing {

struct AviRecipe {
    std::string codec = "msvideo1"; // an FFmpeg encoder name
    std::string pixelFormat;        // empty: the encoder's first
    int width = 128;
    int height = 48;
    int frames = 30;
    int keyInterval = 10;
    bool bFrames = false;
    // Frames written as zero-length chunks: they show the previous picture.
    std::set<int> drops;
    int rate = 15;
    int scale = 1;
};

// The colour around the numbered band: red, green and blue all differ, so a
// conversion that swaps channels shows.
constexpr QRgb kBackground = 0xFF281E14u;

// Writes the AVI; throws std::runtime_error on an FFmpeg failure.
void writeTestAvi(const std::string& path, const AviRecipe& recipe);
// An AVI with one PCM audio stream and no video.
void writeAudioOnlyAvi(const std::string& path);
// Renames `idx1` and clears the main header's has-index flag, as a capture
// tool that never finished its file leaves it; throws std::runtime_error when
// the file has no index.
void stripIndex(const std::string& path);

// The number a frame of writeTestAvi shows, or -1 when the picture is not
// one of them (black, garbled, wrong palette).
int frameNumberShown(const QImage& image);

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Offset of the first occurrence of a four-character code, or npos.
std::size_t findFourCC(const std::vector<std::uint8_t>& bytes, const char (&code)[5], std::size_t from = 0);
void putLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t readLe32(const std::vector<std::uint8_t>& bytes, std::size_t offset);

} // namespace pladeno::testing

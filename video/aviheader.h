// The raw headers of an AVI file, read from its RIFF chunks: the stream header
// (`strh`) and picture format (`strf`) of the first video stream exactly as
// written, plus what the file says about its index and its completeness.
// libavformat reduces or replaces some of these values, so the player reads
// them here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pladeno {

// The largest picture side: no screen shows more, and a bogus header must not
// make the reader allocate gigabytes.
inline constexpr int kMaxVideoSide = 16384;
// The most pixels a video's picture may have.
inline constexpr std::int64_t kMaxVideoPixels = std::int64_t(kMaxVideoSide) * kMaxVideoSide;


// The `strh` chunk: AVISTREAMHEADER, 56 bytes; rcFrame is four int16.
struct AviStreamHeader {
    std::uint32_t fccType = 0;
    std::uint32_t fccHandler = 0;
    std::uint32_t dwFlags = 0;
    std::uint16_t wPriority = 0;
    std::uint16_t wLanguage = 0;
    std::uint32_t dwInitialFrames = 0;
    std::uint32_t dwScale = 0;
    std::uint32_t dwRate = 0;
    std::uint32_t dwStart = 0;
    std::uint32_t dwLength = 0;
    std::uint32_t dwSuggestedBufferSize = 0;
    std::uint32_t dwQuality = 0;
    std::uint32_t dwSampleSize = 0;
    std::int16_t rcLeft = 0;
    std::int16_t rcTop = 0;
    std::int16_t rcRight = 0;
    std::int16_t rcBottom = 0;
};

struct AviVideoHeader {
    AviStreamHeader strh;
    // Position of its `strl` among all the file's streams.
    int streamNumber = 0;
    // BITMAPINFOHEADER biWidth and |biHeight|, when `strf` holds them.
    bool hasFormat = false;
    std::int32_t formatWidth = 0;
    std::int32_t formatHeight = 0;
};

struct AviFileHeader {
    // "RIFF" .... "AVI " at the start.
    bool isAvi = false;
    // The first stream of type "vids" with a complete `strh`.
    std::optional<AviVideoHeader> video;
    // An `idx1` chunk with entries, or an OpenDML `indx` for the video stream.
    bool hasIndex = false;
    // A chunk (or the RIFF itself) claims more bytes than the file holds.
    bool truncated = false;
};

// Parses a whole AVI file held in memory. Never reads outside `bytes`.
AviFileHeader parseAviHeader(std::span<const std::uint8_t> bytes);

// The same over a file on disk, reading only chunk headers and the header
// list. Nullopt when the file cannot be opened or read.
std::optional<AviFileHeader> readAviHeader(const std::string& path);

// Four-character code as the little-endian number stored in the file.
constexpr std::uint32_t fourCC(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8
        | std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

} // namespace pladeno

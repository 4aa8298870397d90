// Checking the codecs decoded here against FFmpeg's decoders of them.
#pragma once

#include "video/blockpicture.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pladeno::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b);

QImage converted(const BlockPicture& picture);

// FFmpeg's pictures for the packets, converted whole; nothing for a packet
// it refused.
std::vector<std::optional<QImage>> decodedByFfmpeg(AVCodecID id, int bitsPerCodedSample,
                                                   const std::vector<Bytes>& packets, int width, int height);

// The video packets of an AVI file.
std::vector<Bytes> packetsOf(const std::string& path);

} // namespace pladeno::testing

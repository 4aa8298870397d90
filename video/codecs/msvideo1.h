// 16-bit MS Video 1 packets written straight into the converted picture. The
// codec keeps one picture and each packet rewrites only the 4x4 blocks it
// codes, with their colours in the packet itself: applying a packet to the
// picture of the frame before gives the next picture at the cost of the
// blocks written. FFmpeg's decoder does the same into a picture of its own,
// which it copies whole for every frame handed out while the one before is
// held; the reader does not run it (picturekinds.h).
#pragma once

#include "video/frameconvert.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace pladeno {

// Whether FFmpeg's decoder takes a packet of `size` bytes for pictures of
// this size (at least 4 x 4, the least it opens): not an empty one, nor one
// too small for the picture.
bool msvideo1TakesPacket(std::size_t size, int width, int height);

// Writes the blocks that a packet codes into `picture` (QImage::Format_RGB32,
// the size of the video), which shows the frame before, as FFmpeg's decoder
// writes its own picture, converted as FrameConverter converts RGB555: where
// the data ends early, writing stops. Before the first packet the picture is
// black, as FFmpeg's starts cleared. The runs of blocks that came out
// different go into `changed`, top to bottom.
void applyMsvideo1Packet(const std::uint8_t* data, std::size_t size, QImage& picture, RowSpans& changed);

} // namespace pladeno

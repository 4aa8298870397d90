// MS Video 1 packets written straight into a converted picture. The codec
// keeps one picture and each packet rewrites only the 4x4 blocks it codes,
// with their colours in the packet itself: applying a packet to the picture of
// the frame before gives the next picture at the cost of the blocks written,
// without the decoder's frame (which it would have to copy whole while we
// held it) and without comparing pictures.
#pragma once

#include "platform/frame_convert.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace pladeno {

// Writes the blocks that a 16-bit MS Video 1 packet codes into `picture`
// (QImage::Format_RGB32, the size of the video), which shows the frame before,
// as FFmpeg's decoder writes its own picture, converted as FrameConverter
// converts RGB555. Where the data ends early, writing stops, as the decoder's
// does. Each band of blocks changes from its first written pixel to its last
// written pixel; those spans go into `changed`, top to bottom.
void applyMsvideo1Packet(const std::uint8_t* data, std::size_t size, QImage& picture, RowSpans& changed);

} // namespace pladeno

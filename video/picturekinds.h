// The kinds of picture source a demonstration video can have, one chosen for
// a file when it is opened from its codec parameters, never asked again: each
// kind is a FrameDecoder whose frames carry its own picture and whose
// PictureShower (pictureshower.h) shows and prepares them.
#pragma once

#include "video/blockpicture.h"
#include "video/videodecoder.h"

#include <memory>

namespace pladeno {

// The kind for the stream: ZMBV (of a known size) as block pictures, 16-bit
// MS Video 1 (at least 4 x 4, the least FFmpeg's decoder opens) as packets
// applied to the picture, everything else through FFmpeg's decoders.
std::unique_ptr<FrameDecoder> makeFrameDecoder(FormatPtr format, int streamIndex);

// Frames decoded by FFmpeg's decoder of the codec, converted into the picture
// by FrameConverter (by hand or through swscale): only where they differ from
// the frame shown before, and for the frame decoded ahead prepared as a list
// of changes on the prefetch thread (convertedframes.cpp).
std::unique_ptr<FrameDecoder> makeConvertedFrames(FormatPtr format, int streamIndex);

// 16-bit MS Video 1, not decoded by FFmpeg: each frame carries its packet,
// after those of frames passed over since a frame was last shown, and showing
// it writes them into the picture itself (msvideo1.h, msvideo1frames.cpp).
std::unique_ptr<FrameDecoder> makeMsvideo1Frames(FormatPtr format, int streamIndex);

// A codec decoded here into block pictures (blockpicture.h) by the decoders
// that `makeDecoder` makes for the stream's size, one for each open(): each
// frame carries its picture, and showing it converts only the blocks it
// changed when the picture shows the one before (blockframes.cpp).
using BlockDecoderMaker = std::unique_ptr<BlockDecoder> (*)(int width, int height);
std::unique_ptr<FrameDecoder> makeBlockFrames(FormatPtr format, int streamIndex, BlockDecoderMaker makeDecoder);

} // namespace pladeno

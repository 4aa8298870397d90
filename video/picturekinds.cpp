// Choosing a file's kind of picture source.
#include "video/picturekinds.h"

#include "video/codecs/zmbv.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <utility>

namespace pladeno {

std::unique_ptr<FrameDecoder> makeFrameDecoder(FormatPtr format, int streamIndex)
{
    const AVCodecParameters& par = *format->streams[streamIndex]->codecpar;
    // The size is the container's: these codecs do not change it.
    if (par.codec_id == AV_CODEC_ID_ZMBV && par.width > 0 && par.height > 0)
        return makeBlockFrames(std::move(format), streamIndex, [](int width, int height) -> std::unique_ptr<BlockDecoder> {
            return std::make_unique<ZmbvDecoder>(width, height);
        });
    // 8-bit MS Video 1 (a palette) stays with FFmpeg.
    if (par.codec_id == AV_CODEC_ID_MSVIDEO1 && par.bits_per_coded_sample != 8 && par.width >= 4 && par.height >= 4)
        return makeMsvideo1Frames(std::move(format), streamIndex);
    return makeConvertedFrames(std::move(format), streamIndex);
}

} // namespace pladeno

/*
 * Encodes one run of frames into several MP4 files at once. encodeVideo opens an Encoder per
 * target, fetches each picture once, pads it where a side was raised, converts it to YUV and hands
 * the same AVFrame to each encoder in turn. An Encoder joins an FFmpeg codec to an MP4 muxer:
 * packets are drained from one to the other after each frame, and finish() flushes both and closes
 * the file. Frame numbers serve as timestamps, and the packet count is compared with the frame
 * count at the end. Failed FFmpeg calls become exceptions through check, and the deleters then
 * release what was opened.
 */
#include "export/videoencoder.h"

#include "base/errors.h"
#include "video/ffmpegerror.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

namespace pladeno::web {

namespace {

void check(int code, const std::string& what)
{
    if (code < 0)
        throw Error(what + ": " + ffmpegError(code));
}

// The output file is closed before the context that holds its handle goes. This matters when an
// exception cuts the encoding short; after finish() pb is already null.
struct FormatDeleter {
    void operator()(AVFormatContext* f) const
    {
        if (f && f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Threads for each encoder: the machine's cores shared by the renditions,
// a few each, so that an export leaves room for other work.
int encoderThreads(std::size_t renditions)
{
    // hardware_concurrency returns 0 when the number of cores is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Eight cores and two renditions give 4 threads each; two cores and three renditions give 0,
    // raised to 1; 32 cores and one rendition are held to 8.
    return static_cast<int>(std::clamp<unsigned>(cores / static_cast<unsigned>(std::max<std::size_t>(1, renditions)), 1u, 8u));
}

// The codecs parameter of a MIME type, from the stream's global header.
std::string av1CodecsParameter(const AVCodecContext& c)
{
    // av1C: marker/version, then seq_profile (3 bits) and seq_level_idx_0
    // (5), then seq_tier_0 and high_bitdepth in the top bits.
    int profile = 0;
    int level = 8; // 4.0, where no header says otherwise
    char tier = 'M';
    if (c.extradata && c.extradata_size >= 4 && (c.extradata[0] & 0x80)) {
        profile = c.extradata[1] >> 5;
        level = c.extradata[1] & 0x1F;
        tier = (c.extradata[2] & 0x80) ? 'H' : 'M';
    }
    char text[32];
    // The final 08 is the bit depth, fixed because the encoder is given 8-bit YUV420P. A second
    // header byte of 0x08 gives profile 0 and level 8: av01.0.08M.08.
    std::snprintf(text, sizeof text, "av01.%d.%02d%c.08", profile, level, tier);
    return text;
}

std::string h264CodecsParameter(const AVCodecContext& c)
{
    // Without a readable header the answer is High profile, level 3.1: avc1.64001F.
    int profile = 0x64;
    int constraints = 0;
    int level = 0x1F;
    const std::uint8_t* data = c.extradata;
    const int size = c.extradata_size;
    if (data && size >= 4 && data[0] == 1) {
        // avcC
        profile = data[1];
        constraints = data[2];
        level = data[3];
    } else if (data) {
        // Annex B: the SPS after the first start code.
        for (int i = 0; i + 4 < size; ++i) {
            // The low five bits of the byte after the start code are the NAL unit type, 7 for an
            // SPS. A four-byte start code is found too, by its last three bytes. i + 6 is checked
            // before the three bytes below are read.
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 7 && i + 6 < size) {
                profile = data[i + 4];
                constraints = data[i + 5];
                level = data[i + 6];
                break;
            }
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "avc1.%02X%02X%02X", profile, constraints, level);
    return text;
}

// One rendition in the making. Call encode() for each frame in order, then finish() once; after
// that format_ is gone and the object can take no more frames.
class Encoder {
public:
    Encoder(const RenditionTarget& target, const VideoTiming& timing, Size size, int threads) : target_(target)
    {
        const char* name = target.codec == VideoCodec::Av1 ? "libaom-av1" : "libx264";
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec)
            throw Error(std::string("FFmpeg has no ") + name + " encoder");
        AVFormatContext* format = nullptr;
        check(avformat_alloc_output_context2(&format, nullptr, "mp4", target.path.c_str()), target.path);
        format_.reset(format);
        context_.reset(avcodec_alloc_context3(codec));
        if (!context_)
            throw Error("out of memory");
        AVCodecContext& c = *context_;
        // One tick is one frame: a scale of 100 and a rate of 1000 reduce to 1/10, which gives 10
        // frames a second and a key frame every 100 frames.
        AVRational base{static_cast<int>(timing.scale), static_cast<int>(timing.rate)};
        av_reduce(&base.num, &base.den, base.num, base.den, INT32_MAX);
        c.width = size.width;
        c.height = size.height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.time_base = base;
        c.framerate = AVRational{base.den, base.num};
        c.sample_aspect_ratio = AVRational{1, 1};
        // A key frame every ten seconds keeps any seek quick without
        // costing much on a still screen.
        c.gop_size = std::max(1, static_cast<int>(10.0 * base.den / base.num));
        c.color_range = AVCOL_RANGE_MPEG;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        c.thread_count = threads;
        // Has to be set before the codec is opened. MP4 keeps the parameter sets in its header,
        // and the codecs parameter is read from the same extradata.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (target.codec == VideoCodec::Av1) {
            // With no bit rate set, libaom takes crf as constant quality rather than as a limit on
            // a target rate.
            c.bit_rate = 0;
            av_dict_set(&options, "crf", "32", 0);
            av_dict_set(&options, "cpu-used", "6", 0);
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "aom-params", "tune-content=screen", 0);
        } else {
            av_dict_set(&options, "preset", "medium", 0);
            av_dict_set(&options, "crf", "20", 0);
            av_dict_set(&options, "profile", "high", 0);
        }
        const int opened = avcodec_open2(&c, codec, &options);
        // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed before
        // check can throw.
        av_dict_free(&options);
        check(opened, std::string("cannot start the ") + name + " encoder");

        stream_ = avformat_new_stream(format_.get(), nullptr);
        if (!stream_)
            throw Error("out of memory");
        // Copied after opening, since the codec fills in its extradata there.
        check(avcodec_parameters_from_context(stream_->codecpar, &c), target.path);
        stream_->time_base = c.time_base;
        stream_->avg_frame_rate = c.framerate;
        check(avio_open(&format_->pb, target.path.c_str(), AVIO_FLAG_WRITE), target.path);
        AVDictionary* muxing = nullptr;
        // Moves the index in front of the media data when the trailer is written, so that a
        // browser can start before the whole file has arrived.
        av_dict_set(&muxing, "movflags", "+faststart", 0);
        const int written = avformat_write_header(format_.get(), &muxing);
        av_dict_free(&muxing);
        check(written, target.path);
        packet_.reset(av_packet_alloc());
        if (!packet_)
            throw Error("out of memory");
    }

    // The codec may hold frames back, so one frame can yield no packet or several; taking them all
    // leaves room for the next frame.
    void encode(const AVFrame* frame)
    {
        check(avcodec_send_frame(context_.get(), frame), target_.path);
        drain();
    }

    EncodedRendition finish()
    {
        // A null frame tells the codec that no more will come. The packets it held back come out
        // in the drain and have to be written before the trailer.
        check(avcodec_send_frame(context_.get(), nullptr), target_.path);
        drain();
        check(av_write_trailer(format_.get()), target_.path);
        EncodedRendition result;
        result.path = target_.path;
        result.frames = packets_;
        result.mimeType = std::string("video/mp4; codecs=\"")
            + (target_.codec == VideoCodec::Av1 ? av1CodecsParameter(*context_) : h264CodecsParameter(*context_))
            + "\"";
        // Closed here rather than by the deleter so that a failed last write is reported.
        check(avio_closep(&format_->pb), target_.path);
        format_.reset();
        // The size is read once the file is closed and its buffers are written out; it stays 0 if
        // the file cannot be opened.
        if (FILE* f = std::fopen(target_.path.c_str(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            result.bytes = std::ftell(f);
            std::fclose(f);
        }
        return result;
    }

private:
    void drain()
    {
        for (;;) {
            const int got = avcodec_receive_packet(context_.get(), packet_.get());
            // EAGAIN means that the codec wants another frame first, EOF that the flush is
            // complete.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            check(got, target_.path);
            // A packet without a duration gets one tick, which is one frame here, before the ticks
            // are rescaled.
            if (packet_->duration == 0)
                packet_->duration = 1;
            // Writing the header may have changed the stream's time base: from 1/10 to 1/10240,
            // timestamp 3 becomes 3072.
            av_packet_rescale_ts(packet_.get(), context_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            ++packets_;
            // Takes over the packet's data and leaves it blank, so packet_ serves again in the
            // next round.
            check(av_interleaved_write_frame(format_.get(), packet_.get()), target_.path);
        }
    }

    RenditionTarget target_;
    std::unique_ptr<AVFormatContext, FormatDeleter> format_;
    std::unique_ptr<AVCodecContext, CodecDeleter> context_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    // Owned by format_, so not to be used once format_ is reset.
    AVStream* stream_ = nullptr;
    std::int32_t packets_ = 0;
};

} // namespace

Size encodedSize(Size picture)
{
    // The lowest bit is 1 for an odd side: 641 x 480 becomes 642 x 480.
    return Size{picture.width + (picture.width & 1), picture.height + (picture.height & 1)};
}

std::vector<EncodedRendition> encodeVideo(const FrameFetch& fetch, const VideoTiming& timing, Size picture,
                                          const std::vector<RenditionTarget>& targets, const FrameProgress& progress)
{
    // The key frame interval divides by the scale, and a rate of zero gives no valid time base.
    if (timing.frames <= 0 || timing.scale == 0 || timing.rate == 0 || picture.width <= 0 || picture.height <= 0)
        throw Error("the video has no frames to encode");
    // The encoders' notices are FFmpeg's business; failures come back as
    // return codes and are reported from there.
    av_log_set_level(AV_LOG_ERROR);
    const Size size = encodedSize(picture);
    std::vector<std::unique_ptr<Encoder>> encoders;
    const int threads = encoderThreads(targets.size());
    for (const RenditionTarget& target : targets)
        encoders.push_back(std::make_unique<Encoder>(target, timing, size, threads));

    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!frame)
        throw Error("out of memory");
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size.width;
    frame->height = size.height;
    frame->color_range = AVCOL_RANGE_MPEG;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    check(av_frame_get_buffer(frame.get(), 0), "out of memory");

    // Both sides have the same size, so only the pixel format and colours change. BGRA is the byte
    // order of Qt's 32-bit RGB formats on little-endian machines.
    std::unique_ptr<SwsContext, ScaleDeleter> scale(
        sws_getContext(size.width, size.height, AV_PIX_FMT_BGRA, size.width, size.height, AV_PIX_FMT_YUV420P,
                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
    if (!scale)
        throw Error("cannot convert the frames to YUV");
    // Full-range RGB to limited-range BT.709, as the streams say.
    check(sws_setColorspaceDetails(scale.get(), sws_getCoefficients(SWS_CS_ITU709), 1,
                                   sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16),
          "cannot convert the frames to YUV");

    // Made at the first picture that needs padding and used again for later ones.
    QImage padded;
    for (std::int32_t index = 0; index < timing.frames; ++index) {
        const QImage* image = fetch(index);
        if (!image || image->isNull())
            throw Error("Failed to decompress AVI frame (frame " + std::to_string(index) + ")");
        const QImage* source = image;
        QImage converted;
        if (image->size() != QSize(size.width, size.height)) {
            if (padded.isNull()) {
                padded = QImage(size.width, size.height, QImage::Format_RGB32);
                padded.fill(Qt::black);
            }
            QPainter painter(&padded);
            // Copies the pixels as they are instead of blending them with what the previous frame
            // left.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, *image);
            source = &padded;
        }
        if (source->format() != QImage::Format_RGB32 && source->format() != QImage::Format_ARGB32) {
            converted = source->convertToFormat(QImage::Format_RGB32);
            source = &converted;
        }
        // An encoder may still hold a reference to the last frame's buffer; the frame then gets a
        // new one, so that waiting pictures are not overwritten.
        check(av_frame_make_writable(frame.get()), "out of memory");
        const std::uint8_t* planes[1] = {source->constBits()};
        const int strides[1] = {static_cast<int>(source->bytesPerLine())};
        sws_scale(scale.get(), planes, strides, 0, size.height, frame->data, frame->linesize);
        // At a time base of 1/10, frame 25 is shown at 2.5 seconds.
        frame->pts = index;
        for (auto& encoder : encoders)
            encoder->encode(frame.get());
        // Stopping here leaves the files without a trailer; the deleters close them.
        if (progress && !progress(index + 1))
            throw Error("interrupted");
    }
    std::vector<EncodedRendition> results;
    for (auto& encoder : encoders) {
        results.push_back(encoder->finish());
        // A dropped or doubled frame would put later frame numbers out of step with the player.
        if (results.back().frames != timing.frames)
            throw Error(results.back().path + ": the encoder wrote " + std::to_string(results.back().frames)
                        + " frames for " + std::to_string(timing.frames));
    }
    return results;
}

} // namespace pladeno::web

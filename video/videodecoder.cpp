// Single-threaded video decoding: packets to frames in file order, and frame
// numbers to the decoded frames they show.
#include "video/videodecoder.h"

#include "video/codecs/msvideo1.h"
#include "video/video.h"
#include "video/codecs/zmbv.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace pladeno {
namespace {

// The decoder of the codecs decoded here (blockpicture.h), or nothing. The
// size is the container's: these codecs do not change it.
std::unique_ptr<BlockDecoder> blockDecoderFor(const AVCodecParameters& par)
{
    if (par.codec_id == AV_CODEC_ID_ZMBV && par.width > 0 && par.height > 0)
        return std::make_unique<ZmbvDecoder>(par.width, par.height);
    return nullptr;
}

// 16-bit MS Video 1, in sizes FFmpeg's decoder opens: 8-bit (a palette)
// stays with FFmpeg.
bool packetsApplyFor(const AVCodecParameters& par)
{
    return par.codec_id == AV_CODEC_ID_MSVIDEO1 && par.bits_per_coded_sample != 8 && par.width >= 4 && par.height >= 4;
}

// The least that in-stream size changes may reach, whatever the file declares.
constexpr std::int64_t kLeastPixelCap = 1920 * 1080;

// Timestamps of AVI video count frames, drop frames included.
std::int64_t timestampOf(const AVFrame* f)
{
    return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

std::int64_t timestampOf(const AVPacket* p)
{
    return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
}

// After a seek the decoder has lost the palette that came with the first
// packet; the AVI's picture format holds it at the end of its extradata.
std::vector<std::uint8_t> paletteOf(const AVCodecParameters* par)
{
    const int bits = par->bits_per_coded_sample;
    if (bits <= 0 || bits > 8 || !par->extradata || par->extradata_size < 4)
        return {};
    const int size = std::min(4 << bits, par->extradata_size) & ~3;
    const std::uint8_t* src = par->extradata + par->extradata_size - size;
    std::vector<std::uint8_t> palette(AVPALETTE_SIZE, 0);
    for (int i = 0; i < size / 4; ++i) {
        const std::uint32_t bgr = std::uint32_t(src[4 * i]) | std::uint32_t(src[4 * i + 1]) << 8
            | std::uint32_t(src[4 * i + 2]) << 16 | 0xFF000000u;
        std::memcpy(palette.data() + 4 * i, &bgr, 4);
    }
    return palette;
}

} // namespace

FrameDecoder::FrameDecoder(FormatPtr format, int streamIndex)
    : format_(std::move(format)), streamIndex_(streamIndex), stream_(format_->streams[streamIndex])
{
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != streamIndex_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    palette_ = paletteOf(stream_->codecpar);
}

FrameDecoder::~FrameDecoder()
{
    close();
}

bool FrameDecoder::open(std::int64_t maxPixels)
{
    close();
    const AVCodecParameters* par = stream_->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return false;
    const std::int64_t declared = std::int64_t(par->width) * par->height;
    if (par->width > kMaxVideoSide || par->height > kMaxVideoSide || declared > maxPixels)
        return false;
    std::unique_ptr<BlockDecoder> here = blockDecoderFor(*par);
    if (here || packetsApplyFor(*par)) {
        // Frames come out in packet order, at the packets' timestamps.
        packet_ = av_packet_alloc();
        if ((here && !here->ready()) || !packet_) {
            av_packet_free(&packet_);
            return false;
        }
        blockDecoder_ = std::move(here);
        packetsApply_ = !blockDecoder_;
        timing_ = {};
        positioned_ = seek(kNoTimestamp).has_value();
        if (positioned_)
            first_ = next();
        return true;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    if (!context || !packet || avcodec_parameters_to_context(context, par) < 0) {
        avcodec_free_context(&context);
        av_packet_free(&packet);
        return false;
    }
    context->pkt_timebase = stream_->time_base;
    // A stream may change its picture size in its own headers. Far beyond
    // the size the file declares, that is damage, not a recording: it must
    // not make the decoder allocate hundreds of megabytes a frame. Decoders
    // check their padded buffers against the limit too (a small picture's
    // padding can be many times the picture), hence the floor.
    const std::int64_t most = std::max(maxPixels, kLeastPixelCap);
    const std::int64_t limit = declared > 0 ? std::clamp(4 * declared, kLeastPixelCap, most) : most;
    context->max_pixels = limit + limit / 16;
    // Slices only: frame threading keeps a decoder context and frames in
    // flight for every core and one more (about 30 MB more at 2560x1440 on two
    // cores, growing with the cores), while the prefetch thread already
    // decodes the next frame beside the conversion, and one core decodes a
    // full-motion 1080p frame in a fraction of a 60 fps period.
    context->thread_count = 0;
    context->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        av_packet_free(&packet);
        return false;
    }
    codec_ = context;
    packet_ = packet;
    timing_ = {};
    positioned_ = seek(kNoTimestamp).has_value();
    if (!positioned_)
        return true; // the fetches report the failure
    // The first frame tells whether the decoder shifts timestamps.
    first_ = next();
    timing_.reorders = codec_->has_b_frames > 0;
    if (!first_->atEnd() && firstPts_ != kNoTimestamp && first_->pts > firstPts_ && timing_.reorders)
        timing_.shift = first_->pts - firstPts_;
    return true;
}

void FrameDecoder::close()
{
    first_.reset();
    avcodec_free_context(&codec_);
    blockDecoder_.reset();
    packetsApply_ = false;
    av_packet_free(&packet_);
}

std::int64_t FrameDecoder::startOf(std::int64_t key) const
{
    return (key == kNoTimestamp ? (firstPts_ != kNoTimestamp ? firstPts_ : 0) : key) + timing_.shift;
}

std::optional<std::int64_t> FrameDecoder::seek(std::int64_t key)
{
    const std::int64_t ts = key == kNoTimestamp ? (firstPts_ != kNoTimestamp ? firstPts_ : 0) : key;
    if (everRead_ && av_seek_frame(format_.get(), streamIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return std::nullopt;
    // The codecs decoded here keep their picture over a seek, as FFmpeg's
    // decoders of them do: seeks land on keyframes.
    if (codec_)
        avcodec_flush_buffers(codec_);
    first_.reset();
    failedSince_ = lastSentPts_ = kNoTimestamp;
    lastPts_ = startOf(key) - 1;
    drained_ = sentFlush_ = false;
    attachPalette_ = everRead_;
    return startOf(key);
}

std::int64_t FrameDecoder::keyframeAtOrBefore(std::int64_t ts)
{
    const AVIndexEntry* e = avformat_index_get_entry_from_timestamp(stream_, ts, AVSEEK_FLAG_BACKWARD);
    return e ? e->timestamp : kNoTimestamp;
}

bool FrameDecoder::hasIndexEntries() const
{
    return avformat_index_get_entries_count(stream_) > 0;
}

DecodedFrame FrameDecoder::next()
{
    if (first_) {
        DecodedFrame first = std::move(*first_);
        first_.reset();
        return first;
    }
    DecodedFrame out;
    out.picture.reset(av_frame_alloc());
    if (out.picture) {
        if (blockDecoder_ || packetsApply_)
            decodeHereInto(out);
        else
            decodeInto(out);
    }
    return out;
}

// The next packet that decodes, its picture shown in place by out.picture,
// or, for packets that apply to the converted picture, the next one taken.
void FrameDecoder::decodeHereInto(DecodedFrame& out)
{
    while (!drained_) {
        if (av_read_frame(format_.get(), packet_) < 0) {
            drained_ = true;
            break;
        }
        everRead_ = true;
        if (packet_->stream_index != streamIndex_ || packet_->size <= 0) {
            av_packet_unref(packet_); // an empty packet repeats the picture, as a drop frame does
            continue;
        }
        std::int64_t ts = timestampOf(packet_);
        if (firstPts_ == kNoTimestamp)
            firstPts_ = ts;
        if (ts == AV_NOPTS_VALUE)
            ts = lastPts_ + 1;
        if (packetsApply_) {
            const AVCodecParameters* par = stream_->codecpar;
            if (!msvideo1TakesPacket(std::size_t(packet_->size), par->width, par->height)) {
                av_packet_unref(packet_);
                noteFailure(ts);
                continue;
            }
            PacketPtr taken(av_packet_alloc());
            if (!taken) {
                av_packet_unref(packet_);
                noteFailure(ts);
                continue;
            }
            av_packet_move_ref(taken.get(), packet_);
            out.packets.push_back(std::move(taken));
            out.picture->format = AV_PIX_FMT_RGB555LE;
            out.picture->width = par->width;
            out.picture->height = par->height;
        } else {
            std::shared_ptr<const BlockPicture> picture =
                blockDecoder_->decode(packet_->data, std::size_t(packet_->size));
            av_packet_unref(packet_);
            if (!picture) {
                noteFailure(ts);
                continue;
            }
            viewAsFrame(*picture, *out.picture);
            out.blocks = std::move(picture);
        }
        out.pts = lastPts_ = ts;
        out.failedBefore = failedSince_;
        failedSince_ = kNoTimestamp;
        return;
    }
    out.failedBefore = failedSince_;
}

void FrameDecoder::decodeInto(DecodedFrame& out)
{
    while (!drained_) {
        const int got = avcodec_receive_frame(codec_, out.picture.get());
        if (got == 0) {
            std::int64_t ts = timestampOf(out.picture.get());
            if (ts == AV_NOPTS_VALUE)
                ts = lastPts_ + 1;
            out.pts = lastPts_ = ts;
            out.failedBefore = failedSince_;
            failedSince_ = kNoTimestamp;
            return;
        }
        if (got == AVERROR_EOF || sentFlush_) {
            drained_ = true;
        } else {
            if (got != AVERROR(EAGAIN))
                noteFailure(lastSentPts_ != kNoTimestamp ? lastSentPts_ : lastPts_ + 1);
            sendNextPacket();
        }
    }
    out.failedBefore = failedSince_;
}

void FrameDecoder::noteFailure(std::int64_t pts)
{
    failedSince_ = failedSince_ == kNoTimestamp ? pts : std::min(failedSince_, pts);
}

// Reads the stream's next packet into the codec; at the end of the file (or
// where it stops making sense), tells the codec to give out what it holds.
void FrameDecoder::sendNextPacket()
{
    for (;;) {
        if (av_read_frame(format_.get(), packet_) < 0) {
            sentFlush_ = true;
            avcodec_send_packet(codec_, nullptr);
            return;
        }
        everRead_ = true;
        if (packet_->stream_index != streamIndex_) {
            av_packet_unref(packet_);
            continue;
        }
        const std::int64_t ts = timestampOf(packet_);
        if (firstPts_ == kNoTimestamp)
            firstPts_ = ts;
        if (attachPalette_ && !palette_.empty()) {
            attachPalette_ = false;
            if (!av_packet_get_side_data(packet_, AV_PKT_DATA_PALETTE, nullptr)) {
                std::uint8_t* side = av_packet_new_side_data(packet_, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
                if (side)
                    std::memcpy(side, palette_.data(), AVPALETTE_SIZE);
            }
        }
        const int sent = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            // The frame of this packet will not come out.
            if (ts != AV_NOPTS_VALUE)
                noteFailure(ts + timing_.shift);
            continue;
        }
        lastSentPts_ = ts != AV_NOPTS_VALUE ? ts + timing_.shift : kNoTimestamp;
        return;
    }
}

VideoDecoder::VideoDecoder(FrameSource& source, const FrameDecoder& opened, const AviFileHeader& header)
    : source_(source),
      length_(header.video ? header.video->strh.dwLength : 0),
      startOffset_(header.video ? header.video->strh.dwStart : 0),
      reliableIndex_(header.hasIndex && opened.hasIndexEntries()),
      truncated_(header.truncated),
      timing_(opened.timing()),
      positioned_(opened.openedAtFirstFrame())
{
    if (!positioned_)
        return;
    DecodedFrame first = source_.next();
    if (first.atEnd())
        ahead_ = std::move(first);
    else
        current_ = std::move(first);
}

DecodedFrame* VideoDecoder::frameAt(std::int32_t index)
{
    if (index < 0 || index >= length_)
        return nullptr;
    // libavformat counts from the stream's start; frame 0 is its first frame.
    const std::int64_t target = std::int64_t(index) + startOffset_ + timing_.shift;
    if (!positioned_ || !canReachForward(target)) {
        if (!seekTo(keyframeAtOrBefore(target - timing_.shift)))
            return nullptr;
    } else if (reliableIndex_) {
        // Far ahead: a keyframe between here and there spares the frames in
        // between.
        const std::int64_t key = keyframeAtOrBefore(target - timing_.shift);
        if (key != kNoTimestamp && key + timing_.shift > lastPts() + 1 && !seekTo(key))
            return nullptr;
    }
    decodeUpTo(target);
    if (!current_ || lostBetween(target))
        return nullptr;
    return &*current_;
}

std::int64_t VideoDecoder::lastPts() const
{
    if (ahead_ && !ahead_->atEnd())
        return ahead_->pts;
    return current_ ? current_->pts : startPts_ - 1;
}

// Whether decoding on from the current position reaches the picture of
// `target` without passing it.
bool VideoDecoder::canReachForward(std::int64_t target) const
{
    if (current_)
        return target >= current_->pts;
    return atStart_ || target >= startPts_;
}

// Where decoding must start for `target` (a packet timestamp): its keyframe
// by the index, or the first frame when the index cannot be trusted. With
// B-frames the frames right after a keyframe may lean on the group before it
// and their timestamps come out wrong after a seek, so decoding starts one
// keyframe earlier.
std::int64_t VideoDecoder::keyframeAtOrBefore(std::int64_t target) const
{
    if (!reliableIndex_ || target == kNoTimestamp)
        return kNoTimestamp;
    const std::int64_t key = source_.keyframeAtOrBefore(target);
    if (key == kNoTimestamp || !timing_.reorders)
        return key;
    return key > 0 ? source_.keyframeAtOrBefore(key - 1) : kNoTimestamp;
}

bool VideoDecoder::seekTo(std::int64_t key)
{
    positioned_ = false;
    const std::optional<std::int64_t> start = source_.seek(key);
    if (!start)
        return false;
    current_.reset();
    ahead_.reset();
    atStart_ = key == kNoTimestamp;
    startPts_ = *start;
    positioned_ = true;
    return true;
}

// Takes frames until the picture for `target` is known: the last frame with a
// timestamp at or before it, in current_.
void VideoDecoder::decodeUpTo(std::int64_t target)
{
    while (!current_ || current_->pts < target) {
        if (!ahead_)
            ahead_ = source_.next();
        if (ahead_->atEnd() || ahead_->pts > target)
            return; // the end, or a drop frame: current_ is the picture
        if (current_ && !current_->packets.empty()) {
            // Passed over before its packets were applied: they come first.
            std::vector<PacketPtr>& later = ahead_->packets;
            later.insert(later.begin(), std::make_move_iterator(current_->packets.begin()),
                         std::make_move_iterator(current_->packets.end()));
        }
        current_ = std::move(ahead_);
        ahead_.reset();
    }
}

// Whether a frame between the picture and the target failed to decode: the
// target's picture is then unknown (a drop frame would repeat the picture),
// as it is past the damage of a truncated file.
bool VideoDecoder::lostBetween(std::int64_t target) const
{
    if (!ahead_)
        return false;
    const std::int64_t failed = ahead_->failedBefore;
    if (failed != kNoTimestamp && failed > current_->pts && failed <= target)
        return true;
    return ahead_->atEnd() && truncated_ && target > current_->pts;
}

} // namespace pladeno

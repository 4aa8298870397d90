// Single-threaded video decoding: packets to frames in file order, and frame
// numbers to the decoded frames they show.
#include "video/videodecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <utility>

namespace pladeno {

FrameDecoder::FrameDecoder(FormatPtr format, int streamIndex)
    : format_(std::move(format)), streamIndex_(streamIndex), stream_(format_->streams[streamIndex])
{
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != streamIndex_)
            format_->streams[i]->discard = AVDISCARD_ALL;
}

// A kind's decoding goes with the kind's own members, before this runs.
FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::open(std::int64_t maxPixels)
{
    close();
    const AVCodecParameters* par = stream_->codecpar;
    if (!avcodec_find_decoder(par->codec_id))
        return false;
    const std::int64_t declared = std::int64_t(par->width) * par->height;
    if (par->width > kMaxVideoSide || par->height > kMaxVideoSide || declared > maxPixels)
        return false;
    PacketPtr packet(av_packet_alloc());
    if (!packet || !openDecoding(maxPixels))
        return false;
    packet_ = std::move(packet);
    timing_ = {};
    positioned_ = seek(kNoTimestamp).has_value();
    if (!positioned_)
        return true; // the fetches report the failure
    first_ = next();
    timing_ = timingFrom(*first_);
    return true;
}

void FrameDecoder::close()
{
    first_.reset();
    closeDecoding();
    packet_.reset();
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
    restart();
    first_.reset();
    failedSince_ = kNoTimestamp;
    lastPts_ = startOf(key) - 1;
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
    decodeInto(out);
    return out;
}

bool FrameDecoder::readPacket(EmptyPackets empty)
{
    for (;;) {
        if (av_read_frame(format_.get(), packet_.get()) < 0)
            return false;
        everRead_ = true;
        if (packet_->stream_index == streamIndex_ && timestampOf(*packet_) != AV_NOPTS_VALUE)
            lastPacketPts_ = lastPacketPts_ == kNoTimestamp ? timestampOf(*packet_)
                                                            : std::max(lastPacketPts_, timestampOf(*packet_));
        if (packet_->stream_index != streamIndex_ || (empty == EmptyPackets::Skipped && packet_->size <= 0)) {
            av_packet_unref(packet_.get());
            continue;
        }
        if (firstPts_ == kNoTimestamp)
            firstPts_ = timestampOf(*packet_);
        return true;
    }
}

void FrameDecoder::noteFailure(std::int64_t pts)
{
    failedSince_ = failedSince_ == kNoTimestamp ? pts : std::min(failedSince_, pts);
}

void FrameDecoder::frameDecoded(DecodedFrame& out, std::unique_ptr<FramePicture> picture, std::int64_t pts)
{
    out.picture = std::move(picture);
    out.pts = lastPts_ = pts;
    out.failedBefore = failedSince_;
    failedSince_ = kNoTimestamp;
}

// The next packet the kind takes.
void PacketFrameDecoder::decodeInto(DecodedFrame& out)
{
    while (!drained_) {
        if (!readPacket(EmptyPackets::Skipped)) {
            drained_ = true;
            break;
        }
        AVPacket& packet = *this->packet();
        std::int64_t ts = timestampOf(packet);
        if (ts == AV_NOPTS_VALUE)
            ts = lastPts() + 1;
        std::unique_ptr<FramePicture> picture = pictureOf(packet);
        av_packet_unref(&packet);
        if (!picture) {
            noteFailure(ts);
            continue;
        }
        frameDecoded(out, std::move(picture), ts);
        return;
    }
    streamEnded(out);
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
    if (pastLastPacket(target)) {
        framesHeld_ = std::int32_t(std::clamp<std::int64_t>(ahead_->endPts - startOffset_ - timing_.shift, 0, index));
        return nullptr;
    }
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
        if (current_ && current_->picture && ahead_->picture)
            ahead_->picture->followPassed(*current_->picture);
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

// Whether the target lies past the stream's last packet: no frame, not even
// a drop frame, is there to show, however many the header counts.
bool VideoDecoder::pastLastPacket(std::int64_t target) const
{
    return ahead_ && ahead_->atEnd() && ahead_->endPts != kNoTimestamp && target >= ahead_->endPts
        && target > current_->pts;
}

} // namespace pladeno

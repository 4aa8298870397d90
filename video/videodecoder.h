// Decoding the demonstration video over FFmpeg, single-threaded: FrameDecoder
// turns the stream's packets into frames in file order, VideoDecoder finds the
// frame a frame number shows (seeks, drop frames, files without an index,
// frames that fail to decode). Neither knows about threads; each object is
// used from one thread at a time (see videoprefetch.h for the one hand-over).
#pragma once

#include "video/aviheader.h"
#include "video/frameconvert.h"
#include "video/blockpicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace pladeno {

inline constexpr std::int64_t kNoTimestamp = std::numeric_limits<std::int64_t>::min();

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

// One step of decoding in file order: a picture, or the end of the stream.
struct DecodedFrame {
    FramePtr picture;                   // allocated even at the end, then empty
    std::int64_t pts = kNoTimestamp;    // kNoTimestamp: the stream has ended
    // The earliest frame that failed to decode after the previous decoded
    // frame and before this one (or before the end).
    std::int64_t failedBefore = kNoTimestamp;
    // Made by the prefetch thread (videoprefetch.h): what converting the
    // picture changes in the picture that shows frame `changesBase`.
    std::optional<PictureChanges> changes;
    std::int64_t changesBase = kNoTimestamp;
    // For the codecs decoded here (blockpicture.h): the picture, which
    // `picture` shows in place, valid while this holds it.
    std::shared_ptr<const BlockPicture> blocks;
    // For 16-bit MS Video 1, whose packets apply to the converted picture
    // (msvideo1.h) and are not decoded otherwise: this frame's packet, after
    // those of frames passed over since the last frame they were applied
    // for; `picture` then holds only the size. Applied in order to the
    // picture as it is, they make this frame's picture.
    std::vector<PacketPtr> packets;

    bool atEnd() const { return pts == kNoTimestamp; }
};

// Where VideoDecoder gets its frames: FrameDecoder itself, or the prefetch
// that decodes them a step early.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next frame in file order; at the end, the end again.
    virtual DecodedFrame next() = 0;
    // Forgets the decoder's state and goes to keyframe `key` (kNoTimestamp:
    // the first frame). The timestamp of the first frame that will come
    // out, or nothing when the demuxer cannot get there.
    virtual std::optional<std::int64_t> seek(std::int64_t key) = 0;
    // The timestamp of the last keyframe at or before packet timestamp `ts`
    // by the file's index, or kNoTimestamp.
    virtual std::int64_t keyframeAtOrBefore(std::int64_t ts) = 0;
};

// How the decoder's timestamps relate to the packets', learnt from the first
// frame: MPEG-4 with B-frames in AVI reports its first frame as 1.
struct FrameTiming {
    bool reorders = false;  // the decoder puts frames out of packet order
    std::int64_t shift = 0; // frame timestamps minus packet timestamps
};

// The codec side of one video stream: reads its packets, gives the palette
// back to the decoder after every seek, decodes, and notes which frames failed.
class FrameDecoder : public FrameSource {
public:
    FrameDecoder(FormatPtr format, int streamIndex);
    ~FrameDecoder() override;
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    const AVCodecParameters& parameters() const { return *stream_->codecpar; }

    // Opens the codec for pictures of at most maxPixels and decodes the first
    // frame, which next() gives first. False when no decoder can be opened.
    bool open(std::int64_t maxPixels);
    void close();
    bool isOpen() const { return codec_ != nullptr || blockDecoder_ != nullptr || packetsApply_; }
    // Fixed from open() to close().
    FrameTiming timing() const { return timing_; }
    // False when open() could not go back to the first frame (a codec opened
    // again on a damaged file).
    bool openedAtFirstFrame() const { return positioned_; }
    bool hasIndexEntries() const;

    DecodedFrame next() override;
    std::optional<std::int64_t> seek(std::int64_t key) override;
    std::int64_t keyframeAtOrBefore(std::int64_t ts) override;

private:
    void decodeInto(DecodedFrame& out);
    void decodeHereInto(DecodedFrame& out);
    void sendNextPacket();
    void noteFailure(std::int64_t pts);
    std::int64_t startOf(std::int64_t key) const;

    FormatPtr format_;
    const int streamIndex_;
    AVStream* stream_;
    std::vector<std::uint8_t> palette_; // empty unless the video is palettised
    AVCodecContext* codec_ = nullptr;
    std::unique_ptr<BlockDecoder> blockDecoder_; // in place of codec_ for the codecs decoded here
    bool packetsApply_ = false;                   // no codec: the frames carry their packets
    AVPacket* packet_ = nullptr;
    FrameTiming timing_;
    bool positioned_ = false;
    std::optional<DecodedFrame> first_; // decoded by open(), not yet given out

    // The demuxer's: kept while the codec is closed and opened again.
    bool everRead_ = false;
    std::int64_t firstPts_ = kNoTimestamp; // of the stream's first packet

    bool attachPalette_ = false; // to the first packet after a seek
    bool sentFlush_ = false;
    bool drained_ = false;
    std::int64_t lastPts_ = kNoTimestamp;     // of the newest frame, or where decoding starts - 1
    std::int64_t lastSentPts_ = kNoTimestamp; // of the packet the codec got last
    std::int64_t failedSince_ = kNoTimestamp; // the earliest failure since the newest frame
};

// Which decoded frame each frame number shows: frame N is the last decoded
// frame with a timestamp at or before N (drop frames never come out as
// packets). Decodes forward from where it is when it can, else seeks to the
// keyframe by the index, or to the first frame when the index is missing or
// untrustworthy.
class VideoDecoder {
public:
    // `source` gives the frames of `opened`, which was just opened, and
    // outlives this.
    VideoDecoder(FrameSource& source, const FrameDecoder& opened, const AviFileHeader& header);

    // The decoded frame that frame `index` shows, or nullptr when it is
    // outside the stream, lost to damage or cannot be decoded. Valid until
    // the next call. The caller may take its picture's data; later calls
    // landing on the same frame give the same timestamp with what is left.
    DecodedFrame* frameAt(std::int32_t index);
    // Whether a fetch of the following frame would take a frame from the
    // source (else it has it already, or the stream has ended).
    bool wantsNextFrame() const { return !ahead_; }

private:
    bool canReachForward(std::int64_t target) const;
    std::int64_t keyframeAtOrBefore(std::int64_t target) const;
    std::int64_t lastPts() const;
    bool seekTo(std::int64_t key);
    void decodeUpTo(std::int64_t target);
    bool lostBetween(std::int64_t target) const;

    FrameSource& source_;
    const std::int64_t length_;
    const std::int64_t startOffset_; // the stream header's dwStart
    const bool reliableIndex_;
    const bool truncated_;
    const FrameTiming timing_;

    bool positioned_;
    bool atStart_ = true;       // decoding started at the first frame
    std::int64_t startPts_ = 0; // where decoding started after the last seek
    std::optional<DecodedFrame> current_; // the newest frame at or before the last target
    std::optional<DecodedFrame> ahead_;   // what comes after it, kept for the next fetch
};

} // namespace pladeno

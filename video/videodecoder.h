// Decoding the demonstration video over FFmpeg, single-threaded: FrameDecoder
// turns the stream's packets into frames in file order, VideoDecoder finds the
// frame a frame number shows (seeks, drop frames, files without an index,
// frames that fail to decode). Each kind of stream has its own FrameDecoder
// (picturekinds.h), chosen when the file is opened, and its frames carry that
// kind's picture. Neither knows about threads; each object is used from one
// thread at a time (see videoprefetch.h for the one hand-over).
#pragma once

#include "video/aviheader.h"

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

class PictureShower;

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

// What a decoded frame carries to make its picture. Each kind of stream has
// its own: made by the kind's FrameDecoder, read and spent by the kind's
// PictureShower (pictureshower.h), never looked into elsewhere.
class FramePicture {
public:
    virtual ~FramePicture() = default;
    // This frame comes right after `passed`, which will not be shown: takes
    // what showing this one still needs of it. Most kinds need nothing; the
    // kinds whose frames are changes to the picture before need the changes
    // not yet made.
    virtual void followPassed(FramePicture& passed) { (void)passed; }
};

// One step of decoding in file order: a picture, or the end of the stream.
struct DecodedFrame {
    std::unique_ptr<FramePicture> picture; // nothing at the end
    std::int64_t pts = kNoTimestamp;       // kNoTimestamp: the stream has ended
    // The earliest frame that failed to decode after the previous decoded
    // frame and before this one (or before the end).
    std::int64_t failedBefore = kNoTimestamp;
    // At the end: the timestamp after the stream's last packet, empty ones
    // (drop frames) included, or kNoTimestamp when no packet had one.
    std::int64_t endPts = kNoTimestamp;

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

// The codec side of one video stream: reads its packets, decodes them the
// way its kind does, and notes which frames failed. Made for a file by
// makeFrameDecoder() (picturekinds.h); what differs between kinds is behind
// the protected virtuals, the demuxer and the frames' bookkeeping are here.
class FrameDecoder : public FrameSource {
public:
    ~FrameDecoder() override;
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    const AVCodecParameters& parameters() const { return *stream_->codecpar; }

    // Opens the decoding for pictures of at most maxPixels and decodes the
    // first frame, which next() gives first. False when no decoder can be
    // opened: no FFmpeg decoder for the codec, a size beyond the limits, or
    // the kind's own refusal.
    bool open(std::int64_t maxPixels);
    void close();
    // Fixed from open() to close().
    FrameTiming timing() const { return timing_; }
    // False when open() could not go back to the first frame (a codec opened
    // again on a damaged file).
    bool openedAtFirstFrame() const { return positioned_; }
    bool hasIndexEntries() const;

    // What shows this decoder's frames, with a picture of its own; nullptr
    // when it cannot be made. Called while no other thread uses this.
    virtual std::unique_ptr<PictureShower> makeShower() const = 0;

    DecodedFrame next() override;
    std::optional<std::int64_t> seek(std::int64_t key) override;
    std::int64_t keyframeAtOrBefore(std::int64_t ts) override;

protected:
    FrameDecoder(FormatPtr format, int streamIndex);

    // The kind's decoding, set up for an accepted size; false when it
    // cannot be. closeDecoding() lets go of whatever of it there is, also
    // when nothing is open; both are called by open() and close() alone.
    virtual bool openDecoding(std::int64_t maxPixels) = 0;
    virtual void closeDecoding() = 0;
    // Forgets what decoding held before a seek (the demuxer has moved).
    virtual void restart() = 0;
    // How timestamps relate, from the first frame open() decoded.
    virtual FrameTiming timingFrom(const DecodedFrame& first) const
    {
        (void)first;
        return {};
    }
    // The next frame: either given by frameDecoded(), or the end, given by
    // streamEnded() or left as it came.
    virtual void decodeInto(DecodedFrame& out) = 0;

    // Timestamps of AVI video count frames, drop frames included.
    static std::int64_t timestampOf(const AVPacket& p) { return p.pts != AV_NOPTS_VALUE ? p.pts : p.dts; }

    enum class EmptyPackets { Kept, Skipped };
    // Reads the stream's next packet into packet() (those of other streams,
    // and empty ones when they are skipped, are passed over). False at the
    // end of the file.
    bool readPacket(EmptyPackets empty);
    AVPacket* packet() const { return packet_.get(); }
    AVStream& stream() const { return *stream_; }
    bool everRead() const { return everRead_; }
    // The timestamp of the stream's first packet, or kNoTimestamp.
    std::int64_t firstPts() const { return firstPts_; }
    // The newest frame's timestamp, or where decoding starts - 1.
    std::int64_t lastPts() const { return lastPts_; }
    void noteFailure(std::int64_t pts);
    // Makes `out` the frame at `pts`, with what the failures noted since the
    // frame before say.
    void frameDecoded(DecodedFrame& out, std::unique_ptr<FramePicture> picture, std::int64_t pts);
    void streamEnded(DecodedFrame& out) const
    {
        out.failedBefore = failedSince_;
        out.endPts = lastPacketPts_ == kNoTimestamp ? kNoTimestamp : lastPacketPts_ + timing_.shift + 1;
    }

private:
    std::int64_t startOf(std::int64_t key) const;

    FormatPtr format_;
    const int streamIndex_;
    AVStream* stream_;
    PacketPtr packet_; // while open
    FrameTiming timing_;
    bool positioned_ = false;
    std::optional<DecodedFrame> first_; // decoded by open(), not yet given out

    // The demuxer's: kept while the decoding is closed and opened again.
    bool everRead_ = false;
    std::int64_t firstPts_ = kNoTimestamp; // of the stream's first packet
    std::int64_t lastPacketPts_ = kNoTimestamp; // the latest of any of its packets read

    std::int64_t lastPts_ = kNoTimestamp;     // of the newest frame, or where decoding starts - 1
    std::int64_t failedSince_ = kNoTimestamp; // the earliest failure since the newest frame
};

// A FrameDecoder for the codecs decoded here, each of whose non-empty packets
// is one frame, in packet order and at the packet's timestamp; an empty packet
// repeats the picture, as a drop frame does. The kind makes each frame's
// picture from its packet.
class PacketFrameDecoder : public FrameDecoder {
protected:
    using FrameDecoder::FrameDecoder;

    // The picture of the frame in `packet`, which it may take the data of,
    // or nullptr when the packet is refused (the frame failed).
    virtual std::unique_ptr<FramePicture> pictureOf(AVPacket& packet) = 0;

    void restart() override { drained_ = false; }
    void decodeInto(DecodedFrame& out) final;

private:
    bool drained_ = false;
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
    // the next call. The caller may spend its picture (a PictureShower
    // does); later calls landing on the same frame give the same timestamp
    // with what is left.
    DecodedFrame* frameAt(std::int32_t index);
    // Whether a fetch of the following frame would take a frame from the
    // source (else it has it already, or the stream has ended).
    bool wantsNextFrame() const { return !ahead_; }
    // How many frames a whole file holds, once frameAt() has found its
    // packets ending before the frame asked for (its header claims more);
    // nothing before, and nothing for a truncated file, whose lost frames
    // fail instead.
    std::optional<std::int32_t> framesHeld() const { return framesHeld_; }

private:
    bool canReachForward(std::int64_t target) const;
    std::int64_t keyframeAtOrBefore(std::int64_t target) const;
    std::int64_t lastPts() const;
    bool seekTo(std::int64_t key);
    void decodeUpTo(std::int64_t target);
    bool lostBetween(std::int64_t target) const;
    bool pastLastPacket(std::int64_t target) const;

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
    std::optional<std::int32_t> framesHeld_;
};

} // namespace pladeno

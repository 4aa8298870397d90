// The demonstration video over FFmpeg: the header values come from the file's
// own RIFF chunks, frames are decoded on demand and converted straight into
// the bits of one QImage. Fetches are synchronous; a helper thread decodes the
// frame after the one fetched, since playback asks for it next.
#include "platform/avi_header.h"
#include "platform/frame_convert.h"
#include "platform/errors.h"
#include "platform/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace pladeno {
namespace {

// Larger pictures are refused: no screen shows them and a bogus header must
// not make us allocate gigabytes.
constexpr int kMaxSide = 16384;
// The least that in-stream size changes may reach, whatever the file declares.
constexpr std::int64_t kLeastPixelCap = 1920 * 1080;
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

bool sizeAcceptable(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// One helper thread that runs a fixed job on request; the caller waits for it
// before it touches what the job touches. Decoding the next frame there while
// the caller converts the current one keeps playback close to decode speed.
class Prefetcher {
public:
    explicit Prefetcher(std::function<void()> job) : job_(std::move(job)), thread_([this] { run(); }) {}

    ~Prefetcher()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void start()
    {
        {
            std::lock_guard lock(mutex_);
            busy_ = true;
        }
        wake_.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !busy_; });
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return busy_ || stop_; });
            if (busy_) {
                lock.unlock();
                job_();
                lock.lock();
                busy_ = false;
                done_.notify_all();
            } else if (stop_) {
                return;
            }
        }
    }

    std::function<void()> job_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_; // last: starts when the rest is ready
};

class FfmpegVideoStream : public VideoStream {
public:
    FfmpegVideoStream(FormatPtr format, int streamIndex, const AviFileHeader& header, std::int64_t maxPixels)
        : format_(std::move(format)), streamIndex_(streamIndex), header_(header), maxPixels_(maxPixels)
    {
        stream_ = format_->streams[streamIndex_];
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (int(i) != streamIndex_)
                format_->streams[i]->discard = AVDISCARD_ALL;
        buildPalette();
    }

    ~FfmpegVideoStream() override { closeDecompressor(); }

    bool streamInfo(StreamInfoRecord& info) override
    {
        const AviStreamHeader& h = header_.video->strh;
        info.dwScale = h.dwScale;
        info.dwRate = h.dwRate;
        info.dwLength = h.dwLength;
        info.rcFrame = Rect{h.rcLeft, h.rcTop, h.rcRight, h.rcBottom};
        if (h.rcRight <= h.rcLeft || h.rcBottom <= h.rcTop) {
            // An empty frame rectangle: the picture format knows the size.
            std::int32_t width = header_.video->formatWidth;
            std::int32_t height = header_.video->formatHeight;
            if (!header_.video->hasFormat || width <= 0 || height <= 0) {
                width = stream_->codecpar->width;
                height = stream_->codecpar->height;
            }
            if (!sizeAcceptable(width, height))
                return false;
            info.rcFrame = Rect{0, 0, width, height};
        }
        return true;
    }

    bool openDecompressor() override
    {
        closeDecompressor();
        const AVCodecParameters* par = stream_->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec)
            return false;
        const std::int64_t declared = std::int64_t(par->width) * par->height;
        if (par->width > kMaxSide || par->height > kMaxSide || declared > maxPixels_)
            return false;
        CodecPtr decoder(avcodec_alloc_context3(codec));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), par) < 0)
            return false;
        decoder->pkt_timebase = stream_->time_base;
        // A stream may change its picture size in its own headers. Far beyond
        // the size the file declares, that is damage, not a recording: it
        // must not make the decoder allocate hundreds of megabytes a frame.
        // Decoders check their padded buffers against the limit too (a small
        // picture's padding can be many times the picture), hence the floor.
        const std::int64_t most = std::max(maxPixels_, kLeastPixelCap);
        const std::int64_t limit = declared > 0 ? std::clamp(4 * declared, kLeastPixelCap, most) : most;
        decoder->max_pixels = limit + limit / 16;
        decoder->thread_count = 0;
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
            return false;
        packet_.reset(av_packet_alloc());
        cur_.reset(av_frame_alloc());
        ahead_.reset(av_frame_alloc());
        shownFrame_.reset(av_frame_alloc());
        if (!packet_ || !cur_ || !ahead_ || !shownFrame_)
            return false;
        decoder_ = std::move(decoder);
        try {
            prefetcher_ = std::make_unique<Prefetcher>([this] { fillAhead(); });
        } catch (const std::system_error&) {
            prefetcher_.reset(); // decode on the caller's thread alone
        }
        reliableIndex_ = header_.hasIndex && avformat_index_get_entries_count(stream_) > 0;
        reorders_ = false;
        reorderShift_ = 0;
        if (!seekTo(kNone))
            return true; // frame() reports the failure
        learnTimestampOffset();
        return true;
    }

    bool decompressorOpen() const override { return decoder_ != nullptr; }

    const QImage* frame(std::int32_t index) override
    {
        if (!decoder_ || index < 0 || std::uint32_t(index) >= header_.video->strh.dwLength)
            return nullptr;
        if (index == shown_)
            return &image_;
        waitForPrefetch();
        shown_ = -1;
        // libavformat counts from the stream's start; frame 0 is its first frame.
        const std::int64_t target = std::int64_t(index) + header_.video->strh.dwStart + reorderShift_;
        if (!positioned_ || !canReachForward(target)) {
            if (!seekTo(keyframeAtOrBefore(target - reorderShift_)))
                return nullptr;
        } else if (reliableIndex_) {
            // Far ahead: a keyframe between here and there spares the frames
            // in between.
            const std::int64_t key = keyframeAtOrBefore(target - reorderShift_);
            if (key != kNone && key + reorderShift_ > lastPts() + 1 && !seekTo(key))
                return nullptr;
        }
        decodeUpTo(target);
        if (curPts_ == kNone)
            return nullptr;
        // A frame between the picture and the target failed to decode: the
        // target's picture is unknown (a drop frame would repeat the picture).
        const std::int64_t failed = aheadPts_ != kNone ? aheadFailedBefore_ : failedSince_;
        if (failed != kNone && failed > curPts_ && failed <= target)
            return nullptr;
        if (drained_ && header_.truncated && target > curPts_)
            return nullptr; // the frames past the damage are lost
        const bool convertNow = imagePts_ != curPts_;
        // Playback asks for the next frame next: decode it meanwhile.
        if (prefetcher_ && aheadPts_ == kNone && !drained_)
            prefetcher_->start();
        if (convertNow) {
            imagePts_ = kNone;
            const bool converted = converter_.convert(*cur_, shownFrame_.get(), image_);
            // Keep the source of the picture for the next comparison.
            std::swap(cur_, shownFrame_);
            av_frame_unref(cur_.get());
            if (!converted) {
                av_frame_unref(shownFrame_.get());
                return nullptr;
            }
            imagePts_ = curPts_;
        }
        shown_ = index;
        return &image_;
    }

    void closeDecompressor() override
    {
        prefetcher_.reset();
        decoder_.reset();
        cur_.reset();
        ahead_.reset();
        shownFrame_.reset();
        packet_.reset();
        image_ = QImage();
        shown_ = -1;
        imagePts_ = kNone;
        positioned_ = false;
    }

private:
    // Timestamps of AVI video count frames, drop frames included.
    static std::int64_t timestampOf(const AVFrame* f)
    {
        return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    }
    static std::int64_t timestampOf(const AVPacket* p) { return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts; }

    std::int64_t lastPts() const { return aheadPts_ != kNone ? aheadPts_ : curPts_ != kNone ? curPts_ : startPts_ - 1; }

    // Whether decoding on from the current position reaches the picture of
    // `target` without passing it.
    bool canReachForward(std::int64_t target) const
    {
        if (curPts_ != kNone)
            return target >= curPts_;
        return atStart_ || target >= startPts_;
    }

    // Where decoding must start for `target` (a packet timestamp): its
    // keyframe by the index, or the first frame when the index cannot be
    // trusted. With B-frames the frames right after a keyframe may lean on the
    // group before it and their timestamps come out wrong after a seek, so
    // decoding starts one keyframe earlier.
    std::int64_t keyframeAtOrBefore(std::int64_t target) const
    {
        if (!reliableIndex_ || target == kNone)
            return kNone;
        const AVIndexEntry* e = avformat_index_get_entry_from_timestamp(stream_, target, AVSEEK_FLAG_BACKWARD);
        if (e && reorders_)
            e = e->timestamp > 0 ? avformat_index_get_entry_from_timestamp(stream_, e->timestamp - 1, AVSEEK_FLAG_BACKWARD)
                                 : nullptr;
        return e ? e->timestamp : kNone;
    }

    // Positions the demuxer at keyframe `key` (kNone: the first frame) and
    // forgets the decoder's state.
    bool seekTo(std::int64_t key)
    {
        positioned_ = false;
        const std::int64_t ts = key == kNone ? (firstPts_ != kNone ? firstPts_ : 0) : key;
        if (everRead_ && av_seek_frame(format_.get(), streamIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(decoder_.get());
        av_frame_unref(cur_.get());
        av_frame_unref(ahead_.get());
        curPts_ = aheadPts_ = kNone;
        failedSince_ = aheadFailedBefore_ = kNone;
        lastSentPts_ = kNone;
        atStart_ = key == kNone;
        startPts_ = (atStart_ ? (firstPts_ != kNone ? firstPts_ : 0) : key) + reorderShift_;
        drained_ = sentFlush_ = false;
        attachPalette_ = everRead_;
        positioned_ = true;
        return true;
    }

    // Decodes the first picture to see whether the decoder shifts timestamps
    // (MPEG-4 with B-frames in AVI reports its first frame as 1).
    void learnTimestampOffset()
    {
        fillAhead();
        promoteAhead();
        reorders_ = decoder_->has_b_frames > 0;
        if (curPts_ != kNone && firstPts_ != kNone && curPts_ > firstPts_ && reorders_)
            reorderShift_ = curPts_ - firstPts_;
    }

    void promoteAhead()
    {
        if (aheadPts_ == kNone)
            return;
        std::swap(cur_, ahead_);
        av_frame_unref(ahead_.get());
        curPts_ = aheadPts_;
        aheadPts_ = kNone;
    }

    // Feeds packets until the picture for `target` is known: the last frame
    // with a timestamp at or before it, in cur_.
    void decodeUpTo(std::int64_t target)
    {
        while (curPts_ == kNone || curPts_ < target) {
            if (aheadPts_ == kNone)
                fillAhead();
            if (aheadPts_ == kNone || aheadPts_ > target)
                return; // the end, or a drop frame: cur_ is the picture
            promoteAhead();
        }
    }

    // Decodes the next frame into ahead_, or finds the end of the stream
    // (drained_). Runs on the prefetch thread while the caller converts cur_.
    void fillAhead()
    {
        while (aheadPts_ == kNone && !drained_) {
            const int got = avcodec_receive_frame(decoder_.get(), ahead_.get());
            if (got == 0) {
                std::int64_t ts = timestampOf(ahead_.get());
                if (ts == AV_NOPTS_VALUE)
                    ts = lastPts() + 1;
                aheadPts_ = ts;
                aheadFailedBefore_ = failedSince_;
                failedSince_ = kNone;
            } else if (got == AVERROR_EOF || sentFlush_) {
                drained_ = true;
            } else {
                if (got != AVERROR(EAGAIN))
                    noteFailure(lastSentPts_ != kNone ? lastSentPts_ : lastPts() + 1);
                sendNextPacket();
            }
        }
    }

    void noteFailure(std::int64_t pts)
    {
        failedSince_ = failedSince_ == kNone ? pts : std::min(failedSince_, pts);
    }

    // Reads the stream's next packet into the decoder; at the end of the
    // file (or where it stops making sense), tells the decoder to give out
    // what it holds.
    void sendNextPacket()
    {
        for (;;) {
            const int r = av_read_frame(format_.get(), packet_.get());
            if (r < 0) {
                sentFlush_ = true;
                avcodec_send_packet(decoder_.get(), nullptr);
                return;
            }
            everRead_ = true;
            if (packet_->stream_index != streamIndex_) {
                av_packet_unref(packet_.get());
                continue;
            }
            const std::int64_t ts = timestampOf(packet_.get());
            if (firstPts_ == kNone)
                firstPts_ = ts;
            if (attachPalette_ && !palette_.empty()) {
                attachPalette_ = false;
                if (!av_packet_get_side_data(packet_.get(), AV_PKT_DATA_PALETTE, nullptr)) {
                    std::uint8_t* side = av_packet_new_side_data(packet_.get(), AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
                    if (side)
                        std::memcpy(side, palette_.data(), AVPALETTE_SIZE);
                }
            }
            const int s = avcodec_send_packet(decoder_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (s < 0 && s != AVERROR(EAGAIN)) {
                // The frame of this packet will not come out.
                if (ts != AV_NOPTS_VALUE)
                    noteFailure(ts + reorderShift_);
                continue;
            }
            lastSentPts_ = ts != AV_NOPTS_VALUE ? ts + reorderShift_ : kNone;
            return;
        }
    }

    // After a seek the decoder has lost the palette that came with the first
    // packet; the AVI's picture format holds it at the end of its extradata.
    void buildPalette()
    {
        const AVCodecParameters* par = stream_->codecpar;
        const int bits = par->bits_per_coded_sample;
        if (bits <= 0 || bits > 8 || !par->extradata || par->extradata_size < 4)
            return;
        const int size = std::min(4 << bits, par->extradata_size) & ~3;
        const std::uint8_t* src = par->extradata + par->extradata_size - size;
        palette_.assign(AVPALETTE_SIZE, 0);
        for (int i = 0; i < size / 4; ++i) {
            std::uint32_t bgr = std::uint32_t(src[4 * i]) | std::uint32_t(src[4 * i + 1]) << 8
                | std::uint32_t(src[4 * i + 2]) << 16 | 0xFF000000u;
            std::memcpy(palette_.data() + 4 * i, &bgr, 4);
        }
    }

    FormatPtr format_;
    int streamIndex_;
    AviFileHeader header_;
    AVStream* stream_ = nullptr;
    std::vector<std::uint8_t> palette_;

    void waitForPrefetch()
    {
        if (prefetcher_)
            prefetcher_->wait();
    }

    CodecPtr decoder_;
    PacketPtr packet_;
    FramePtr cur_;   // the newest decoded frame at or before the last target
    FramePtr ahead_; // a decoded frame past it, kept for the next fetch
    FramePtr shownFrame_; // the decoded frame image_ shows
    FrameConverter converter_;
    QImage image_;
    std::unique_ptr<Prefetcher> prefetcher_; // stopped before the decoder goes

    bool reliableIndex_ = false;
    bool reorders_ = false;           // the decoder puts frames out of packet order
    bool positioned_ = false;
    bool everRead_ = false;
    bool attachPalette_ = false;
    bool drained_ = false;
    bool sentFlush_ = false;
    bool atStart_ = false;            // decoding started at the first frame
    std::int64_t firstPts_ = kNone;   // of the stream's first packet
    std::int64_t startPts_ = 0;       // where decoding started after the last seek
    std::int64_t curPts_ = kNone;
    std::int64_t aheadPts_ = kNone;
    std::int64_t imagePts_ = kNone;   // the frame image_ holds
    // The earliest frame that failed to decode since the newest decoded frame
    // (failedSince_), and between cur_ and ahead_ (aheadFailedBefore_).
    std::int64_t failedSince_ = kNone;
    std::int64_t aheadFailedBefore_ = kNone;
    std::int64_t lastSentPts_ = kNone; // of the packet the decoder got last
    std::int64_t reorderShift_ = 0; // frame timestamps minus packet timestamps
    std::int32_t shown_ = -1;
    const std::int64_t maxPixels_;
};

class FfmpegVideoOpener : public VideoOpener {
public:
    explicit FfmpegVideoOpener(std::int64_t maxPixels) : maxPixels_(maxPixels) {}

    std::unique_ptr<VideoStream> open(const std::string& path) override
    {
        const std::optional<AviFileHeader> header = readAviHeader(path);
        if (!header || !header->isAvi)
            throw Error("Failed to open AVI file");
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, path.c_str(), av_find_input_format("avi"), nullptr) < 0)
            throw Error("Failed to open AVI file");
        FormatPtr format(raw);
        if (!header->video)
            throw Error("Failed to open AVI stream");
        int index = -1;
        const unsigned wanted = unsigned(header->video->streamNumber);
        if (wanted < format->nb_streams && format->streams[wanted]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            index = int(wanted);
        for (unsigned i = 0; index < 0 && i < format->nb_streams; ++i)
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                index = int(i);
        if (index < 0)
            throw Error("Failed to open AVI stream");
        return std::make_unique<FfmpegVideoStream>(std::move(format), index, *header, maxPixels_);
    }

private:
    const std::int64_t maxPixels_;
};

} // namespace

std::unique_ptr<VideoOpener> makeFfmpegVideoOpener(std::int64_t maxPixels)
{
    return std::make_unique<FfmpegVideoOpener>(std::min(maxPixels, kMaxVideoPixels));
}

} // namespace pladeno

/*
 * Turns a run of pictures into a finished movie file by driving FFmpeg's encoder, its container
 * writer and, for GIF, a palette filter graph. The constructor opens the encoder and writes the
 * header, so write can follow at once. H.264, AV1 and VP9 pictures are converted to YUV and go
 * straight to the encoder, while GIF pictures pass through the filters first. Both ways end in
 * encode and drain, which move packets into the file. finish must come last and once: it empties
 * the filters and the encoder, writes the trailer and closes the file.
 */
#include "export/moviewriter.h"

#include "base/errors.h"
#include "video/ffmpegerror.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

namespace pladeno::web {

namespace {

// FFmpeg reports failure as a negative number, so zero and positive results pass. `what` goes in
// front of FFmpeg's own message, mostly as the movie's path.
void check(int code, const std::string& what)
{
    if (code < 0)
        throw Error(what + ": " + ffmpegError(code));
}

// Hands the pointer back unchanged so that an allocation can be checked inside the expression that
// stores it.
template <typename T>
T* made(T* p)
{
    if (!p)
        throw Error("out of memory");
    return p;
}

// Encoders are looked up by these exact names, not by codec, so a build of FFmpeg with only some
// other encoder for the same codec counts as having none.
const char* encoderName(MovieFormat format)
{
    switch (format) {
    case MovieFormat::Mp4H264: return "libx264";
    case MovieFormat::WebmAv1: return "libaom-av1";
    case MovieFormat::WebmVp9: return "libvpx-vp9";
    case MovieFormat::Gif: return "gif";
    }
    return "";
}

const char* containerName(MovieFormat format)
{
    switch (format) {
    case MovieFormat::Mp4H264: return "mp4";
    case MovieFormat::WebmAv1:
    case MovieFormat::WebmVp9: return "webm";
    case MovieFormat::Gif: return "gif";
    }
    return "";
}

} // namespace

// Owns the FFmpeg objects. It is already a complete member when MovieWriter's constructor starts
// its work, so a throw halfway through still runs this destructor and frees whatever was made by
// then.
struct MovieWriter::State {
    std::string path;
    MovieSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;     // the picture in the encoder's format
    AVFrame* filtered = nullptr;  // GIF: what the palette filters give
    SwsContext* scale = nullptr;
    AVFilterGraph* graph = nullptr;
    // Both filter contexts belong to `graph` and go when it is freed, so the destructor leaves
    // them alone.
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    QImage previous;              // GIF: the last picture sent
    // In hundredths of a second, used for GIF only. It starts at -1 so that a first picture at
    // time 0 counts as later, and finish reads a negative value as no picture sent.
    std::int64_t lastPts = -1;

    ~State()
    {
        sws_freeContext(scale);
        avfilter_graph_free(&graph);
        av_frame_free(&frame);
        av_frame_free(&filtered);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        // Freeing the format context does not close its file, so the file goes first, while
        // `format` can still be read. After finish has closed it, `pb` is null and this is
        // skipped.
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    bool gif() const { return settings.format == MovieFormat::Gif; }

    // Writes out the packets that are ready. EAGAIN means the encoder wants another picture first,
    // EOF that it has been flushed and is empty; both are normal ends.
    void drain()
    {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            check(got, path);
            // Must come before the rescaling, while one unit still means one tick of the encoder's
            // clock. At 10 pictures per second in a stream counted in milliseconds, 1 becomes 100.
            if (packet->duration == 0)
                packet->duration = 1;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, so the same one
            // can be filled again on the next round.
            check(av_interleaved_write_frame(format, packet), path);
        }
    }

    // A null frame tells the encoder that no more pictures come. Draining after every send keeps
    // room in the encoder, so the next send is not refused with EAGAIN.
    void encode(AVFrame* f)
    {
        check(avcodec_send_frame(codec, f), path);
        drain();
    }

    // GIF: the pictures through the palette filters into the encoder.
    void filterAndEncode(AVFrame* f)
    {
        // With KEEP_REF the caller's frame stays valid after the call; write drops that reference
        // itself before it fills the next picture.
        check(av_buffersrc_add_frame_flags(source, f, AV_BUFFERSRC_FLAG_KEEP_REF), path);
        for (;;) {
            const int got = av_buffersink_get_frame(sink, filtered);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            check(got, path);
            encode(filtered);
            av_frame_unref(filtered);
        }
    }

    void openGraph()
    {
        graph = made(avfilter_graph_alloc());
        // Size, pixel format and the 1/100 time base must match the frames that write sends, since
        // the graph is configured for these before any picture arrives.
        const std::string arguments = "video_size=" + std::to_string(settings.size.width) + "x"
            + std::to_string(settings.size.height) + ":pix_fmt=" + std::to_string(AV_PIX_FMT_BGRA)
            + ":time_base=1/100:pixel_aspect=1/1";
        check(avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", arguments.c_str(), nullptr,
                                           graph),
              "cannot make the GIF's palette filters");
        check(avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph),
              "cannot make the GIF's palette filters");
        // The names look swapped because they are seen from the existing filters: the open output
        // of `source` feeds the chain's unlabelled input, "in", and the chain's result, "out",
        // feeds the open input of `sink`.
        AVFilterInOut* outputs = made(avfilter_inout_alloc());
        AVFilterInOut* inputs = made(avfilter_inout_alloc());
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        // A palette of its own for each picture (a scene changes little
        // within itself, so the palettes of one scene are alike), ordered
        // dithering, which keeps still areas still from one picture to the next.
        const char* chain = "split[a][b];[a]palettegen=stats_mode=single:max_colors=256[p];"
                            "[b][p]paletteuse=new=1:dither=bayer:bayer_scale=4";
        // Parsing changes both lists and may leave entries in them, so they are freed before the
        // result is checked and can throw.
        const int parsed = avfilter_graph_parse_ptr(graph, chain, &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        check(parsed, "cannot make the GIF's palette filters");
        check(avfilter_graph_config(graph, nullptr), "cannot make the GIF's palette filters");
        filtered = made(av_frame_alloc());
    }
};

MovieWriter::MovieWriter(const std::string& path, const MovieSettings& settings) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.path = path;
    s.settings = settings;
    // This level holds for the whole process, not just for this writer.
    av_log_set_level(AV_LOG_ERROR);
    const char* name = encoderName(settings.format);
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        throw Error(std::string("FFmpeg has no ") + name + " encoder");
    check(avformat_alloc_output_context2(&s.format, nullptr, containerName(settings.format), path.c_str()), path);
    s.codec = made(avcodec_alloc_context3(codec));
    AVCodecContext& c = *s.codec;
    // One tick lasts one picture, so a picture's index is its timestamp: 30000/1001 pictures per
    // second give a base of 1001/30000. GIF counts in hundredths of a second, the unit of its
    // delays.
    AVRational base = s.gif() ? AVRational{1, 100} : AVRational{settings.rateDenominator, settings.rateNumerator};
    av_reduce(&base.num, &base.den, base.num, base.den, INT32_MAX);
    c.width = settings.size.width;
    c.height = settings.size.height;
    c.time_base = base;
    c.framerate = AVRational{settings.rateNumerator, settings.rateDenominator};
    c.sample_aspect_ratio = AVRational{1, 1};
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // thread.
    c.thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Has to be set before the encoder opens: it then puts its headers in the codec parameters,
    // where such a container looks for them, instead of in the packets.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (s.gif()) {
        c.pix_fmt = AV_PIX_FMT_PAL8;
    } else {
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.color_range = AVCOL_RANGE_MPEG;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        // A key frame every ten seconds keeps seeking quick; a still screen
        // costs next to nothing between them.
        c.gop_size = std::max(1, static_cast<int>(10.0 * settings.rateNumerator / std::max(1, settings.rateDenominator)));
        // No target rate, so that the crf values below decide the quality; libvpx and libaom would
        // otherwise treat a rate as a limit on it.
        c.bit_rate = 0;
    }
    switch (settings.format) {
    case MovieFormat::Mp4H264:
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "crf", "18", 0);
        av_dict_set(&options, "profile", "high", 0);
        break;
    case MovieFormat::WebmAv1:
        av_dict_set(&options, "crf", "30", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "usage", "realtime", 0);
        av_dict_set(&options, "aom-params", "tune-content=screen", 0);
        break;
    case MovieFormat::WebmVp9:
        av_dict_set(&options, "crf", "30", 0);
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        break;
    case MovieFormat::Gif:
        break;
    }
    // Opening takes the options it knows out of the dictionary and leaves the rest, so it is freed
    // on success and failure alike, before the check can throw.
    const int opened = avcodec_open2(&c, codec, &options);
    av_dict_free(&options);
    check(opened, std::string("cannot start the ") + name + " encoder");

    s.stream = made(avformat_new_stream(s.format, nullptr));
    check(avcodec_parameters_from_context(s.stream->codecpar, &c), path);
    // Only a proposal: writing the header may replace it with the container's own time base, which
    // is why drain rescales each packet.
    s.stream->time_base = c.time_base;
    s.stream->avg_frame_rate = c.framerate;

    // Chapters are attached before the header is written. The arrays come from FFmpeg's allocator
    // because avformat_free_context releases them.
    if (!s.gif() && !settings.chapters.empty()) {
        const auto count = static_cast<unsigned>(settings.chapters.size());
        s.format->chapters = static_cast<AVChapter**>(made(av_calloc(count, sizeof(AVChapter*))));
        for (unsigned i = 0; i < count; ++i) {
            const MovieChapter& from = settings.chapters[i];
            AVChapter* chapter = made(static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter))));
            s.format->chapters[i] = chapter;
            // Raised together with each stored chapter, so that if a later allocation throws, the
            // cleanup sees just the entries that are filled.
            s.format->nb_chapters = i + 1;
            chapter->id = i + 1;
            chapter->time_base = AVRational{1, 1000};
            chapter->start = from.startMs;
            // Keeps every chapter at least a millisecond long: one that starts and ends at 5000 is
            // written as 5000 to 5001.
            chapter->end = std::max(from.endMs, from.startMs + 1);
            av_dict_set(&chapter->metadata, "title", from.title.c_str(), 0);
        }
    }

    // Opened only now, so that a missing or failing encoder does not create or empty the file.
    check(avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE), path);
    AVDictionary* muxing = nullptr;
    // Moves the MP4 index to the front when the trailer is written, so that playback can start
    // before the whole file has loaded.
    if (settings.format == MovieFormat::Mp4H264)
        av_dict_set(&muxing, "movflags", "+faststart", 0);
    const int written = avformat_write_header(s.format, &muxing);
    av_dict_free(&muxing);
    check(written, path);
    s.packet = made(av_packet_alloc());

    s.frame = made(av_frame_alloc());
    if (s.gif()) {
        s.openGraph();
        return;
    }
    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = c.width;
    s.frame->height = c.height;
    s.frame->color_range = AVCOL_RANGE_MPEG;
    s.frame->colorspace = AVCOL_SPC_BT709;
    s.frame->color_primaries = AVCOL_PRI_BT709;
    s.frame->color_trc = AVCOL_TRC_BT709;
    check(av_frame_get_buffer(s.frame, 0), "out of memory");
    s.scale = sws_getContext(c.width, c.height, AV_PIX_FMT_BGRA, c.width, c.height, AV_PIX_FMT_YUV420P,
                             SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!s.scale)
        throw Error("cannot convert the pictures to YUV");
    // Full range in, limited range out, to agree with the colour tags set on the encoder and the
    // frame: black goes from 0 to 16 and white from 255 to 235. The last three values leave
    // brightness, contrast and saturation unchanged, 1 << 16 being 1.0 in fixed point.
    check(sws_setColorspaceDetails(s.scale, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709),
                                   0, 0, 1 << 16, 1 << 16),
          "cannot convert the pictures to YUV");
}

MovieWriter::~MovieWriter() = default;

void MovieWriter::write(const QImage& picture, std::int64_t index)
{
    State& s = *state_;
    // Both accepted formats hold four bytes a pixel, in the order B, G, R, A on a little-endian
    // machine, which is what the copy and the scaler below expect.
    const QImage image = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    if (image.width() != s.settings.size.width || image.height() != s.settings.size.height)
        throw Error(s.path + ": a picture of the wrong size");
    if (s.gif()) {
        // At 200 pictures per second, indices 1 and 2 both round to 1, so the second is dropped
        // below: timestamps sent to the filters must rise.
        const std::int64_t pts = av_rescale(index, 100LL * s.settings.rateDenominator, s.settings.rateNumerator);
        if (pts <= s.lastPts || (!s.previous.isNull() && image == s.previous))
            return;
        s.previous = image;
        s.lastPts = pts;
        // The filters may still hold the last picture's buffer, so each picture gets a new one
        // instead of overwriting it.
        av_frame_unref(s.frame);
        s.frame->format = AV_PIX_FMT_BGRA;
        s.frame->width = image.width();
        s.frame->height = image.height();
        check(av_frame_get_buffer(s.frame, 0), "out of memory");
        // Row by row, because FFmpeg may pad its rows beyond width times 4.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(s.frame->data[0] + static_cast<std::ptrdiff_t>(y) * s.frame->linesize[0], image.constScanLine(y),
                        static_cast<std::size_t>(image.width()) * 4);
        s.frame->pts = pts;
        s.filterAndEncode(s.frame);
        return;
    }
    // The encoder may still refer to the buffer of an earlier picture; if so, this gives the frame
    // one of its own before the scaler writes into it.
    check(av_frame_make_writable(s.frame), "out of memory");
    const std::uint8_t* planes[1] = {image.constBits()};
    const int strides[1] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(s.scale, planes, strides, 0, image.height(), s.frame->data, s.frame->linesize);
    s.frame->pts = index;
    s.encode(s.frame);
}

// `pictures` is the length of the whole clip in pictures, including those a GIF skipped. Only GIF
// uses it, to time the last picture.
std::int64_t MovieWriter::finish(std::int64_t pictures)
{
    State& s = *state_;
    if (s.gif()) {
        // A null frame ends the input, which makes the filters release what they still hold; the
        // encoder is flushed after that.
        check(av_buffersrc_add_frame_flags(s.source, nullptr, 0), s.path);
        for (;;) {
            const int got = av_buffersink_get_frame(s.sink, s.filtered);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                break;
            check(got, s.path);
            s.encode(s.filtered);
            av_frame_unref(s.filtered);
        }
        // The last picture stays up until the clip's end.
        const std::int64_t end = av_rescale(pictures, 100LL * s.settings.rateDenominator, s.settings.rateNumerator);
        // Set before the trailer, where the GIF writer needs it. With 50 pictures at 10 per second
        // and the last one sent at index 20, the end is 500, lastPts 200 and the delay 300
        // hundredths.
        if (s.lastPts >= 0 && end > s.lastPts)
            av_opt_set_int(s.format->priv_data, "final_delay", end - s.lastPts, 0);
    }
    s.encode(nullptr);
    check(av_write_trailer(s.format), s.path);
    // Closed here and not left to the destructor, so that an error while closing is thrown. The
    // size is read afterwards, when the data has been handed over, and is 0 if it cannot be read.
    check(avio_closep(&s.format->pb), s.path);
    std::error_code error;
    const auto bytes = std::filesystem::file_size(s.path, error);
    return error ? 0 : static_cast<std::int64_t>(bytes);
}

} // namespace pladeno::web

// Writes test AVIs through libavcodec and the avi muxer. The picture of frame
// n is a band of eight blocks: the first always white (so a black or wrongly
// coloured picture is never mistaken for a number), the others the bits of n;
// around the band the background is kBackground.
#include "tests/video/avifixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace pladeno::testing {
namespace {

// One marker block and seven bits tell 128 numbers apart, 0 to 127; frame 128 would look like
// frame 0 again.
constexpr int kBlocks = 8;

void check(int result, const char* what)
{
    if (result < 0)
        throw std::runtime_error(std::string("test AVI: ") + what + " failed: " + std::to_string(result));
}

// Block b above 0 carries bit b - 1, lowest bit first: number 5, binary 101, lights blocks 0, 1
// and 3.
bool blockOn(int number, int block)
{
    return block == 0 || ((number >> (block - 1)) & 1);
}

// Owns the FFmpeg objects, so that a throw from check() at any step still frees them. The calls go
// in order: open(), then the encoder and stream are set up, start(), drain() for each frame,
// drain(nullptr), finish().
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = av_packet_alloc();

    ~Writer()
    {
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        // The context is null when open() failed, and its file is open only once start() got that
        // far. Freeing the context doesn't close the file, so that comes first; the stream goes
        // with the context.
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    void open(const std::string& path)
    {
        check(avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()), "output context");
    }

    void start(const std::string& path)
    {
        check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "avio_open");
        // Writing the header may change the stream's time base, which is why drain() rescales
        // every packet instead of relying on the one that was asked for.
        check(avformat_write_header(format, nullptr), "write header");
    }

    // Sends one frame and writes whatever packets come out, which may be none while the encoder
    // holds frames back. A null frame starts the flush: the loop then runs until AVERROR_EOF, and
    // no more frames may be sent.
    void drain(AVFrame* frame)
    {
        check(avcodec_send_frame(encoder, frame), "send frame");
        for (;;) {
            const int r = avcodec_receive_packet(encoder, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            check(r, "receive packet");
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, so it can be
            // reused without an unref.
            check(av_interleaved_write_frame(format, packet), "write frame");
        }
    }

    void finish() { check(av_write_trailer(format), "write trailer"); }
};

} // namespace

void writeTestAvi(const std::string& path, const AviRecipe& recipe)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.codec.c_str());
    if (!codec)
        throw std::runtime_error("test AVI: no encoder " + recipe.codec);
    Writer w;
    w.open(path);
    w.encoder = avcodec_alloc_context3(codec);
    AVCodecContext* enc = w.encoder;
    enc->width = recipe.width;
    enc->height = recipe.height;
    // One tick is one frame: with the default rate 15 and scale 1, a pts of 30 lies at two
    // seconds.
    enc->time_base = AVRational{recipe.scale, recipe.rate};
    enc->framerate = AVRational{recipe.rate, recipe.scale};
    enc->gop_size = recipe.keyInterval;
    enc->keyint_min = recipe.keyInterval;
    enc->max_b_frames = recipe.bFrames ? 2 : 0;
    enc->pix_fmt = recipe.pixelFormat.empty() ? codec->pix_fmts[0] : av_get_pix_fmt(recipe.pixelFormat.c_str());
    if (recipe.codec == "mpeg4") {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * 2;
    }
    // Both this flag and the quality settings must be in place before the encoder opens, and the
    // stream's parameters are copied after it, so that they include any header data made on
    // opening.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(enc, codec, nullptr), "open encoder");
    w.stream = avformat_new_stream(w.format, nullptr);
    w.stream->time_base = enc->time_base;
    check(avcodec_parameters_from_context(w.stream->codecpar, enc), "parameters");
    w.start(path);

    std::unique_ptr<AVFrame, void (*)(AVFrame*)> rgb(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> out(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    rgb->format = AV_PIX_FMT_BGRA;
    rgb->width = out->width = recipe.width;
    rgb->height = out->height = recipe.height;
    out->format = enc->pix_fmt;
    check(av_frame_get_buffer(rgb.get(), 0), "rgb buffer");
    check(av_frame_get_buffer(out.get(), 0), "frame buffer");
    SwsContext* sws = nullptr;
    // Paletted frames get their indices written straight into the frame, so they need no scaler;
    // the loops below branch on this pointer.
    if (enc->pix_fmt != AV_PIX_FMT_PAL8)
        sws = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_BGRA, recipe.width, recipe.height, enc->pix_fmt,
                             SWS_POINT, nullptr, nullptr, nullptr);

    const int blockWidth = recipe.width / kBlocks;
    for (int n = 0; n < recipe.frames; ++n) {
        // The number is skipped but later frames keep their own pts, so dropping 3 leaves a gap
        // between 2 and 4, which the muxer fills with an empty chunk.
        if (recipe.drops.count(n))
            continue;
        // The encoder may still hold a reference to the last frame's buffer; this makes a new one
        // in that case, so that drawing doesn't alter a picture not yet encoded.
        check(av_frame_make_writable(out.get()), "writable");
        for (int y = 0; y < recipe.height; ++y) {
            for (int x = 0; x < recipe.width; ++x) {
                const bool inBand = y >= recipe.height / 4 && y < recipe.height * 3 / 4;
                // The width test comes before the division: a width of 70 gives blocks of 8 pixels
                // and leaves columns 64 to 69 as background, and a width under 8 gives blocks of 0
                // but never divides by it.
                const bool on = inBand && x < blockWidth * kBlocks && blockOn(n, x / blockWidth);
                if (sws) {
                    std::uint8_t* p = rgb->data[0] + y * rgb->linesize[0] + 4 * x;
                    p[0] = on ? 230 : std::uint8_t(qBlue(kBackground));
                    p[1] = on ? 230 : std::uint8_t(qGreen(kBackground));
                    p[2] = on ? 230 : std::uint8_t(qRed(kBackground));
                    p[3] = 0; // capture tools leave the padding of 32-bit pixels zero
                } else {
                    out->data[0][y * out->linesize[0] + x] = on ? 1 : 0;
                }
            }
        }
        if (sws) {
            sws_scale(sws, rgb->data, rgb->linesize, 0, recipe.height, out->data, out->linesize);
        } else {
            // A PAL8 frame keeps its indices in data[0] and 256 native-endian ARGB entries in
            // data[1]. The grey ramp fills the entries that no pixel uses; 0xE6 is 230, the same
            // white as in the other branch.
            auto* palette = reinterpret_cast<std::uint32_t*>(out->data[1]);
            for (int i = 0; i < 256; ++i)
                palette[i] = 0xFF000000u | std::uint32_t(i) * 0x010101u;
            palette[0] = kBackground;
            palette[1] = 0xFFE6E6E6u;
        }
        out->pts = n;
        w.drain(out.get());
    }
    sws_freeContext(sws);
    // Frames the encoder still holds, as with B-frames, must come out before the trailer is
    // written.
    w.drain(nullptr);
    w.finish();
}

void writeAudioOnlyAvi(const std::string& path)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    Writer w;
    w.open(path);
    w.encoder = avcodec_alloc_context3(codec);
    AVCodecContext* enc = w.encoder;
    enc->sample_rate = 8000;
    enc->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&enc->ch_layout, 1);
    // With a tick per sample, the five frames start at 0, 800, 1600, 2400 and 3200 and make half a
    // second of silence.
    enc->time_base = AVRational{1, 8000};
    check(avcodec_open2(enc, codec, nullptr), "open encoder");
    w.stream = avformat_new_stream(w.format, nullptr);
    w.stream->time_base = enc->time_base;
    check(avcodec_parameters_from_context(w.stream->codecpar, enc), "parameters");
    w.start(path);
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    frame->format = enc->sample_fmt;
    frame->nb_samples = 800;
    frame->sample_rate = 8000;
    check(av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout), "layout");
    check(av_frame_get_buffer(frame.get(), 0), "audio buffer");
    for (int i = 0; i < 5; ++i) {
        std::memset(frame->data[0], 0, std::size_t(frame->linesize[0]));
        frame->pts = i * 800;
        w.drain(frame.get());
    }
    w.drain(nullptr);
    w.finish();
}

// Reads one pixel at the centre of each block on the middle row, which lies inside the band. The
// image must have the width it was written with, since the block width is worked out in the same
// way.
int frameNumberShown(const QImage& image)
{
    if (image.isNull() || image.width() < kBlocks)
        return -1;
    const int blockWidth = image.width() / kBlocks;
    const int y = image.height() / 2;
    int number = 0;
    for (int block = 0; block < kBlocks; ++block) {
        const QRgb c = image.pixel(block * blockWidth + blockWidth / 2, y);
        const int level = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
        const bool on = level > 128;
        // The background averages (40 + 30 + 20) / 3 = 30 and the white 230, so the limits leave
        // room for lossy codecs while levels between them are refused.
        if (level > 60 && level < 190)
            return -1; // neither of the two colours
        if (block == 0) {
            if (!on)
                return -1;
        } else if (on) {
            number |= 1 << (block - 1);
        }
    }
    return number;
}

void stripIndex(const std::string& path)
{
    std::vector<std::uint8_t> bytes = readBytes(path);
    const std::size_t idx1 = findFourCC(bytes, "idx1");
    const std::size_t avih = findFourCC(bytes, "avih");
    if (idx1 == std::string::npos || avih == std::string::npos)
        throw std::runtime_error("test AVI: no index to strip in " + path);
    // Readers pass over a JUNK chunk by its size, which stays as it is, so nothing in the file
    // moves.
    std::memcpy(bytes.data() + idx1, "JUNK", 4);
    // The code and the chunk size take 8 bytes, and the flags are the fourth 32-bit field, 12
    // bytes further on. The has-index bit 0x10 lies in their lowest byte, which comes first.
    bytes[avih + 8 + 12] &= std::uint8_t(~0x10);
    writeBytes(path, bytes);
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Matches at any byte offset, aligned or not, so picture data that happens to hold the same four
// bytes matches too. Adding 4 to i, rather than taking 4 from the size, keeps inputs shorter than
// a code from wrapping round.
std::size_t findFourCC(const std::vector<std::uint8_t>& bytes, const char (&code)[5], std::size_t from)
{
    for (std::size_t i = from; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, code, 4) == 0)
            return i;
    return std::string::npos;
}

// Overwrites four bytes in place, lowest first: 0x12345678 becomes 78 56 34 12. It doesn't grow
// the vector; at() throws std::out_of_range past the end.
void putLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + std::size_t(i)) = std::uint8_t(value >> (8 * i));
}

std::uint32_t readLe32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(bytes.at(offset + std::size_t(i))) << (8 * i);
    return value;
}

} // namespace pladeno::testing

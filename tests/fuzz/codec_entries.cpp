// Fuzz entries for the codecs decoded here (MS Video 1, ZMBV): any packets,
// for any small picture, must give what FFmpeg's decoder gives, converted
// whole, and the blocks said to change must hold every pixel that changed.
#include "tests/fuzz/entries.h"

#include "platform/frame_convert.h"
#include "platform/msvideo1.h"
#include "platform/zmbv.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QImage>
#include <QRegion>

#include <functional>
#include <memory>

namespace pladeno::fuzz {

namespace {

struct Decoder {
    AVCodecContext* context = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
};

// The input: the picture's width and height less one, a byte each, then
// packets, each a length byte and that many bytes (the last one what is
// left). Each packet must be refused by both decoders or give the same
// picture from both.
int decodeAsFfmpeg(AVCodecID id, const std::uint8_t* data, std::size_t size,
                   const std::function<std::unique_ptr<BlockDecoder>(int, int)>& make)
{
    if (size < 2)
        return 0;
    const int width = 1 + data[0] % 32, height = 1 + data[1] % 32;
    std::size_t at = 2;
    Decoder d;
    const AVCodec* codec = avcodec_find_decoder(id);
    d.context = avcodec_alloc_context3(codec);
    FUZZ_CHECK(d.context && d.packet && d.frame);
    d.context->width = width;
    d.context->height = height;
    FUZZ_CHECK(avcodec_open2(d.context, codec, nullptr) == 0);
    const std::unique_ptr<BlockDecoder> decoder = make(width, height);
    FUZZ_CHECK(decoder->ready());
    FrameConverter converter;
    AVFrame* view = av_frame_alloc();
    FUZZ_CHECK(view);
    QImage before;
    std::uint64_t beforeNumber = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint8_t* bytes = data + at + 1;
        at += 1 + length;
        FUZZ_CHECK(av_new_packet(d.packet, int(length)) == 0);
        std::copy(bytes, bytes + length, d.packet->data);
        const bool decoded = avcodec_send_packet(d.context, d.packet) == 0
            && avcodec_receive_frame(d.context, d.frame) == 0;
        av_packet_unref(d.packet);
        const std::shared_ptr<const BlockPicture> picture = decoder->decode(bytes, length);
        FUZZ_CHECK(decoded == (picture != nullptr));
        if (!decoded)
            continue;
        QImage expected;
        FUZZ_CHECK(converter.convert(*d.frame, nullptr, expected));
        av_frame_unref(d.frame);
        viewAsFrame(*picture, *view);
        QImage image;
        FUZZ_CHECK(converter.convert(*view, nullptr, image));
        FUZZ_CHECK(image == expected);
        if (!before.isNull() && beforeNumber + 1 == picture->number && !picture->whole) {
            const QRegion region = picture->changed.region();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    FUZZ_CHECK(image.pixel(x, y) == before.pixel(x, y) || region.contains(QPoint(x, y)));
        }
        before = image;
        beforeNumber = picture->number;
    }
    av_frame_free(&view);
    return 0;
}

} // namespace

// The same input. Each packet FFmpeg takes (and only those: the reader
// refuses the others) applied to the converted picture, black at first,
// must give FFmpeg's picture.
int Msvideo1(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int width = 1 + data[0] % 32, height = 1 + data[1] % 32;
    std::size_t at = 2;
    Decoder d;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MSVIDEO1);
    d.context = avcodec_alloc_context3(codec);
    FUZZ_CHECK(d.context && d.packet && d.frame);
    d.context->width = width;
    d.context->height = height;
    d.context->bits_per_coded_sample = 16;
    if (avcodec_open2(d.context, codec, nullptr) != 0)
        return 0; // a size the decoder refuses (under 4 x 4)
    FrameConverter converter;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(0xFF000000u);
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint8_t* bytes = data + at + 1;
        at += 1 + length;
        FUZZ_CHECK(av_new_packet(d.packet, int(length)) == 0);
        std::copy(bytes, bytes + length, d.packet->data);
        const bool decoded = avcodec_send_packet(d.context, d.packet) == 0
            && avcodec_receive_frame(d.context, d.frame) == 0;
        av_packet_unref(d.packet);
        FUZZ_CHECK(decoded == msvideo1TakesPacket(length, width, height));
        if (!decoded)
            continue;
        QImage expected;
        FUZZ_CHECK(converter.convert(*d.frame, nullptr, expected));
        av_frame_unref(d.frame);
        const QImage before = picture.copy();
        RowSpans changed;
        applyMsvideo1Packet(bytes, length, picture, changed);
        FUZZ_CHECK(picture == expected);
        const QRegion region = changed.region();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                FUZZ_CHECK(picture.pixel(x, y) == before.pixel(x, y) || region.contains(QPoint(x, y)));
    }
    return 0;
}

// ZMBV's stored packets (compression 0) let the fuzzer reach every block
// code without writing zlib streams.
int Zmbv(const std::uint8_t* data, std::size_t size)
{
    return decodeAsFfmpeg(AV_CODEC_ID_ZMBV, data, size,
                          [](int width, int height) { return std::make_unique<ZmbvDecoder>(width, height); });
}

} // namespace pladeno::fuzz

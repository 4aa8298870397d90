// Fuzz entries for the codecs decoded here (MS Video 1, ZMBV): any packets,
// for any small picture, must give what FFmpeg's decoder gives, converted
// whole, and the blocks said to change must hold every pixel that changed.
//
// The input of both: the picture's width and height less one, a byte each,
// then packets, each a length byte and that many bytes (the last one what is
// left).
#include "tests/fuzz/entries.h"

#include "video/frameconvert.h"
#include "video/codecs/msvideo1.h"
#include "video/codecs/zmbv.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QImage>
#include <QRegion>

#include <memory>
#include <optional>

namespace pladeno::fuzz {

namespace {

// FFmpeg's decoder of one codec, for a small picture taken from the input.
class Reference {
public:
    ~Reference()
    {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }

    // False for a size the decoder refuses (MS Video 1 under 4 x 4).
    bool open(AVCodecID id, int width, int height, int bitsPerCodedSample)
    {
        const AVCodec* codec = avcodec_find_decoder(id);
        context_ = avcodec_alloc_context3(codec);
        FUZZ_CHECK(context_ && packet_ && frame_);
        context_->width = width;
        context_->height = height;
        context_->bits_per_coded_sample = bitsPerCodedSample;
        return avcodec_open2(context_, codec, nullptr) == 0;
    }

    // The picture of the packet, converted whole, or nothing when refused.
    std::optional<QImage> decode(const std::uint8_t* bytes, std::size_t length)
    {
        FUZZ_CHECK(av_new_packet(packet_, int(length)) == 0);
        std::copy(bytes, bytes + length, packet_->data);
        const bool decoded = avcodec_send_packet(context_, packet_) == 0 && avcodec_receive_frame(context_, frame_) == 0;
        av_packet_unref(packet_);
        if (!decoded)
            return std::nullopt;
        QImage image;
        FUZZ_CHECK(converter_.convert(*frame_, nullptr, image));
        av_frame_unref(frame_);
        return image;
    }

private:
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = av_packet_alloc();
    AVFrame* frame_ = av_frame_alloc();
    FrameConverter converter_;
};

// Calls `each(bytes, length)` for each packet of the input.
template <typename Each>
void forEachPacket(const std::uint8_t* data, std::size_t size, Each each)
{
    for (std::size_t at = 2; at < size;) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        each(data + at + 1, length);
        at += 1 + length;
    }
}

void checkChanged(const QImage& before, const QImage& after, const QRegion& region)
{
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            FUZZ_CHECK(after.pixel(x, y) == before.pixel(x, y) || region.contains(QPoint(x, y)));
}

} // namespace

// Each packet FFmpeg takes (and only those: the reader refuses the others)
// applied to the converted picture, black at first, must give FFmpeg's
// picture.
int fuzzMsvideo1(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int width = 1 + data[0] % 32, height = 1 + data[1] % 32;
    Reference reference;
    if (!reference.open(AV_CODEC_ID_MSVIDEO1, width, height, 16))
        return 0;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(0xFF000000u);
    forEachPacket(data, size, [&](const std::uint8_t* bytes, std::size_t length) {
        const std::optional<QImage> expected = reference.decode(bytes, length);
        FUZZ_CHECK(expected.has_value() == msvideo1TakesPacket(length, width, height));
        if (!expected)
            return;
        const QImage before = picture.copy();
        RowSpans changed;
        applyMsvideo1Packet(bytes, length, picture, changed);
        FUZZ_CHECK(picture == *expected);
        checkChanged(before, picture, changed.region());
    });
    return 0;
}

// Each packet must be refused by both decoders or give the same picture.
// ZMBV's stored packets (compression 0) let the fuzzer reach every block
// code without writing zlib streams.
int fuzzZmbv(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int width = 1 + data[0] % 32, height = 1 + data[1] % 32;
    Reference reference;
    FUZZ_CHECK(reference.open(AV_CODEC_ID_ZMBV, width, height, 0));
    ZmbvDecoder decoder(width, height);
    FUZZ_CHECK(decoder.ready());
    FrameConverter converter;
    AVFrame* view = av_frame_alloc();
    FUZZ_CHECK(view);
    QImage before;
    std::uint64_t beforeNumber = 0;
    forEachPacket(data, size, [&](const std::uint8_t* bytes, std::size_t length) {
        const std::optional<QImage> expected = reference.decode(bytes, length);
        const std::shared_ptr<const BlockPicture> picture = decoder.decode(bytes, length);
        FUZZ_CHECK(expected.has_value() == (picture != nullptr));
        if (!picture)
            return;
        viewAsFrame(*picture, *view);
        QImage image;
        FUZZ_CHECK(converter.convert(*view, nullptr, image));
        FUZZ_CHECK(image == *expected);
        if (!before.isNull() && beforeNumber + 1 == picture->number && !picture->whole)
            checkChanged(before, image, picture->changed.region());
        before = image;
        beforeNumber = picture->number;
    });
    av_frame_free(&view);
    return 0;
}

} // namespace pladeno::fuzz

// Decoding packets with FFmpeg and with a decoder of our own, side by side.
#include "tests/platform/blockdecoding.h"

#include "platform/frame_convert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <QRegion>


namespace pladeno::testing {

// Returns one entry per packet, in packet order, and nullopt where FFmpeg gave no picture, so a
// caller can match entry i with packet i.
std::vector<std::optional<QImage>> decodedByFfmpeg(AVCodecID id, int bitsPerCodedSample,
                                                   const std::vector<Bytes>& packets, int width, int height)
{
    const AVCodec* decoder = avcodec_find_decoder(id);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    // No demuxer fills the context here, so the size and depth are set by hand, before the codec's
    // init reads them in avcodec_open2.
    context->width = width;
    context->height = height;
    context->bits_per_coded_sample = bitsPerCodedSample;
    EXPECT_EQ(avcodec_open2(context, decoder, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    FrameConverter converter;
    std::vector<std::optional<QImage>> pictures;
    for (const Bytes& bytes : packets) {
        // av_new_packet allocates the zeroed padding past the data that FFmpeg's bitstream readers
        // may run into; the bytes' own buffer has no such promise.
        EXPECT_EQ(av_new_packet(packet, int(bytes.size())), 0);
        std::copy(bytes.begin(), bytes.end(), packet->data);
        std::optional<QImage> picture;
        if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0) {
            QImage image;
            EXPECT_TRUE(converter.convert(*frame, nullptr, image));
            picture = image;
        }
        // The next av_new_packet overwrites the packet's fields, so without this each round would
        // leak a buffer.
        av_packet_unref(packet);
        av_frame_unref(frame);
        pictures.push_back(picture);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

// Takes the left side by value, so appending leaves the caller's bytes alone: {1, 2} + {3} gives
// {1, 2, 3}.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QImage converted(const BlockPicture& picture)
{
    AVFrame* frame = av_frame_alloc();
    viewAsFrame(picture, *frame);
    FrameConverter converter;
    QImage image;
    EXPECT_TRUE(converter.convert(*frame, nullptr, image));
    av_frame_free(&frame);
    return image;
}

// Decodes the packets twice with a fresh decoder, since a decoder may treat a picture that is
// still referenced differently from one already let go.
void expectSameAsFfmpeg(const BlockCodec& codec, const std::vector<Bytes>& packets, int width, int height)
{
    const std::vector<std::optional<QImage>> expected =
        decodedByFfmpeg(codec.id, codec.bitsPerCodedSample, packets, width, height);
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "holding every picture" : "letting go of each picture");
        std::unique_ptr<BlockDecoder> decoder = codec.make(width, height);
        ASSERT_TRUE(decoder->ready());
        std::vector<std::shared_ptr<const BlockPicture>> held;
        std::vector<QImage> heldImages;
        std::optional<QImage> before;
        std::uint64_t beforeNumber = 0;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            SCOPED_TRACE("packet " + std::to_string(i));
            std::shared_ptr<const BlockPicture> picture = decoder->decode(packets[i].data(), packets[i].size());
            // Both decoders must agree on which packets give no picture, not just on the pixels.
            ASSERT_EQ(picture != nullptr, expected[i].has_value());
            if (!picture)
                continue;
            const QImage image = converted(*picture);
            ASSERT_EQ(image, *expected[i]);
            // The changed region is relative to the picture numbered just before, so it is checked
            // only then: after number 4, number 5 is checked but 6 is not. The check runs one way:
            // a region may cover unchanged pixels, but must not miss a changed one.
            if (before && beforeNumber + 1 == picture->number && !picture->whole) {
                const QRegion region = picture->changed.region();
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        if (image.pixel(x, y) != before->pixel(x, y)) {
                            ASSERT_TRUE(region.contains(QPoint(x, y))) << x << "," << y;
                        }
            }
            before = image;
            beforeNumber = picture->number;
            if (hold) {
                held.push_back(picture);
                heldImages.push_back(image);
            }
        }
        // Converting again after the last packet shows whether later decoding wrote into a picture
        // still held.
        for (std::size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(converted(*held[i]), heldImages[i]) << "held picture " << i << " changed";
    }
}

// Collects the packets of all streams in file order; a file that cannot be opened gives an empty
// list.
std::vector<Bytes> packetsOf(const std::string& path)
{
    AVFormatContext* format = nullptr;
    std::vector<Bytes> packets;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return packets;
    AVPacket* packet = av_packet_alloc();
    // A negative result means the end of the file or a read error, and either one keeps the
    // packets read so far.
    while (av_read_frame(format, packet) >= 0) {
        packets.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return packets;
}

} // namespace pladeno::testing

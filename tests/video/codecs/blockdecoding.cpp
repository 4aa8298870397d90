// Decoding packets with FFmpeg and with a decoder of our own, side by side.
#include "tests/video/codecs/blockdecoding.h"

#include "video/frameconvert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>


namespace pladeno::testing {

// The result has one entry per packet, so indices match those of `packets`. One context decodes
// them all in order, and a refused packet leaves it in place for the ones that follow.
std::vector<std::optional<QImage>> decodedByFfmpeg(AVCodecID id, int bitsPerCodedSample,
                                                   const std::vector<Bytes>& packets, int width, int height)
{
    const AVCodec* decoder = avcodec_find_decoder(id);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    context->width = width;
    context->height = height;
    context->bits_per_coded_sample = bitsPerCodedSample;
    EXPECT_EQ(avcodec_open2(context, decoder, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    FrameConverter converter;
    std::vector<std::optional<QImage>> pictures;
    for (const Bytes& bytes : packets) {
        // FFmpeg's decoders need padding after the data, which av_new_packet allocates and a plain
        // vector lacks.
        EXPECT_EQ(av_new_packet(packet, int(bytes.size())), 0);
        std::copy(bytes.begin(), bytes.end(), packet->data);
        std::optional<QImage> picture;
        // Expects a packet to give its picture at once; a failure of either call leaves the entry
        // empty.
        if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0) {
            QImage image;
            EXPECT_TRUE(converter.convert(*frame, nullptr, image));
            picture = image;
        }
        av_packet_unref(packet);
        av_frame_unref(frame);
        pictures.push_back(picture);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Uses the same converter as decodedByFfmpeg, so that a difference between the two images comes
// from the decoding.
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

// An unopenable file gives an empty list. Streams aren't told apart, which suits the single-stream
// files of writeTestAvi.
std::vector<Bytes> packetsOf(const std::string& path)
{
    AVFormatContext* format = nullptr;
    std::vector<Bytes> packets;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return packets;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        // The bytes are copied because the unref below gives up the packet's buffer.
        packets.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return packets;
}

} // namespace pladeno::testing

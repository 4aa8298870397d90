// Cost of fetching frames through the video reader, beside the cost of only
// decoding them with libavcodec: sequential playback back to back and paced
// like the player, repeated fetches of one frame, and backward jumps.
// Usage: video_bench FILE.avi...  (tools/bench-video makes the recordings)
#include "video/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Demux and decode every frame, nothing else: the floor for playback.
double decodeOnlyMs(const std::string& path, int& frames)
{
    frames = 0;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    // Threads as the player's reader sets them, so that only the fetch and
    // the conversion differ.
    decoder->thread_count = 0;
    decoder->thread_type = FF_THREAD_SLICE;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const Clock::time_point start = Clock::now();
    bool end = false;
    while (!end) {
        if (av_read_frame(format, packet) < 0) {
            end = true;
            avcodec_send_packet(decoder, nullptr);
        } else if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
        }
        av_packet_unref(packet);
        while (avcodec_receive_frame(decoder, frame) == 0)
            ++frames;
    }
    const double ms = msSince(start);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return ms;
}

void bench(const std::string& path)
{
    std::unique_ptr<pladeno::VideoStream> video = pladeno::makeFfmpegVideoOpener()->open(path);
    pladeno::StreamInfoRecord info;
    if (!video->streamInfo(info) || !video->openDecompressor()) {
        std::printf("%s: cannot open\n", path.c_str());
        return;
    }
    const int length = int(info.dwLength);

    int decoded = 0;
    double decodeMs = decodeOnlyMs(path, decoded);
    for (int i = 0; i < 4; ++i) { // best of five: the first run also warms the file cache
        int again = 0;
        decodeMs = std::min(decodeMs, decodeOnlyMs(path, again));
    }

    // Best of five as well: a run of a small recording lasts tens of
    // milliseconds, which any other process on the machine can stretch.
    double fetchMs = 1e300;
    for (int run = 0; run < 5; ++run) {
        video->closeDecompressor();
        video->openDecompressor();
        const Clock::time_point start = Clock::now();
        for (int n = 0; n < length; ++n) {
            if (!video->frame(n)) {
                std::printf("%s: frame %d failed\n", path.c_str(), n);
                return;
            }
        }
        fetchMs = std::min(fetchMs, msSince(start));
    }

    // Playback paced as the player does it: a wait between fetches, time
    // counted inside the fetches only.
    video->closeDecompressor();
    video->openDecompressor();
    double pacedMs = 0;
    for (int n = 0; n < length; ++n) {
        const Clock::time_point fetchStart = Clock::now();
        video->frame(n);
        pacedMs += msSince(fetchStart);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Clock::time_point start = Clock::now();
    for (int i = 0; i < 1000; ++i)
        video->frame(length - 1);
    const double repeatUs = msSince(start);

    // Backward jumps of 25 frames from the end, as a viewer's repaint after
    // a jump would cause.
    int jumps = 0;
    start = Clock::now();
    for (int n = length - 1; n >= 25; n -= 25, ++jumps) {
        video->frame(n);
        video->frame(n - 25);
    }
    const double jumpMs = jumps ? msSince(start) / (2 * jumps) : 0;

    std::printf("%s: %dx%d, %d frames (%d decoded)\n", path.c_str(), int(info.rcFrame.right), int(info.rcFrame.bottom),
                length, decoded);
    std::printf("  decode only      %8.1f ms  %6.3f ms/frame\n", decodeMs, decodeMs / std::max(decoded, 1));
    std::printf("  fetch + convert  %8.1f ms  %6.3f ms/frame  ratio %.2f\n", fetchMs, fetchMs / std::max(length, 1),
                fetchMs / decodeMs);
    std::printf("  paced (10 ms)    %8.1f ms  %6.3f ms/frame inside fetches\n", pacedMs, pacedMs / std::max(length, 1));
    std::printf("  same frame again %8.3f us/fetch\n", repeatUs);
    std::printf("  25-frame jump    %8.2f ms/fetch\n", jumpMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.avi...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        bench(argv[i]);
    return 0;
}

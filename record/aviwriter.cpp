/*
 * Encodes pictures and appends each to an AVI file, keeping the file playable after every frame.
 * The constructor picks one of two paths, the ZMBV encoder or an FFmpeg encoder with its own
 * frame, and ends in openFile(), which writes the header and finds where it states the frame
 * count. Both paths meet in writePacket(): write, flush, update the count through a second
 * descriptor, then record the new good length. A failure there leads to cutBack(), which truncates
 * to that length and marks the writer broken. finish() drains the encoder, writes the trailer and
 * closes both handles.
 */
#include "record/aviwriter.h"

#include "base/errors.h"
#include "video/ffmpegerror.h"
#include "video/codecs/zmbvencoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

namespace pladeno {

namespace {

// The pixel layout each encoder is given. The caller's pictures are BGR0, so any other answer
// makes the constructor set up a conversion, while BGR0 needs just a plain copy.
AVPixelFormat encoderFormat(const std::string& codec)
{
    if (codec == "msvideo1")
        return AV_PIX_FMT_RGB555LE;
    if (codec == "rawvideo")
        return AV_PIX_FMT_BGR24;
    return AV_PIX_FMT_BGR0;
}

} // namespace

// Holds what both paths share. If the constructor of AviWriter throws midway, this object's
// destructor still runs and ~AviWriter() does not, so cleanup of handles belongs here.
struct AviWriter::Private {
    std::string path;
    int width = 0;
    int height = 0;
    AVFormatContext* output = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // ZMBV is encoded here, straight from the caller's picture; the other
    // codecs go through FFmpeg's encoder and its frame.
    std::unique_ptr<ZmbvEncoder> zmbv;
    // The picture the encoder compares the next one with, when the caller
    // let it be held.
    std::shared_ptr<const std::uint8_t> held;
    // Seconds per frame as a fraction, 1/30 for 30 frames a second. Frame indexes are timestamps
    // counted in this unit.
    AVRational frameTime{1, 1};
    SwsContext* convert = nullptr;
    bool headerWritten = false;
    // Where the header states the frame count (avih dwTotalFrames, strh
    // dwLength), kept true after every frame: the player plays as many frames
    // as the header says, and a killed recorder never writes its trailer.
    int countFile = -1;
    // File offsets of the two counts; -1 means the field was not found, and stateFrameCount() then
    // skips it.
    long totalFramesAt = -1;
    long lengthAt = -1;
    // Chunks that are whole in the file, the number the header states. It is separate from
    // `written`, which counts the pictures accepted from the caller.
    std::uint32_t packets = 0;
    // The file's length after the last whole frame, to cut a failed one off.
    std::int64_t goodBytes = 0;
    // Set as soon as finish() starts its work, even if that work then fails, so the destructor
    // does not try a second time.
    bool finished = false;
    // Set by cutBack(), after which FFmpeg's handle is closed and further frames are refused.
    bool broken = false;
    std::int64_t written = 0;

    // One picture may yield no packet or several, so this loops until the encoder wants more input
    // (EAGAIN) or, after finish() has sent the null frame, has nothing left (EOF).
    void drain()
    {
        for (;;) {
            const int r = avcodec_receive_packet(encoder, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            if (r < 0)
                throw Error("Cannot encode the video: " + ffmpegError(r));
            writePacket();
        }
    }

    void writePacket()
    {
        // Timestamps arrive as frame indexes. The muxer may have replaced the stream's time base
        // while writing the header, so they are converted to whatever it is now.
        av_packet_rescale_ts(packet, frameTime, stream->time_base);
        packet->stream_index = stream->index;
        const int w = av_write_frame(output, packet);
        // Released before the result is checked, so that the packet can be reused on failure too.
        // For ZMBV this just clears the fields, since the packet does not own the encoder's bytes.
        av_packet_unref(packet);
        if (w < 0)
            throw Error("Cannot write " + path + ": " + ffmpegError(w));
        // Out of our buffer at once: a killed recorder keeps this frame.
        flush();
        // The count is raised after the frame's bytes are out, so the header does not promise a
        // frame that is missing. `packets` and `goodBytes` change last: if this throws, cutBack()
        // still finds the old pair.
        stateFrameCount(packets + 1);
        ++packets;
        goodBytes = avio_tell(output->pb);
    }

    void flush()
    {
        // avio_flush() returns nothing; a failed write shows up in the context's error field.
        avio_flush(output->pb);
        if (output->pb->error < 0)
            throw Error("Cannot write " + path + ": " + ffmpegError(output->pb->error));
    }

    // After a failed write: the file as it was after its last whole frame,
    // as a killed recorder leaves it, which plays. Best effort, since the
    // write that failed is what gets reported.
    void cutBack()
    {
        broken = true;
        held.reset();
        // Closing writes out whatever is still buffered, so it has to come before the truncation,
        // or those bytes would land behind the cut.
        if (output && output->pb)
            avio_closep(&output->pb);
        if (countFile < 0)
            return;
        if (::ftruncate(countFile, off_t(goodBytes)) == 0) {
            try {
                stateFrameCount(packets);
            } catch (const Error&) {
            }
        }
        ::close(countFile);
        countFile = -1;
    }

    // Encodes one picture and hands it to writePacket() in the packet an FFmpeg encoder would have
    // filled. Decoding and presentation times are equal because no frames are reordered.
    void writeZmbv(const std::uint8_t* bgr0, int stride, std::int64_t index, ZmbvEncoder::Previous previous)
    {
        if (!zmbv->encode(bgr0, stride, previous))
            throw Error("Cannot encode the video: out of memory");
        // The muxer writes the bytes out before it returns: no copy is made.
        packet->data = const_cast<std::uint8_t*>(zmbv->packet());
        packet->size = int(zmbv->packetSize());
        packet->pts = packet->dts = index;
        packet->duration = 1;
        packet->flags = zmbv->keyframe() ? AV_PKT_FLAG_KEY : 0;
        writePacket();
    }

    void openFile()
    {
        int r = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (r < 0)
            throw Error("Cannot write " + path + ": " + ffmpegError(r));
        r = avformat_write_header(output, nullptr);
        if (r < 0)
            throw Error("Cannot write " + path + ": " + ffmpegError(r));
        headerWritten = true;
        // The header must have left the buffer before findFrameCounts() reads it back through a
        // stream of its own. Its length is the first good length, for a recording whose first
        // frame fails.
        flush();
        goodBytes = avio_tell(output->pb);
        findFrameCounts();
    }

    // Finds the count fields by searching the written header for its chunk names. A chunk has a
    // 4-byte name and a 4-byte size before its data, hence the 8 in each offset: with "avih" at
    // byte 24, the total frame count is at 24 + 8 + 16 = 48.
    void findFrameCounts()
    {
        std::ifstream file(path, std::ios::binary);
        std::vector<char> head(65536);
        file.read(head.data(), std::streamsize(head.size()));
        head.resize(std::size_t(file.gcount()));
        const std::string_view bytes(head.data(), head.size());
        const std::size_t avih = bytes.find("avih");
        std::size_t strh = bytes.find("strh");
        // A stream header counts only if its data starts with "vids"; otherwise the search goes on
        // behind the name just found.
        while (strh != std::string_view::npos && (strh + 12 > bytes.size() || bytes.substr(strh + 8, 4) != "vids"))
            strh = bytes.find("strh", strh + 4);
        // The field's four bytes must lie wholly inside what was read: 16 bytes in front of it and
        // 4 of its own make the 20.
        if (avih != std::string_view::npos && avih + 8 + 20 <= bytes.size())
            totalFramesAt = long(avih + 8 + 16);
        if (strh != std::string_view::npos && strh + 8 + 36 <= bytes.size())
            lengthAt = long(strh + 8 + 32);
        // A second descriptor, opened without truncating, lets the count be patched and the file
        // be cut without moving the position FFmpeg appends at.
        countFile = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (countFile < 0)
            throw Error("Cannot write " + path + ": " + std::system_category().message(errno));
    }

    void stateFrameCount(std::uint32_t frames) const
    {
        // AVI numbers are little-endian, whatever the machine: 300 frames become 2C 01 00 00.
        const unsigned char le[4] = {std::uint8_t(frames), std::uint8_t(frames >> 8), std::uint8_t(frames >> 16),
                                     std::uint8_t(frames >> 24)};
        for (long at : {totalFramesAt, lengthAt}) {
            if (at < 0)
                continue;
            const ssize_t n = ::pwrite(countFile, le, 4, at);
            // A short write sets no errno, so it is reported as an I/O error.
            if (n != 4)
                throw Error("Cannot write " + path + ": " + std::system_category().message(n < 0 ? errno : EIO));
        }
    }

    // Any of these may still be null after a constructor that threw, which FFmpeg's free functions
    // accept. The I/O context is closed separately because avformat_free_context() does not close
    // it.
    ~Private()
    {
        if (countFile >= 0)
            ::close(countFile);
        sws_freeContext(convert);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (output) {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }
};

void AviWriter::codecSize(const std::string& codec, int& width, int& height)
{
    if (codec == "msvideo1") {
        // Clearing the low two bits rounds down to a multiple of 4: 1366 becomes 1364, and 3
        // becomes 0. A negative size stays negative here and is raised to 0 below.
        width &= ~3;
        height &= ~3;
    }
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
}

AviWriter::AviWriter(const std::string& path, int width, int height, int rateNumerator, int rateDenominator,
                     const std::string& codec)
    : d(std::make_unique<Private>())
{
    d->path = path;
    d->width = width;
    d->height = height;
    d->frameTime = AVRational{rateDenominator, rateNumerator};
    // Whole frames per second, at least 1, used just for the key frame distance: 30000/1001 gives
    // 29, so a key frame every 290 frames. The inner max avoids a division by zero.
    const int fps = std::max(1, rateNumerator / std::max(1, rateDenominator));
    // A key frame every ten seconds: a screen mostly stands still, so key
    // frames are most of the file, and the player decodes forward anyway.
    const int keyInterval = 10 * fps;
    const bool ownZmbv = codec == "zmbv";
    const AVCodec* encoderCodec = ownZmbv ? nullptr : avcodec_find_encoder_by_name(codec.c_str());
    if (!ownZmbv && !encoderCodec)
        throw Error("This FFmpeg has no " + codec + " encoder");
    int r = avformat_alloc_output_context2(&d->output, nullptr, "avi", path.c_str());
    if (r < 0 || !d->output)
        throw Error("Cannot write AVI files: " + ffmpegError(r));
    d->stream = avformat_new_stream(d->output, nullptr);
    d->packet = av_packet_alloc();
    if (!d->stream || !d->packet)
        throw Error("Out of memory");
    if (ownZmbv) {
        try {
            d->zmbv = std::make_unique<ZmbvEncoder>(width, height, keyInterval);
        } catch (const std::bad_alloc&) {
            // Turned into Error, so that callers have one exception type to catch for a failed
            // start.
            throw Error("Cannot start the zmbv encoder for " + std::to_string(width) + "x" + std::to_string(height)
                        + ": out of memory");
        }
        AVCodecParameters* par = d->stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_ZMBV;
        par->codec_tag = MKTAG('Z', 'M', 'B', 'V');
        par->format = AV_PIX_FMT_BGR0;
        par->width = width;
        par->height = height;
        // The avih byte rate is made from it: FFmpeg's encoders state their
        // default, and the header keeps reading as theirs did.
        par->bit_rate = 200000;
        d->stream->time_base = d->frameTime;
        d->stream->avg_frame_rate = AVRational{rateNumerator, rateDenominator};
        d->openFile();
        // `encoder`, `frame` and `convert` stay null on this path; writeFrame() and finish()
        // choose their path by `zmbv` and `encoder`.
        return;
    }
    d->encoder = avcodec_alloc_context3(encoderCodec);
    d->frame = av_frame_alloc();
    if (!d->encoder || !d->frame)
        throw Error("Out of memory");
    d->encoder->width = width;
    d->encoder->height = height;
    d->encoder->pix_fmt = encoderFormat(codec);
    d->encoder->time_base = d->frameTime;
    d->encoder->framerate = AVRational{rateNumerator, rateDenominator};
    d->encoder->gop_size = keyInterval;
    d->encoder->keyint_min = keyInterval;
    if (d->output->oformat->flags & AVFMT_GLOBALHEADER)
        d->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(d->encoder, encoderCodec, nullptr);
    if (r < 0)
        throw Error("Cannot start the " + codec + " encoder for " + std::to_string(width) + "x"
                    + std::to_string(height) + ": " + ffmpegError(r));
    // Copied after the encoder is open, since opening may fill in parameters and extra data that
    // the header needs.
    avcodec_parameters_from_context(d->stream->codecpar, d->encoder);
    d->stream->time_base = d->encoder->time_base;
    d->stream->avg_frame_rate = d->encoder->framerate;
    d->frame->format = d->encoder->pix_fmt;
    d->frame->width = width;
    d->frame->height = height;
    // The buffer is sized from the format, width and height set just above.
    if (av_frame_get_buffer(d->frame, 0) < 0)
        throw Error("Out of memory");
    if (d->encoder->pix_fmt != AV_PIX_FMT_BGR0) {
        // Source and target have the same size, so just the pixel format changes, and the cheapest
        // scaling method is enough.
        d->convert = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, d->encoder->pix_fmt, SWS_POINT,
                                    nullptr, nullptr, nullptr);
        if (!d->convert)
            throw Error("Cannot convert pictures for the " + codec + " encoder");
    }
    d->openFile();
}

AviWriter::~AviWriter()
{
    // Ends a recording that the caller did not finish. A destructor must not throw, so the error
    // is dropped; call finish() to learn of it.
    if (d->headerWritten && !d->finished && !d->broken) {
        try {
            finish();
        } catch (const Error&) {
        }
    }
}

void AviWriter::writeFrame(std::shared_ptr<const std::uint8_t> bgr0, int stride, std::int64_t index)
{
    if (!d->zmbv) {
        writeFrame(bgr0.get(), stride, index);
        return;
    }
    if (d->broken)
        throw Error("Cannot write " + d->path + ": an earlier write failed");
    try {
        d->writeZmbv(bgr0.get(), stride, index, ZmbvEncoder::Previous::KeptByCaller);
    } catch (const Error&) {
        d->cutBack();
        throw;
    }
    // Replaced after encoding, not before: the encoder may still compare the new picture with the
    // one held until now.
    d->held = std::move(bgr0);
    ++d->written;
}

void AviWriter::writeFrame(const std::uint8_t* bgr0, int stride, std::int64_t index)
{
    if (d->broken)
        throw Error("Cannot write " + d->path + ": an earlier write failed");
    if (d->zmbv) {
        try {
            d->writeZmbv(bgr0, stride, index, ZmbvEncoder::Previous::Copied);
        } catch (const Error&) {
            d->cutBack();
            throw;
        }
        // The encoder now keeps its own copy of this picture, so the one held for the earlier
        // comparison can go.
        d->held.reset();
        ++d->written;
        return;
    }
    // The encoder may still refer to the buffer of the previous picture; this gives the frame a
    // fresh one in that case, so that picture is not overwritten.
    if (av_frame_make_writable(d->frame) < 0)
        throw Error("Out of memory");
    if (d->convert) {
        const std::uint8_t* source[4] = {bgr0, nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        sws_scale(d->convert, source, strides, 0, d->height, d->frame->data, d->frame->linesize);
    } else {
        // Rows are copied one by one because the caller's stride and FFmpeg's padded row length
        // may differ; each carries 4 bytes a pixel, 7680 for a width of 1920.
        av_image_copy_plane(d->frame->data[0], d->frame->linesize[0], bgr0, stride, d->width * 4, d->height);
    }
    d->frame->pts = index;
    const int r = avcodec_send_frame(d->encoder, d->frame);
    if (r < 0)
        throw Error("Cannot encode the video: " + ffmpegError(r));
    try {
        d->drain();
    } catch (const Error&) {
        d->cutBack();
        throw;
    }
    ++d->written;
}

void AviWriter::finish()
{
    if (d->finished)
        return;
    if (d->broken)
        throw Error("Cannot finish " + d->path + ": an earlier write failed");
    d->finished = true;
    d->held.reset();
    try {
        if (d->encoder) {
            // A null frame tells the encoder that no more input comes, so that drain() receives
            // what it held back.
            avcodec_send_frame(d->encoder, nullptr);
            d->drain();
        }
        int r = av_write_trailer(d->output);
        // A write error may be recorded in the I/O context although the trailer call itself
        // reported success.
        if (r >= 0 && d->output->pb->error < 0)
            r = d->output->pb->error;
        if (r < 0)
            throw Error("Cannot finish " + d->path + ": " + ffmpegError(r));
    } catch (const Error&) {
        // Removes a partly written index along with anything else behind the last whole frame.
        d->cutBack();
        throw;
    }
    // errno is saved at once, before closing FFmpeg's handle can change it, and the error is
    // thrown after both handles have been closed.
    const int closeError = ::close(d->countFile) == 0 ? 0 : errno;
    d->countFile = -1;
    const int r = avio_closep(&d->output->pb);
    if (r < 0)
        throw Error("Cannot finish " + d->path + ": " + ffmpegError(r));
    if (closeError != 0)
        throw Error("Cannot finish " + d->path + ": " + std::system_category().message(closeError));
}

std::int64_t AviWriter::framesWritten() const
{
    return d->written;
}

} // namespace pladeno

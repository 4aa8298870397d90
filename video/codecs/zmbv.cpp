// ZMBV decoding block by block.
#include "video/codecs/zmbv.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace pladeno {
namespace {

constexpr std::uint8_t kKeyframe = 1;
constexpr std::uint8_t kPaletteChange = 2;

// The block table: two bytes a block, padded to four.
std::size_t blockTableBytes(int blocks)
{
    return (std::size_t(blocks) * 2 + 3) & ~std::size_t(3);
}

} // namespace

struct ZmbvDecoder::ZStream {
    z_stream stream{};
};

ZmbvDecoder::ZmbvDecoder(int width, int height)
    : width_(width),
      height_(height),
      unpackLimit_((std::size_t(width) + 255) * 4 * (std::size_t(height) + 64)),
      zlib_(std::make_unique<ZStream>())
{
    // FFmpeg's decoder opens no larger one. The buffer is left as it comes:
    // its pages cost memory only once a packet reaches them.
    if ((std::uint64_t(width) + 255) * (std::uint64_t(height) + 64) > std::uint64_t(INT_MAX / 4))
        return;
    unpacked_.reset(new (std::nothrow) std::uint8_t[unpackLimit_]);
    ready_ = unpacked_ && inflateInit(&zlib_->stream) == Z_OK;
    // No check value is ever reached (see unpack()): the running one is not
    // kept, which costs as much as a fifth of playing a 4K recording.
    if (ready_)
        inflateValidate(&zlib_->stream, 0);
}

ZmbvDecoder::~ZmbvDecoder()
{
    if (ready_)
        inflateEnd(&zlib_->stream);
}

std::shared_ptr<const BlockPicture> ZmbvDecoder::decode(const std::uint8_t* data, std::size_t size)
{
    if (!ready_ || size < 1)
        return nullptr;
    const std::uint8_t flags = data[0];
    ++data;
    --size;
    const bool key = flags & kKeyframe;
    if (key && !readKeyframeHeader(data, size))
        return nullptr;
    if (!gotKeyframe_)
        return nullptr;
    const std::size_t pixelBytes = std::size_t(width_) * std::size_t(height_) * std::size_t(bytesPerPixel_);
    std::size_t expected = key ? pixelBytes : blockTableBytes(blocksAcross_ * blocksDown_);
    if (format_ == AV_PIX_FMT_PAL8 && (flags & (kPaletteChange | kKeyframe)))
        expected += 768;
    // A keyframe of full-colour pixels is unpacked into its picture, which
    // is the state already, rather than into the buffer and copied.
    std::uint8_t* into =
        key && compression_ == 1 && format_ != AV_PIX_FMT_PAL8 ? pictures_.state()->pixels.data() : nullptr;
    if (!unpack(data, size, into, pixelBytes) || expected > unpackedLength_ || (key && expected < unpackedLength_)) {
        if (key) // refused after its header, which cleared the picture
            std::fill(pictures_.state()->pixels.begin(), pictures_.state()->pixels.end(), std::uint8_t(0));
        return nullptr;
    }

    std::shared_ptr<BlockPicture> picture;
    const std::shared_ptr<BlockPicture> before = pictures_.state();
    if (key) {
        // The header made a picture of the new format, given out to no one
        // yet: the keyframe fills it.
        picture = before;
        const std::uint8_t* src = unpacked_.get();
        if (format_ == AV_PIX_FMT_PAL8) {
            std::memcpy(palette_.data(), src, palette_.size());
            src += palette_.size();
        }
        if (!into)
            std::memcpy(picture->pixels.data(), src, pixelBytes);
        picture->whole = true;
    } else {
        picture = pictures_.nextFromState();
        if (!applyBlocks(*picture, *before, flags)) {
            picture->number = 0; // half written: no state to bring up to date
            return nullptr;
        }
        picture->number = pictures_.newNumber();
    }
    for (int i = 0; i < 256; ++i)
        picture->palette[std::size_t(i)] = 0xFF000000u | std::uint32_t(palette_[std::size_t(3 * i)]) << 16
            | std::uint32_t(palette_[std::size_t(3 * i + 1)]) << 8 | palette_[std::size_t(3 * i + 2)];
    // A changed colour changes every pixel of it; a refused packet may have
    // changed the palette too.
    if (!key && format_ == AV_PIX_FMT_PAL8 && picture->palette != before->palette)
        picture->whole = true;
    pictures_.setState(picture);
    return picture;
}

// Takes the keyframe header off the data. Once the header is accepted, a
// picture of the new format is the state, black should the rest of the
// packet be refused (decode clears it then), as FFmpeg clears its own.
bool ZmbvDecoder::readKeyframeHeader(const std::uint8_t*& data, std::size_t& size)
{
    gotKeyframe_ = false;
    if (size < 6)
        return false;
    const int major = data[0], minor = data[1], compression = data[2], format = data[3];
    const int blockWidth = data[4], blockHeight = data[5];
    data += 6;
    size -= 6;
    if (major != 0 || minor != 1 || blockWidth == 0 || blockHeight == 0 || (compression != 0 && compression != 1))
        return false;
    switch (format) {
    case 4:
        format_ = AV_PIX_FMT_PAL8;
        bytesPerPixel_ = 1;
        break;
    case 5:
        format_ = AV_PIX_FMT_RGB555LE;
        bytesPerPixel_ = 2;
        break;
    case 6:
        format_ = AV_PIX_FMT_RGB565LE;
        bytesPerPixel_ = 2;
        break;
    case 8:
        format_ = AV_PIX_FMT_BGR0;
        bytesPerPixel_ = 4;
        break;
    default:
        return false; // FFmpeg leaves out 24-bit and the formats under 8 bits
    }
    if (inflateReset(&zlib_->stream) != Z_OK || inflateValidate(&zlib_->stream, 0) != Z_OK)
        return false;
    compression_ = compression;
    blockWidth_ = blockWidth;
    blockHeight_ = blockHeight;
    blocksAcross_ = (width_ + blockWidth - 1) / blockWidth;
    blocksDown_ = (height_ + blockHeight - 1) / blockHeight;

    std::shared_ptr<BlockPicture> cleared = pictures_.unheld();
    cleared->format = format_;
    cleared->width = width_;
    cleared->height = height_;
    cleared->bytesPerPixel = bytesPerPixel_;
    // Cleared only should the rest of the packet be refused: a keyframe
    // writes every pixel.
    cleared->pixels.resize(std::size_t(width_) * std::size_t(height_) * std::size_t(bytesPerPixel_));
    cleared->number = pictures_.newNumber();
    cleared->whole = true;
    cleared->changed.clear();
    pictures_.setState(std::move(cleared));
    gotKeyframe_ = true;
    return true;
}

// Stored or zlib data into unpacked_, as far as FFmpeg's buffer reaches;
// zlib data's first `intoBytes` into `into` instead, when given, the rest
// after them into unpacked_, as if the two were one buffer.
//
// Encoders flush the zlib stream at each packet and never end it. A stream
// that ends anyway is taken as damaged at its end, since its check value is
// not known here: FFmpeg's decoder then refuses the packet too, unless the
// value happens to be right (the stream was ended on purpose, and its check
// value and the rest left whole).
bool ZmbvDecoder::unpack(const std::uint8_t* data, std::size_t size, std::uint8_t* into, std::size_t intoBytes)
{
    if (compression_ == 0) {
        if (size > unpackLimit_)
            return false;
        std::memcpy(unpacked_.get(), data, size);
        unpackedLength_ = size;
        return true;
    }
    z_stream& z = zlib_->stream;
    z.total_in = z.total_out = 0;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(std::min<std::size_t>(size, 0xFFFFFFFFu));
    if (into && intoBytes <= unpackLimit_) {
        z.next_out = into;
        z.avail_out = uInt(intoBytes);
        const int first = inflate(&z, Z_SYNC_FLUSH);
        if (first != Z_OK)
            return false;
        if (z.avail_out != 0) { // the input ran out
            unpackedLength_ = z.total_out;
            return true;
        }
        z.next_out = unpacked_.get();
        z.avail_out = uInt(unpackLimit_ - intoBytes);
        // Progress was made, so no progress now is no error of the whole.
        const int rest = inflate(&z, Z_SYNC_FLUSH);
        if (rest != Z_OK && rest != Z_BUF_ERROR)
            return false;
        unpackedLength_ = z.total_out;
        return true;
    }
    z.next_out = unpacked_.get();
    z.avail_out = uInt(unpackLimit_);
    if (inflate(&z, Z_SYNC_FLUSH) != Z_OK)
        return false;
    unpackedLength_ = z.total_out;
    return true;
}

// Writes every block the frame moves or XORs into `picture`, a copy of
// `before`, reading the moved pixels from `before`; outside the picture they
// are black. Blocks that stay as they are are not touched. False where the
// XOR data runs out: FFmpeg then refuses the packet, with the palette
// change made.
bool ZmbvDecoder::applyBlocks(BlockPicture& picture, const BlockPicture& before, std::uint8_t flags)
{
    const std::uint8_t* src = unpacked_.get();
    const std::uint8_t* const end = src + unpackedLength_;
    picture.changed.clear();
    picture.whole = false;
    if (format_ == AV_PIX_FMT_PAL8 && (flags & kPaletteChange)) {
        for (std::size_t i = 0; i < palette_.size(); ++i)
            palette_[i] ^= src[i];
        src += palette_.size();
    }
    const std::uint8_t* table = src;
    src += blockTableBytes(blocksAcross_ * blocksDown_);
    const std::size_t bytes = std::size_t(bytesPerPixel_);
    const std::size_t stride = std::size_t(width_) * bytes;
    std::size_t block = 0;
    for (int y = 0; y < height_; y += blockHeight_) {
        const int rows = std::min(blockHeight_, height_ - y);
        int run = -1; // where the written blocks of this band start
        for (int x = 0; x < width_; x += blockWidth_, block += 2) {
            const int first = std::int8_t(table[block]), second = std::int8_t(table[block + 1]);
            const bool xored = first & 1;
            const int dx = first >> 1, dy = second >> 1;
            if (dx == 0 && dy == 0 && !xored) {
                if (run >= 0)
                    picture.changed.add(y, run, x, rows);
                run = -1;
                continue;
            }
            if (run < 0)
                run = x;
            const int columns = std::min(blockWidth_, width_ - x);
            const std::size_t rowBytes = std::size_t(columns) * bytes;
            std::uint8_t* out = picture.pixels.data() + std::size_t(y) * stride + std::size_t(x) * bytes;
            const int mx = x + dx, my = y + dy;
            for (int j = 0; j < rows; ++j) {
                std::uint8_t* row = out + std::size_t(j) * stride;
                if (my + j < 0 || my + j >= height_) {
                    std::memset(row, 0, rowBytes);
                    continue;
                }
                const std::uint8_t* from = before.pixels.data() + std::size_t(my + j) * stride;
                if (mx >= 0 && mx + columns <= width_) {
                    std::memcpy(row, from + std::size_t(mx) * bytes, rowBytes);
                    continue;
                }
                for (int i = 0; i < columns; ++i) {
                    std::uint8_t* pixel = row + std::size_t(i) * bytes;
                    if (mx + i < 0 || mx + i >= width_)
                        std::memset(pixel, 0, bytes);
                    else
                        std::memcpy(pixel, from + std::size_t(mx + i) * bytes, bytes);
                }
            }
            if (xored) {
                if (std::size_t(end - src) < rowBytes * std::size_t(rows))
                    return false;
                for (int j = 0; j < rows; ++j, src += rowBytes) {
                    std::uint8_t* row = out + std::size_t(j) * stride;
                    for (std::size_t i = 0; i < rowBytes; ++i)
                        row[i] ^= src[i];
                }
            }
        }
        if (run >= 0)
            picture.changed.add(y, run, width_, rows);
    }
    return true;
}

} // namespace pladeno

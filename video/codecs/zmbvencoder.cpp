// ZMBV encoding by block compare: keyframes whole, inter frames as the XOR of
// the blocks that changed, one zlib stream from a keyframe to the next.
#include "video/codecs/zmbvencoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace pladeno {
namespace {

constexpr std::uint8_t kKeyframe = 1;
constexpr int kBlock = 16;
// The keyframe header: version 0.1, zlib, 32 bits a pixel, 16x16 blocks.
constexpr std::uint8_t kKeyframeHeader[6] = {0, 1, 1, 8, kBlock, kBlock};
// A screen compresses well at any level; higher levels cost several times
// the time for a few per cent of a keyframe's size.
constexpr int kLevel = 6;
// A keyframe is a whole picture, deflated while the next frames wait for the
// encoder, each one a held screen grab (33 MB at 3840x2160): at the fastest
// level it takes half the time, and the file grows by a few kilobytes every
// keyframe interval.
constexpr int kKeyframeLevel = 1;

// XORs `bytes` (a multiple of 4) of `a` and `b` into `out`.
void xorBytes(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(out + i, &x, 8);
    }
    for (; i < bytes; i += 4) {
        std::uint32_t x, y;
        std::memcpy(&x, a + i, 4);
        std::memcpy(&y, b + i, 4);
        x ^= y;
        std::memcpy(out + i, &x, 4);
    }
}

} // namespace

struct ZmbvEncoder::Private {
    int width = 0;
    int height = 0;
    int keyInterval = 1;
    int blocksAcross = 0;
    int blocksDown = 0;
    std::size_t rowBytes = 0;
    // The picture the decoder holds after the last packet: the caller's, or
    // `own` (rows rowBytes apart), made only once a caller wants a copy.
    const std::uint8_t* previous = nullptr;
    std::ptrdiff_t previousStride = 0;
    std::unique_ptr<std::uint8_t[]> own;
    // The block table: per block (dx << 1 | xored, dy << 1), padded to four bytes.
    std::vector<std::uint8_t> table;
    // The XOR data of one band of blocks, deflated band by band.
    std::unique_ptr<std::uint8_t[]> band;
    std::unique_ptr<std::uint8_t[]> out;
    std::size_t outCapacity = 0;
    std::size_t outSize = 0;
    z_stream zlib{};
    bool zlibReady = false;
    int level = kLevel;
    int sinceKeyframe = 0;
    bool needKeyframe = true;

    void append(const std::uint8_t* bytes, std::size_t n)
    {
        reserve(outSize + n);
        std::memcpy(out.get() + outSize, bytes, n);
        outSize += n;
    }

    void reserve(std::size_t wanted)
    {
        if (wanted <= outCapacity)
            return;
        const std::size_t capacity = std::max(wanted, std::max<std::size_t>(outCapacity * 2, 64 * 1024));
        std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[capacity]);
        if (outSize)
            std::memcpy(bigger.get(), out.get(), outSize);
        out = std::move(bigger);
        outCapacity = capacity;
    }

    // Feeds `n` bytes to the stream; with Z_SYNC_FLUSH everything fed so far
    // is out, ending on a byte boundary, as the decoder's inflate expects.
    bool deflateBytes(const std::uint8_t* bytes, std::size_t n, int flush)
    {
        zlib.next_in = const_cast<Bytef*>(bytes);
        zlib.avail_in = uInt(n);
        for (;;) {
            reserve(outSize + std::max<std::size_t>(n / 2, 16 * 1024));
            zlib.next_out = out.get() + outSize;
            zlib.avail_out = uInt(std::min<std::size_t>(outCapacity - outSize, 0x40000000));
            const uInt room = zlib.avail_out;
            const int r = deflate(&zlib, flush);
            outSize += room - zlib.avail_out;
            if (r != Z_OK && r != Z_BUF_ERROR)
                return false;
            if (zlib.avail_in == 0 && zlib.avail_out != 0)
                return true;
        }
    }

    // Sets the level from the next byte fed on; what the stream held before is
    // deflated at the old level, and any bytes that makes are this packet's.
    bool setLevel(int wanted)
    {
        if (wanted == level)
            return true;
        reserve(outSize + 64 * 1024);
        zlib.next_out = out.get() + outSize;
        zlib.avail_out = uInt(std::min<std::size_t>(outCapacity - outSize, 0x40000000));
        const uInt room = zlib.avail_out;
        const int r = deflateParams(&zlib, wanted, Z_DEFAULT_STRATEGY);
        outSize += room - zlib.avail_out;
        if (r != Z_OK)
            return false;
        level = wanted;
        return true;
    }

    // `copyTo`, when given, is made the picture as it goes (rows rowBytes apart).
    bool encodeKeyframe(const std::uint8_t* picture, std::ptrdiff_t stride, std::uint8_t* copyTo)
    {
        const std::uint8_t flags = kKeyframe;
        append(&flags, 1);
        append(kKeyframeHeader, sizeof kKeyframeHeader);
        if (deflateReset(&zlib) != Z_OK || !setLevel(kKeyframeLevel))
            return false;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = picture + stride * y;
            if (!deflateBytes(row, rowBytes, Z_NO_FLUSH))
                return false;
            if (copyTo)
                std::memcpy(copyTo + rowBytes * std::size_t(y), row, rowBytes);
        }
        return deflateBytes(nullptr, 0, Z_SYNC_FLUSH);
    }

    // Marks in the table each block whose bytes differ from `previous`.
    // Rows alike in whole are passed over with one compare.
    void findChangedBlocks(const std::uint8_t* picture, std::ptrdiff_t stride)
    {
        std::fill(table.begin(), table.end(), std::uint8_t(0));
        for (int by = 0; by < blocksDown; ++by) {
            std::uint8_t* entries = table.data() + std::size_t(by) * std::size_t(blocksAcross) * 2;
            const int top = by * kBlock;
            const int rows = std::min(kBlock, height - top);
            int unchanged = blocksAcross;
            for (int j = 0; j < rows && unchanged > 0; ++j) {
                const std::uint8_t* now = picture + stride * (top + j);
                const std::uint8_t* before = previous + previousStride * (top + j);
                if (std::memcmp(now, before, rowBytes) == 0)
                    continue;
                for (int bx = 0; bx < blocksAcross; ++bx) {
                    if (entries[2 * bx])
                        continue;
                    const std::size_t at = std::size_t(bx) * kBlock * 4;
                    const std::size_t bytes = std::size_t(std::min(kBlock, width - bx * kBlock)) * 4;
                    if (std::memcmp(now + at, before + at, bytes) != 0) {
                        entries[2 * bx] = 1; // XORed, no motion
                        --unchanged;
                    }
                }
            }
        }
    }

    // `copyTo`, when given, is the previous picture and takes the blocks that changed.
    bool encodeInterFrame(const std::uint8_t* picture, std::ptrdiff_t stride, std::uint8_t* copyTo)
    {
        const std::uint8_t flags = 0;
        append(&flags, 1);
        if (!setLevel(kLevel))
            return false;
        findChangedBlocks(picture, stride);
        if (!deflateBytes(table.data(), table.size(), Z_NO_FLUSH))
            return false;
        for (int by = 0; by < blocksDown; ++by) {
            const std::uint8_t* entries = table.data() + std::size_t(by) * std::size_t(blocksAcross) * 2;
            const int top = by * kBlock;
            const int rows = std::min(kBlock, height - top);
            std::size_t filled = 0;
            for (int bx = 0; bx < blocksAcross; ++bx) {
                if (!entries[2 * bx])
                    continue;
                const std::size_t at = std::size_t(bx) * kBlock * 4;
                const std::size_t bytes = std::size_t(std::min(kBlock, width - bx * kBlock)) * 4;
                for (int j = 0; j < rows; ++j) {
                    const std::uint8_t* now = picture + stride * (top + j) + at;
                    const std::uint8_t* before = previous + previousStride * (top + j) + at;
                    xorBytes(band.get() + filled, now, before, bytes);
                    if (copyTo)
                        std::memcpy(copyTo + rowBytes * std::size_t(top + j) + at, now, bytes);
                    filled += bytes;
                }
            }
            if (filled && !deflateBytes(band.get(), filled, Z_NO_FLUSH))
                return false;
        }
        return deflateBytes(nullptr, 0, Z_SYNC_FLUSH);
    }
};

ZmbvEncoder::ZmbvEncoder(int width, int height, int keyInterval) : d(std::make_unique<Private>())
{
    d->width = width;
    d->height = height;
    d->keyInterval = std::max(1, keyInterval);
    d->blocksAcross = (width + kBlock - 1) / kBlock;
    d->blocksDown = (height + kBlock - 1) / kBlock;
    d->rowBytes = std::size_t(width) * 4;
    d->band.reset(new std::uint8_t[d->rowBytes * kBlock]);
    d->table.resize((std::size_t(d->blocksAcross) * std::size_t(d->blocksDown) * 2 + 3) & ~std::size_t(3));
    if (deflateInit(&d->zlib, kLevel) != Z_OK)
        throw std::bad_alloc();
    d->zlibReady = true;
}

ZmbvEncoder::~ZmbvEncoder()
{
    if (d->zlibReady)
        deflateEnd(&d->zlib);
}

bool ZmbvEncoder::encode(const std::uint8_t* bgr0, std::ptrdiff_t stride, Previous previous)
{
    d->outSize = 0;
    keyframe_ = d->needKeyframe || d->sinceKeyframe == 0;
    if (keyframe_)
        d->sinceKeyframe = 0;
    d->sinceKeyframe = (d->sinceKeyframe + 1) % d->keyInterval;
    const bool copied = previous == Previous::Copied;
    if (copied && !d->own) {
        // Left as it comes: every byte is written before it is read.
        d->own.reset(new (std::nothrow) std::uint8_t[d->rowBytes * std::size_t(d->height)]);
        if (!d->own) {
            d->needKeyframe = true;
            return false;
        }
    }
    // A copy of our own is brought up to date block by block when it holds
    // the picture before, else made whole.
    const bool byBlocks = copied && !keyframe_ && d->previous == d->own.get();
    std::uint8_t* copyTo = copied && (keyframe_ || byBlocks) ? d->own.get() : nullptr;
    bool ok = keyframe_ ? d->encodeKeyframe(bgr0, stride, copyTo) : d->encodeInterFrame(bgr0, stride, copyTo);
    if (ok && copied && !copyTo)
        for (int y = 0; y < d->height; ++y)
            std::memcpy(d->own.get() + d->rowBytes * std::size_t(y), bgr0 + stride * y, d->rowBytes);
    if (copied) {
        d->previous = d->own.get();
        d->previousStride = std::ptrdiff_t(d->rowBytes);
    } else {
        d->own.reset();
        d->previous = bgr0;
        d->previousStride = stride;
    }
    // A failure midway leaves the stream and the picture before half made.
    d->needKeyframe = !ok;
    if (!ok)
        d->outSize = 0;
    return ok;
}

const std::uint8_t* ZmbvEncoder::packet() const
{
    return d->out.get();
}

std::size_t ZmbvEncoder::packetSize() const
{
    return d->outSize;
}

} // namespace pladeno

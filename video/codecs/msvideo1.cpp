// Walking the block codes of a 16-bit MS Video 1 packet and writing each coded
// block into the converted picture.
#include "video/codecs/msvideo1.h"

#include <cstring>
#include <vector>

namespace pladeno {

bool msvideo1TakesPacket(std::size_t size, int width, int height)
{
    return size > 0 && size >= std::size_t(width / 4) * std::size_t(height / 4) / 512;
}

void applyMsvideo1Packet(const std::uint8_t* data, std::size_t size, QImage& picture, RowSpans& changed)
{
    if (picture.format() != QImage::Format_RGB32)
        return;
    using Pixel = std::uint32_t;
    const long blocksWide = picture.width() / 4;
    const long blocksHigh = picture.height() / 4;
    const long blocks = blocksWide * blocksHigh;
    std::uint8_t* bits = sharedBits(picture);
    const std::ptrdiff_t stride = picture.bytesPerLine();
    const auto colour = [](std::uint16_t v) { return rgb555ToRgb32(v); };
    const auto colourAt = [&](const std::uint8_t* p) { return colour(std::uint16_t(p[0] | p[1] << 8)); };
    // Runs of changed blocks, in pixels, in the stream's order: the bottom
    // band first, each band left to right. Encoders code many blocks again
    // as they were (they measure their error against the source).
    struct Run {
        int band, from, to;
    };
    std::vector<Run> runs;
    std::size_t at = 0;
    long row = 0, column = 0; // of `block`, bands counted from the bottom
    for (long block = 0; block < blocks;) {
        if (size - at < 2)
            break;
        const std::uint8_t low = data[at], high = data[at + 1];
        at += 2;
        if ((high & 0xFC) == 0x84) {
            // Passes over as many blocks as it counts, this one first; a
            // count of zero passes over the rest of the frame.
            const long count = long(high - 0x84) * 256 + low;
            if (count == 0)
                break;
            block += count;
            for (column += count; column >= blocksWide; column -= blocksWide)
                ++row;
            continue;
        }
        // The block's rows from its bottom one up, and for each pixel the
        // colour its flag bit picks (set: the first): the flags run from the
        // bottom left pixel, row by row. Eight colours give each quarter of
        // the block a pair: bottom left, bottom right, top left, top right.
        const int band = int(blocksHigh - 1 - row);
        const int x = int(column) * 4;
        std::uint8_t* bottom = bits + std::ptrdiff_t(band * 4 + 3) * stride + std::ptrdiff_t(x) * std::ptrdiff_t(sizeof(Pixel));
        const auto rowAt = [&](int line) { return reinterpret_cast<Pixel*>(bottom - line * stride); };
        constexpr int kWords = int(sizeof(Pixel)) / 2; // 64-bit words a row of the block
        std::uint64_t was[4][kWords];
        for (int line = 0; line < 4; ++line)
            std::memcpy(was[line], rowAt(line), sizeof was[line]);
        if (high >= 0x80) {
            const Pixel c = colour(std::uint16_t(high << 8 | low));
            for (int line = 0; line < 4; ++line) {
                Pixel* to = rowAt(line);
                to[0] = to[1] = to[2] = to[3] = c;
            }
        } else {
            if (size - at < 4)
                break;
            const bool eight = data[at + 1] & 0x80;
            if (eight && size - at < 16)
                break;
            Pixel colours[8];
            for (int i = 0; i < (eight ? 8 : 2); ++i)
                colours[i] = colourAt(data + at + 2 * i);
            at += eight ? 16 : 4;
            unsigned flags = unsigned(high) << 8 | low;
            for (int line = 0; line < 4; ++line, flags >>= 4) {
                Pixel* to = rowAt(line);
                const Pixel* pair = eight ? colours + ((line & 2) << 1) : colours;
                const Pixel* right = eight ? pair + 2 : pair;
                to[0] = flags & 1 ? pair[0] : pair[1];
                to[1] = flags & 2 ? pair[0] : pair[1];
                to[2] = flags & 4 ? right[0] : right[1];
                to[3] = flags & 8 ? right[0] : right[1];
            }
        }
        std::uint64_t differs = 0;
        for (int line = 0; line < 4; ++line) {
            std::uint64_t now[kWords];
            std::memcpy(now, rowAt(line), sizeof now);
            for (int k = 0; k < kWords; ++k)
                differs |= now[k] ^ was[line][k];
        }
        if (differs) {
            if (!runs.empty() && runs.back().band == band && runs.back().to == x)
                runs.back().to = x + 4;
            else
                runs.push_back({band, x, x + 4});
        }
        ++block;
        if (++column == blocksWide) {
            column = 0;
            ++row;
        }
    }
    // Top to bottom: the bands from the last, each left to right.
    for (std::size_t end = runs.size(); end > 0;) {
        std::size_t start = end - 1;
        while (start > 0 && runs[start - 1].band == runs[end - 1].band)
            --start;
        for (std::size_t i = start; i < end; ++i)
            changed.add(runs[i].band * 4, runs[i].from, runs[i].to, 4);
        end = start;
    }
}

} // namespace pladeno

// Walking the block codes of a 16-bit MS Video 1 packet and writing each coded
// block into the converted picture.
#include "platform/msvideo1.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace pladeno {
namespace {

std::uint32_t colourAt(const std::uint8_t* p)
{
    return rgb555ToRgb32(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8);
}

} // namespace

void applyMsvideo1Packet(const std::uint8_t* data, std::size_t size, QImage& picture, RowSpans& changed)
{
    const long blocksWide = picture.width() / 4;
    const long blocksHigh = picture.height() / 4;
    const long blocks = blocksWide * blocksHigh;
    if (blocks == 0 || picture.format() != QImage::Format_RGB32)
        return;
    uchar* bits = sharedBits(picture);
    const qsizetype stride = picture.bytesPerLine();
    // Each band's written stretch, in pixels; the stream codes the bottom
    // band first, each band left to right.
    std::vector<std::pair<int, int>> stretch(std::size_t(blocksHigh), {INT_MAX, INT_MIN});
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
        uchar* bottom = bits + qsizetype(band * 4 + 3) * stride + qsizetype(x) * 4;
        const auto rowAt = [&](int line) { return reinterpret_cast<std::uint32_t*>(bottom - line * stride); };
        if (high >= 0x80) {
            const std::uint32_t c = rgb555ToRgb32(std::uint32_t(high) << 8 | low);
            for (int line = 0; line < 4; ++line) {
                std::uint32_t* to = rowAt(line);
                to[0] = to[1] = to[2] = to[3] = c;
            }
        } else {
            if (size - at < 4)
                break;
            const bool eight = data[at + 1] & 0x80;
            if (eight && size - at < 16)
                break;
            std::uint32_t colours[8];
            for (int i = 0; i < (eight ? 8 : 2); ++i)
                colours[i] = colourAt(data + at + 2 * i);
            at += eight ? 16 : 4;
            unsigned flags = unsigned(high) << 8 | low;
            for (int line = 0; line < 4; ++line, flags >>= 4) {
                std::uint32_t* to = rowAt(line);
                const std::uint32_t* pair = eight ? colours + ((line & 2) << 1) : colours;
                const std::uint32_t* right = eight ? pair + 2 : pair;
                to[0] = flags & 1 ? pair[0] : pair[1];
                to[1] = flags & 2 ? pair[0] : pair[1];
                to[2] = flags & 4 ? right[0] : right[1];
                to[3] = flags & 8 ? right[0] : right[1];
            }
        }
        std::pair<int, int>& s = stretch[std::size_t(band)];
        s.first = std::min(s.first, x);
        s.second = std::max(s.second, x + 4);
        ++block;
        if (++column == blocksWide) {
            column = 0;
            ++row;
        }
    }
    for (int band = 0; band < int(blocksHigh); ++band) {
        const auto [from, to] = stretch[std::size_t(band)];
        if (from < to)
            changed.add(band * 4, from, to, 4);
    }
}

} // namespace pladeno

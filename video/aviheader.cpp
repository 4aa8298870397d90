// Walks the RIFF chunks of an AVI file for the raw video stream header. Every
// size in the file is checked against the bytes really there; a hostile or
// damaged file only yields less information.
#include "video/aviheader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace pladeno {
namespace {

// A walk never looks at more than this many chunks, so a file made of
// millions of empty chunks costs little.
constexpr int kMaxChunks = 100000;
// The header list is small in real files (a few kB with an OpenDML index).
constexpr std::uint64_t kMaxHeaderList = 16u << 20;

std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
// Builds the value byte by byte, so the result doesn't depend on the host's byte order or on p
// being aligned. The caller must have four readable bytes there.
std::uint32_t le32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift: a top byte of 0x80 or more shifted by 24
    // as an int would run into the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// What the walk reads from, so that one Walker serves both a buffer and a file. A read that
// doesn't fit fails as a whole, and the walk takes that as the end of what it can learn.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `n` bytes at `offset`, or false.
    virtual bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) = 0;
};

class SpanSource : public ByteSource {
public:
    // Keeps only a view: the bytes must outlive the source.
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override
    {
        // The offset is tested first so that the subtraction can't wrap, and offset + n is never
        // formed, as it could overflow. With 10 bytes, offset 8 and n 4, 4 > 2 refuses the read.
        if (offset > bytes_.size() || n > bytes_.size() - offset)
            return false;
        std::memcpy(out, bytes_.data() + offset, n);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

class FileSource : public ByteSource {
public:
    // The stream is borrowed and must outlive the source. The size is the one measured at opening
    // and bounds every read.
    FileSource(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override
    {
        if (offset > size_ || n > size_ - offset)
            return false;
        // An earlier short read leaves the fail bit set, and then seekg would not move.
        in_.clear();
        in_.seekg(std::streamoff(offset));
        in_.read(reinterpret_cast<char*>(out), std::streamsize(n));
        // Fewer bytes can arrive than the size promised, for instance when the file shrank after
        // it was measured.
        return in_.gcount() == std::streamsize(n);
    }

private:
    std::ifstream& in_;
    std::uint64_t size_;
};

// Space counts as printable, since codes such as "AVI " are filled up with it. A zero pad byte
// doesn't, which is what lets next() tell padding from a code.
bool printableFourCC(const std::uint8_t* p)
{
    return std::all_of(p, p + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7f; });
}

struct Chunk {
    std::uint32_t id = 0;
    std::uint32_t listType = 0; // for LIST and RIFF
    std::uint64_t dataStart = 0;
    std::uint64_t dataEnd = 0; // as the size field claims
};

// The header list (`hdrl` contents): finds the first video stream.
void parseHeaderList(std::span<const std::uint8_t> list, AviFileHeader& out)
{
    // Counts every `strl`, even one without a usable `strh`: with an audio stream first, the video
    // stream gets number 1.
    int streamNumber = 0;
    std::size_t pos = 0;
    for (int guard = 0; guard < kMaxChunks && list.size() - pos >= 8; ++guard) {
        const std::uint8_t* p = list.data() + pos;
        const std::uint32_t id = le32(p);
        // A size that runs past the list is cut to what is left, so a damaged last chunk is still
        // read as far as it goes. The 8 can be taken off because the loop condition guarantees a
        // whole chunk header.
        const std::size_t size = std::min<std::size_t>(le32(p + 4), list.size() - pos - 8);
        if (id == fourCC("LIST") && size >= 4 && le32(p + 8) == fourCC("strl")) {
            // Skips id, size and list type (12 bytes). The type's 4 bytes are part of the size,
            // hence size - 4; the size test above keeps that from wrapping.
            std::span<const std::uint8_t> strl = list.subspan(pos + 12, size - 4);
            std::optional<AviStreamHeader> strh;
            bool hasFormat = false;
            std::int32_t width = 0, height = 0;
            bool hasSuperIndex = false;
            std::size_t q = 0;
            for (int inner = 0; inner < kMaxChunks && strl.size() - q >= 8; ++inner) {
                const std::uint8_t* c = strl.data() + q;
                const std::uint32_t cid = le32(c);
                const std::size_t csize = std::min<std::size_t>(le32(c + 4), strl.size() - q - 8);
                const std::uint8_t* d = c + 8;
                // 48 bytes reach to the end of dwSampleSize. The first chunk long enough counts,
                // and later ones are ignored.
                if (cid == fourCC("strh") && csize >= 48 && !strh) {
                    AviStreamHeader h;
                    h.fccType = le32(d);
                    h.fccHandler = le32(d + 4);
                    h.dwFlags = le32(d + 8);
                    h.wPriority = le16(d + 12);
                    h.wLanguage = le16(d + 14);
                    h.dwInitialFrames = le32(d + 16);
                    h.dwScale = le32(d + 20);
                    h.dwRate = le32(d + 24);
                    h.dwStart = le32(d + 28);
                    h.dwLength = le32(d + 32);
                    h.dwSuggestedBufferSize = le32(d + 36);
                    h.dwQuality = le32(d + 40);
                    h.dwSampleSize = le32(d + 44);
                    // The frame rectangle takes the last 8 of the 56 bytes. A shorter header
                    // leaves it at zero.
                    if (csize >= 56) {
                        h.rcLeft = std::int16_t(le16(d + 48));
                        h.rcTop = std::int16_t(le16(d + 50));
                        h.rcRight = std::int16_t(le16(d + 52));
                        h.rcBottom = std::int16_t(le16(d + 54));
                    }
                    strh = h;
                } else if (cid == fourCC("strf") && csize >= 12 && !hasFormat) {
                    hasFormat = true;
                    width = std::int32_t(le32(d + 4));
                    // Widened to 64 bits because the lowest 32-bit value has no positive
                    // counterpart: -2147483648 becomes 2147483648 and is then capped at
                    // 2147483647.
                    const std::int64_t h = std::int32_t(le32(d + 8));
                    height = std::int32_t(std::min<std::int64_t>(h < 0 ? -h : h, INT32_MAX));
                } else if (cid == fourCC("indx") && csize >= 8) {
                    hasSuperIndex = le32(d + 4) > 0; // nEntriesInUse
                }
                // An odd size is followed by a pad byte: 5 bytes of data give a step of 14. If the
                // pad would lie beyond the end, the walk stops, so q never passes the end and the
                // subtractions stay in range.
                const std::size_t step = 8 + csize + (csize & 1);
                if (step > strl.size() - q)
                    break;
                q += step;
            }
            // Judged only once the whole `strl` is read, so `strf` and `indx` may stand before or
            // after `strh`.
            if (strh && strh->fccType == fourCC("vids") && !out.video) {
                AviVideoHeader v;
                v.strh = *strh;
                v.streamNumber = streamNumber;
                v.hasFormat = hasFormat;
                v.formatWidth = width;
                v.formatHeight = height;
                out.video = v;
                // Only the chosen stream's index counts; an `indx` of an audio stream is dropped
                // here.
                out.hasIndex = out.hasIndex || hasSuperIndex;
            }
            ++streamNumber;
        }
        const std::size_t step = 8 + size + (size & 1);
        if (step > list.size() - pos)
            break;
        pos += step;
    }
}

class Walker {
public:
    explicit Walker(ByteSource& src) : src_(src) {}

    // The chunk whose header starts at `offset`, if its header is there.
    std::optional<Chunk> chunkAt(std::uint64_t offset)
    {
        std::uint8_t h[12];
        if (!src_.read(offset, 8, h))
            return std::nullopt;
        Chunk c;
        c.id = le32(h);
        c.dataStart = offset + 8;
        // Computed in 64 bits, so a size near 4 GB doesn't wrap. The end isn't cut to the file:
        // walk() compares the two to detect truncation.
        c.dataEnd = c.dataStart + le32(h + 4);
        if ((c.id == fourCC("LIST") || c.id == fourCC("RIFF")) && src_.read(offset + 8, 4, h + 8))
            c.listType = le32(h + 8);
        return c;
    }

    // Where the chunk after `c` starts. Chunks are padded to an even size, but
    // some writers forget the pad byte: follow whichever place holds a chunk.
    std::uint64_t next(const Chunk& c)
    {
        // The difference is the size field itself. For 5 bytes at 100 the data ends at 105, and
        // the next chunk is looked for at 106 first, then at 105. If neither holds a code, as at
        // the end of the file, the padded place is returned.
        if ((c.dataEnd - c.dataStart) % 2 == 0)
            return c.dataEnd;
        std::uint8_t a[4], b[4];
        const bool padded = src_.read(c.dataEnd + 1, 4, a) && printableFourCC(a);
        if (!padded && src_.read(c.dataEnd, 4, b) && printableFourCC(b))
            return c.dataEnd;
        return c.dataEnd + 1;
    }

    AviFileHeader walk()
    {
        AviFileHeader out;
        const std::uint64_t size = src_.size();
        const std::optional<Chunk> riff = chunkAt(0);
        // A file under 12 bytes has list type 0 and is refused here too.
        if (!riff || riff->id != fourCC("RIFF") || riff->listType != fourCC("AVI "))
            return out;
        out.isAvi = true;
        std::uint64_t riffEnd = riff->dataEnd;
        if (riffEnd == riff->dataStart) // never finished by its writer
            riffEnd = size;
        if (riffEnd > size) {
            out.truncated = true;
            riffEnd = size;
        }

        bool seenHeaderList = false;
        bool hasIdx1 = false;
        // Past "RIFF", its size and "AVI ". Only top-level chunks are visited: next() jumps over a
        // list's contents, so the picture data is never read.
        std::uint64_t offset = 12;
        for (int guard = 0; guard < kMaxChunks && offset + 8 <= riffEnd; ++guard) {
            const std::optional<Chunk> c = chunkAt(offset);
            if (!c)
                break;
            if (c->dataEnd > size)
                out.truncated = true;
            if (c->id == fourCC("LIST") && c->listType == fourCC("hdrl") && !seenHeaderList) {
                seenHeaderList = true;
                // A list cut off by the end of the file or by the cap is still parsed as far as it
                // reaches.
                const std::uint64_t end = std::min({c->dataEnd, size, c->dataStart + 4 + kMaxHeaderList});
                if (end > c->dataStart + 4) {
                    std::vector<std::uint8_t> list(std::size_t(end - c->dataStart - 4));
                    if (src_.read(c->dataStart + 4, list.size(), list.data()))
                        parseHeaderList(list, out);
                }
            } else if (c->id == fourCC("idx1") && c->dataEnd - c->dataStart >= 16 && c->dataEnd <= size) {
                // One index entry is 16 bytes, so a shorter chunk has none. One cut off by the end
                // of the file doesn't count either.
                hasIdx1 = true;
            }
            const std::uint64_t following = next(*c);
            if (following <= offset)
                break;
            offset = following;
        }

        // OpenDML files go on in further RIFF chunks ("AVIX"); only their
        // completeness matters here.
        offset = next(*riff);
        // With a RIFF size of 0 this starts at offset 8, where "AVI " stands instead of "RIFF",
        // and the loop ends at once.
        for (int guard = 0; guard < kMaxChunks && offset < size; ++guard) {
            const std::optional<Chunk> c = chunkAt(offset);
            if (!c) {
                out.truncated = true; // a partial chunk header
                break;
            }
            // Other data after the last RIFF isn't taken as a sign of truncation.
            if (c->id != fourCC("RIFF"))
                break;
            if (c->dataEnd > size) {
                out.truncated = true;
                break;
            }
            const std::uint64_t following = next(*c);
            if (following <= offset)
                break;
            offset = following;
        }

        out.hasIndex = out.hasIndex || hasIdx1;
        return out;
    }

private:
    ByteSource& src_;
};

} // namespace

AviFileHeader parseAviHeader(std::span<const std::uint8_t> bytes)
{
    SpanSource src(bytes);
    return Walker(src).walk();
}

std::optional<AviFileHeader> readAviHeader(const std::string& path)
{
    // Opening a FIFO (or a device) named like the video would block the
    // player for good before it has shown anything.
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 when the seek or the stream failed.
    if (size < 0)
        return std::nullopt;
    FileSource src(in, std::uint64_t(size));
    return Walker(src).walk();
}

} // namespace pladeno

/*
 * Builds a classic zip archive in one pass over the entries. writeZip reads an entry's content,
 * compresses it if that makes it smaller, writes the local header and the data, and keeps a
 * Written record; the central directory is made from those records. The running offset ties the
 * parts together: it places the entries and, after the loop, the directory. The bytes go through a
 * QSaveFile, so the target changes at commit.
 */
#include "export/zipwriter.h"

#include "base/errors.h"

#include <QFile>
#include <QSaveFile>

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace pladeno::web {

namespace {

constexpr std::uint16_t kVersionNeeded = 20;        // 2.0: deflate and folders
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20; // Unix, so the modes below count
constexpr std::uint16_t kUtf8Names = 1 << 11;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kDosTime = 0;                // 00:00:00
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01
constexpr std::uint32_t kFileMode = 0100644;

// Zip numbers are little-endian, and just the low 16 bits of v are written: 0x04034b50 through
// put32 comes out as the bytes 50 4b 03 04.
void put16(QByteArray& to, std::uint32_t v)
{
    to.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void put32(QByteArray& to, std::uint32_t v)
{
    put16(to, v & 0xffff);
    put16(to, v >> 16);
}

// Raw deflate (no zlib header), as zip holds it.
QByteArray deflated(const QByteArray& bytes)
{
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error("zlib: cannot start compressing");
    // deflateBound gives an upper limit for the compressed size, so a single call with Z_FINISH
    // has room to finish, and any status but Z_STREAM_END is a failure.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    const uLong written = z.total_out;
    // Runs before the status is checked, so that zlib's memory is released on failure too.
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw Error("zlib: compressing failed");
    out.truncate(qsizetype(written));
    return out;
}

struct Written {
    std::string path;
    std::uint16_t method = kStored;
    std::uint32_t crc = 0;
    std::uint32_t packed = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// The 24 bytes that a local header and a directory entry have in common, in the order the format
// fixes. Filling both from one record keeps them in agreement.
void putHeaderTail(QByteArray& to, const Written& w)
{
    put16(to, kUtf8Names);
    put16(to, w.method);
    put16(to, kDosTime);
    put16(to, kDosDate);
    put32(to, w.crc);
    put32(to, w.packed);
    put32(to, w.size);
    put16(to, std::uint32_t(w.path.size()));
    put16(to, 0); // no extra field
}

} // namespace

void writeZip(const std::vector<ZipEntry>& entries, const std::string& out)
{
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
    // The largest value of a count, size or offset field points readers to the zip64 extension, so
    // it is refused itself: 65,534 entries is the most that passes.
    if (entries.size() >= 0xffff)
        throw Error(out + ": too many files for a zip archive");
    QSaveFile file(QString::fromStdString(out));
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(out + ": " + file.errorString().toStdString());
    const auto write = [&](const QByteArray& bytes) {
        if (file.write(bytes) != bytes.size())
            throw Error(out + ": " + file.errorString().toStdString());
    };

    std::vector<Written> written;
    std::uint64_t offset = 0;
    for (const ZipEntry& entry : entries) {
        QByteArray bytes = entry.bytes;
        if (!entry.sourceFile.empty()) {
            QFile source(QString::fromStdString(entry.sourceFile));
            if (!source.open(QIODevice::ReadOnly))
                throw Error(entry.sourceFile + ": " + source.errorString().toStdString());
            bytes = source.readAll();
        }
        if (std::uint64_t(bytes.size()) >= kLimit || entry.path.size() >= 0xffff)
            throw Error(out + ": " + entry.path + " is too large for a zip archive");
        Written w;
        w.path = entry.path;
        w.size = std::uint32_t(bytes.size());
        w.crc = std::uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                                    uInt(bytes.size())));
        QByteArray data = bytes;
        // Deflating nothing still yields a few bytes, so empty content stays stored, as does
        // content that does not shrink. The CRC and w.size describe the bytes before packing,
        // w.packed those written.
        if (!entry.store && !bytes.isEmpty()) {
            QByteArray packed = deflated(bytes);
            if (packed.size() < bytes.size()) {
                data = std::move(packed);
                w.method = kDeflated;
            }
        }
        w.packed = std::uint32_t(data.size());
        // An entry's start must fit in 32 bits. With a 10-byte path the header takes 30 + 10
        // bytes, so 100 bytes of data move the offset from 0 to 140.
        if (offset >= kLimit)
            throw Error(out + ": too large for a zip archive");
        w.offset = std::uint32_t(offset);

        QByteArray header;
        put32(header, 0x04034b50);
        put16(header, kVersionNeeded);
        putHeaderTail(header, w);
        header.append(entry.path.data(), qsizetype(entry.path.size()));
        write(header);
        write(data);
        offset += std::uint64_t(header.size()) + std::uint64_t(data.size());
        written.push_back(std::move(w));
    }

    QByteArray directory;
    for (const Written& w : written) {
        put32(directory, 0x02014b50);
        put16(directory, kVersionMadeBy);
        put16(directory, kVersionNeeded);
        putHeaderTail(directory, w);
        put16(directory, 0); // no comment
        put16(directory, 0); // disk 0
        put16(directory, 0); // no internal attributes
        // For entries marked as made on Unix, the upper 16 bits of the external attributes hold
        // the file mode, hence the shift.
        put32(directory, kFileMode << 16);
        put32(directory, w.offset);
        directory.append(w.path.data(), qsizetype(w.path.size()));
    }
    // offset is now where the directory starts; its end must stay under the limit as well.
    if (offset + std::uint64_t(directory.size()) >= kLimit)
        throw Error(out + ": too large for a zip archive");
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0); // this disk
    put16(end, 0); // the directory's disk
    put16(end, std::uint32_t(written.size()));
    put16(end, std::uint32_t(written.size()));
    put32(end, std::uint32_t(directory.size()));
    put32(end, std::uint32_t(offset));
    put16(end, 0); // no comment
    write(directory);
    write(end);
    // Set before commit, so the file already has these permissions when it appears under its final
    // name.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (!file.commit())
        throw Error(out + ": " + file.errorString().toStdString());
}

} // namespace pladeno::web

#include "platform/picturefile.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/windows1252.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pladeno {

namespace {

// The picture kind by its signature; an empty result for anything else.
QByteArray pictureFormat(const QByteArray& head)
{
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    return {};
}

// Qt's own allocation limit. Beyond it a file must be long enough to hold
// what its header claims: Qt's bitmap and JPEG readers fill a truncated
// picture in silently, so a few hundred bytes would otherwise cost a
// gigabyte and seconds.
constexpr int kQtDefaultLimitMiB = 128;

bool fileCanHold(const QByteArray& format, const QByteArray& head, qint64 fileSize, QSize size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    auto word = [&](int at, int bytes) {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | static_cast<quint8>(head.at(at + i));
        return value;
    };
    if (format == "bmp" && head.size() >= 34) {
        const quint32 compression = word(30, 4);
        // Uncompressed rows (plain, with bit masks, or with alpha masks) are
        // all in the file; run-length ones fall to the bound below.
        if (compression == 0 || compression == 3 || compression == 6) {
            const qint64 stride = (qint64(size.width()) * word(28, 2) + 31) / 32 * 4;
            return fileSize >= qint64(word(10, 4)) + stride * size.height();
        }
    }
    // No reader packs more than a few thousand pixels into a byte (deflate
    // stops near 1000 bytes to one, LZW and JPEG far below).
    return fileSize >= pixels / 8192;
}

// Bitmaps written with an alpha mask but no alpha (all bytes zero) are
// opaque pictures to the programs that made them.
QImage opaqueWhenAlphaIsEmpty(QImage picture)
{
    if (!picture.hasAlphaChannel())
        return picture;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return picture;
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    picture.reinterpretAsFormat(QImage::Format_RGB32);
    return picture;
}

// The entries of `folder` other than folders, by name, in byte order so that
// the first of several matches is always the same one.
std::vector<std::string> fileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && fileExists(folder + name))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string matchIn(const std::string& prefix, const std::string& fileName)
{
    const std::string exact = prefix + fileName;
    if (fileExists(exact))
        return exact;
    const std::size_t slash = exact.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : exact.substr(0, slash + 1);
    const std::string wanted = exact.substr(folder.size());
    if (wanted.empty())
        return {};
    const std::vector<std::string> names = fileNamesIn(folder);
    // The prefix is a name on this disk; only the annotation's part is 1252.
    const QString read1252 = folder.size() <= prefix.size()
        ? QString::fromUtf8(prefix.substr(folder.size())) + QString::fromStdU16String(fromWindows1252(fileName))
        : QString::fromStdU16String(fromWindows1252(wanted));
    const QString spellings[] = {QString::fromUtf8(wanted), read1252};
    for (const QString& spelling : spellings)
        for (const std::string& name : names)
            if (QString::fromUtf8(name).compare(spelling, Qt::CaseInsensitive) == 0)
                return folder + name;
    return {};
}

} // namespace

std::string findPictureFile(std::initializer_list<std::string> prefixes, const std::string& fileName)
{
    for (const std::string& prefix : prefixes)
        if (std::string path = matchIn(prefix, fileName); !path.empty())
            return path;
    return {};
}

AnnotationPicture findAnnotationPicture(const std::string& programFolder, const std::string& demoPrefix,
                                        const std::string& fileName)
{
    if (std::string path = findPictureFile({programFolder}, fileName); !path.empty())
        return AnnotationPicture{std::move(path), {}};
    AnnotationPicture found{findPictureFile({demoPrefix}, fileName), {}};
    if (found.path.empty())
        return found;
    const std::size_t slash = demoPrefix.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : demoPrefix.substr(0, slash + 1);
    if (const std::string outside = whereItLeadsOut(folder, found.path); !outside.empty())
        found.refusal =
            found.path.substr(found.path.find_last_of('/') + 1) + " is a link to " + outside + ", outside the demo folder";
    return found;
}

QImage loadPictureFile(const std::string& path)
{
    // Looked at first and opened without blocking: a FIFO beside the program
    // must not hang the player, and a socket cannot be opened at all.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        throw Error(name + " is " + notAFileKind(st.st_mode) + ", not a file");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw openError(path, errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("Bitmap image is not valid");
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IoError::fromErrno(EIO);
    }
    const QByteArray head = file.peek(34);
    const QByteArray format = pictureFormat(head);
    if (format.isEmpty())
        throw Error("Bitmap image is not valid");
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    // Qt's default limit (128 MB) turns away valid pictures of about 33
    // megapixels; the bound is ours instead, told apart from a broken file.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > kLargestPicturePixels)
        throw Error("Picture is too large");
    const long long decodedBytes = size.isValid() ? static_cast<long long>(size.width()) * size.height() * 4 : 0;
    if (decodedBytes > kQtDefaultLimitMiB * 1024LL * 1024LL) {
        if (!fileCanHold(format, head, file.size(), size))
            throw Error("Bitmap image is not valid");
        reader.setAllocationLimit(static_cast<int>(kLargestPicturePixels * 4 / (1024 * 1024)));
    }
    QImage picture = reader.read();
    if (picture.isNull())
        throw Error("Bitmap image is not valid");
    if (format == "bmp")
        picture = opaqueWhenAlphaIsEmpty(std::move(picture));
    return picture;
}

} // namespace pladeno

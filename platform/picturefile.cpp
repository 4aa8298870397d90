#include "platform/picturefile.h"

#include "platform/errors.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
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

} // namespace

QImage loadPictureFile(const std::string& path)
{
    // Opened without blocking and checked to be a plain file: a FIFO beside
    // the program must not hang the player.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw IoError::fromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("Bitmap image is not valid");
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IoError::fromErrno(EIO);
    }
    const QByteArray format = pictureFormat(file.peek(8));
    if (format.isEmpty())
        throw Error("Bitmap image is not valid");
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw Error("Bitmap image is not valid");
    return picture;
}

} // namespace pladeno

/*
 * Reads whole files and cuts their bytes into lines that end in CR or CR LF, with Ctrl-Z as the
 * end of the text. splitTextLines() drives a TextLineReader, whose position moves past one line
 * per readLine(). Failures in readFileBytes() pass through IoError::fromErrno(), which words them
 * for the viewer.
 */
#include "platform/textlines.h"

#include "platform/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pladeno {

namespace {
constexpr char kCtrlZ = 26;
}

TextLineReader::TextLineReader(std::string_view bytes) : bytes_(bytes)
{
    std::size_t z = bytes.find(kCtrlZ);
    // Ctrl-Z and all that follows it are left out: "a\r", Ctrl-Z, "b" holds just the line "a".
    end_ = z == std::string_view::npos ? bytes.size() : z;
}

std::string TextLineReader::readLine()
{
    if (atEnd())
        return {};
    std::size_t start = pos_;
    std::size_t cr = bytes_.find('\r', start);
    // A CR beyond the end mark does not count. A lone LF ends no line: "a\nb\r\nc" gives "a\nb"
    // and "c".
    if (cr == std::string_view::npos || cr >= end_) {
        pos_ = end_;
        return std::string(bytes_.substr(start, end_ - start));
    }
    pos_ = cr + 1;
    if (pos_ < end_ && bytes_[pos_] == '\n')
        ++pos_;
    return std::string(bytes_.substr(start, cr - start));
}

std::vector<std::string> splitTextLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    TextLineReader reader(bytes);
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    // stat() follows links, so a dangling link does not exist, while a FIFO or device does.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string readFileBytes(const std::string& path)
{
    // Opened without blocking and checked to be a plain file: a FIFO or a
    // device under a demo file's name must not hang the player.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw IoError::fromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // If fstat() failed, `st` is still zeroed and the result is EINVAL.
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    // From here on the stream owns the descriptor, and fclose() closes both.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // Saved first, because close() may overwrite errno.
        int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    std::string data;
    char buffer[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        data.append(buffer, n);
        // A short read means the end or an error. A file of exactly 65536 bytes takes a second
        // read, which returns 0.
        if (n < sizeof buffer) {
            if (std::ferror(f)) {
                int err = errno ? errno : EIO;
                std::fclose(f);
                throw IoError::fromErrno(err);
            }
            break;
        }
    }
    std::fclose(f);
    return data;
}

IoError IoError::fromErrno(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return IoError("File not found");
    case EACCES:
    case EPERM:
        return IoError("File access denied");
    case ENOTDIR:
        return IoError("Path not found");
    // Other failures keep their number: a folder passed to readFileBytes() gives "I/O error 21" on
    // Linux.
    default:
        return IoError("I/O error " + std::to_string(errnoValue));
    }
}

} // namespace pladeno

#include "base/files.h"

#include "base/errors.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pladeno {

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string readFileBytes(const std::string& path, std::size_t maxBytes)
{
    // Opened without blocking and checked to be a plain file: a FIFO or a
    // device under a demo file's name must not hang the player.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw IoError::fromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        throw FileTooLarge();
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    std::string data;
    char buffer[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        data.append(buffer, n);
        if (data.size() > maxBytes) {
            std::fclose(f);
            throw FileTooLarge();
        }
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

std::string withFolderSeparator(const std::string& prefix)
{
    // People name a folder without its trailing separator; where that folder
    // exists and the name does not work as a prefix, it is meant as the folder.
    struct stat st {};
    if (!prefix.empty() && prefix.back() != '/' && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
        && !fileExists(prefix + "1.avi"))
        return prefix + '/';
    return prefix;
}

void changeCurrentFolder(const std::string& folder)
{
    if (::chdir(folder.c_str()) != 0)
        throw IoError::fromErrno(errno);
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
    default:
        return IoError("I/O error " + std::to_string(errnoValue));
    }
}

} // namespace pladeno

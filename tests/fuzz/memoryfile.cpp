/*
 * Writes the whole input to an anonymous memory file, looping because one write may take only part
 * of it, and builds the /proc path from the descriptor, so the path is good only while the object
 * lives.
 */
#include "tests/fuzz/memoryfile.h"

#include "tests/fuzz/entries.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace pladeno::fuzz {

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size)
{
    fd_ = ::memfd_create("pladeno-fuzz", MFD_CLOEXEC);
    FUZZ_CHECK(fd_ >= 0);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        FUZZ_CHECK(n > 0);
        done += std::size_t(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile()
{
    ::close(fd_);
}

void checkFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: FUZZ_CHECK failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace pladeno::fuzz

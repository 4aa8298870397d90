// An input held in an anonymous in-memory file, for readers that only take a
// path: the path names the open file through /proc, so nothing is written to
// disk and no file is left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pladeno::fuzz {

class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace pladeno::fuzz

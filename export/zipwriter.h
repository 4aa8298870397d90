// A zip archive as learning platforms import it: each entry deflated (or
// stored when that is no smaller, or when asked, for media that are already
// compressed), with its CRC-32, a local header before its data and a central
// directory at the end. Paths are written as given, with '/' and marked as
// UTF-8; times are a fixed date, so the same entries give the same bytes.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace pladeno::web {

struct ZipEntry {
    std::string path;        // inside the archive, '/'-separated
    QByteArray bytes;        // the content, or...
    std::string sourceFile;  // ...when not empty, read from this file
    bool store = false;      // never deflated
};

// The archive's bytes go to `out` under a temporary name beside it, renamed
// into place at the end; on a failure (Error, "FILE: message") nothing is
// left under either name. Archives beyond the classic format's 4 GiB or
// 65,535 entries are refused.
void writeZip(const std::vector<ZipEntry>& entries, const std::string& out);

} // namespace pladeno::web

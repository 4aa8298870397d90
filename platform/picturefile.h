// Picture files that annotations name, read whatever their name says.
#pragma once

#include <QImage>

#include <initializer_list>
#include <string>

namespace pladeno {

// A picture file's content: a Windows bitmap, PNG, JPEG or GIF, recognised by
// its first bytes whatever its name. Anything else throws
// Error("Bitmap image is not valid"); a file that cannot be opened throws the
// input/output error. A FIFO or device under the name never blocks.
// A JPEG comes upright as its EXIF orientation says; a 32-bit bitmap whose
// alpha bytes are all zero is opaque, as it is where such files come from.
// Pictures of up to kLargestPicturePixels pixels decode; a larger one throws
// Error("Picture is too large") rather than the invalid-bitmap message.
// Beyond Qt's default of 128 MB decoded, a file too short to hold what its
// header claims is not valid.
QImage loadPictureFile(const std::string& path);

// The largest picture decoded: 16384x16384, which at four bytes a pixel is
// the 1 GiB the reader is allowed to allocate. Windows show at most 8192 a
// side, so a picture twice that in each direction still shows sharply.
constexpr long long kLargestPicturePixels = 16384LL * 16384LL;

// Where picture `fileName` is taken from: each of `prefixes` (a folder with
// its separator, or a folder and the start of the file names) in turn, first
// under the exact name, then under a name that differs in case only, then
// under the name read as code page 1252 (in any case), as the Windows tools
// the names were written on find them. Empty when none matches.
std::string findPictureFile(std::initializer_list<std::string> prefixes, const std::string& fileName);

// The picture an annotation names, found as findPictureFile finds it beside
// the program (`programFolder`, with its separator) and then in the demo
// folder (`demoPrefix`). Pictures beside the program are the program's own
// and taken as they are; one in the demo folder is taken only where it lies
// inside the folder once links are followed. `path` is empty when none is
// found; `refusal` says why a found one is not to be read.
struct AnnotationPicture {
    std::string path;
    std::string refusal;  // "p.bmp is a link to /x/y, outside the demo folder"
};
AnnotationPicture findAnnotationPicture(const std::string& programFolder, const std::string& demoPrefix,
                                        const std::string& fileName);

} // namespace pladeno

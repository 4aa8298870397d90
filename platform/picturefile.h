// Picture files that annotations name, read whatever their name says.
#pragma once

#include <QImage>

#include <string>

namespace pladeno {

// A picture file's content: a Windows bitmap, PNG, JPEG or GIF, recognised by
// its first bytes whatever its name. Anything else throws
// Error("Bitmap image is not valid"); a file that cannot be opened throws the
// input/output error. A FIFO or device under the name never blocks.
QImage loadPictureFile(const std::string& path);

} // namespace pladeno

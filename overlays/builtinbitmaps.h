// The built-in bitmaps compiled into the program: 48 arrows ("A", a direction
// code, a colour code) and the notebook picture "INFO".
#pragma once

#include <QByteArray>
#include <QImage>

#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

// The names of all built-in bitmaps, in capitals.
const std::vector<std::string>& builtinBitmapNames();

// The bitmap of that name, compared without regard to letter case, as a
// QImage::Format_RGB32 picture. An unknown name throws
// Error("Resource <name> not found") with the name as given.
QImage loadBuiltinBitmap(std::string_view name);

// The stored file of the bitmap (a BMP file), with the same lookup.
QByteArray loadBuiltinBitmapBytes(std::string_view name);

} // namespace pladeno

// The arrow and picture windows as pictures with alpha: what of them shows
// on the screen is opaque, what their shaping cuts out is transparent.
#pragma once

#include <QImage>

#include <string_view>

namespace pladeno::web {

// The built-in arrow of that name with the colour of its top left pixel cut
// out. Throws Error("Resource <name> not found") for an unknown name.
QImage arrowPicture(std::string_view name);

// A picture file's content as its window shows it: scaled to `width` x
// `height` and, with `transparent` (or when the picture has an alpha channel
// of its own), cut as the window is shaped. A null image for an empty size.
QImage windowPicture(const QImage& picture, int width, int height, bool transparent);

} // namespace pladeno::web

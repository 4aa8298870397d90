// An annotation's message for the web: the file read as the information
// window reads it (rich text, else plain text in Windows-1252) and written
// as sanitised HTML with its pictures inline as data: PNGs.
#pragma once

#include <QImage>

#include <string>
#include <string_view>

namespace pladeno::web {

// The message of an annotation file's bytes as HTML that sanitizeHtml
// allows, wrapped in one div that keeps the text's spaces and line ends.
std::string messageHtml(std::string_view annotationBytes);

// "data:image/png;base64,..." of the picture (with its alpha channel).
std::string pngDataUrl(const QImage& image);

} // namespace pladeno::web

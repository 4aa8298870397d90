// Rich text for a web page: any HTML in, markup out that holds only an
// allow-list of elements, attributes and style declarations, so a message
// can never run script, load anything from outside the package or leave the
// element it is put in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pladeno::web {

// The data: URL a picture name stands for, or none to leave the picture out.
// Only "data:image/png;base64," URLs are ever written.
using ImageSource = std::function<std::optional<std::string>(std::string_view name)>;

// Guarantees on the result, whatever the input:
// - only these elements: p div span br b strong i em u s sub sup font ul ol li
//   table thead tbody tr td th img hr h1 h2 h3 h4 pre code a; every element
//   opened is closed, in order (the body becomes a div);
// - script, style, head and the like vanish with their content; other
//   unknown elements vanish and keep their text;
// - attributes only from a per-element list with checked values: no event
//   handler, no id or class, no URL but an image's data: PNG (through
//   `images`) and a link's http, https or mailto address, which always gets
//   target="_blank" rel="noopener noreferrer";
// - style attributes keep only listed properties whose values are words,
//   numbers with units, colours and quoted font names: no url(), no
//   function but rgb() and rgba(), no escapes, comments or at-rules;
// - text and attribute values are escaped, so no comment, CDATA or markup
//   of the input survives as markup.
std::string sanitizeHtml(std::string_view html, const ImageSource& images);

} // namespace pladeno::web

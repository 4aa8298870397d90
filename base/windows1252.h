// Windows code page 1252, the 8-bit text of captions, plain messages and key
// names: Latin-1 with typographic marks in 0x80-0x9F.
#pragma once

#include <string>
#include <string_view>

namespace pladeno {

// The text decoded from code page 1252. The five bytes the page leaves
// undefined keep their own code points, as Windows decodes them.
std::u16string fromWindows1252(std::string_view bytes);

} // namespace pladeno

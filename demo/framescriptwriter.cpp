#include "demo/framescriptwriter.h"

#include <algorithm>
#include <cstdio>

namespace pladeno {

std::string frameScriptLine(Point position, int keyCode)
{
    // "%04d" keeps the sign inside the four characters: -12 is "-012".
    const int x = std::clamp(position.x, -999, 9999);
    const int y = std::clamp(position.y, -999, 9999);
    char line[64];
    int n = std::snprintf(line, sizeof line, "Mouse X=%04d Y=%04d", x, y);
    const int key = std::clamp(keyCode, 0, 255);
    if (key > 0)
        n += std::snprintf(line + n, sizeof line - std::size_t(n), " KeyCode=%d", key);
    std::snprintf(line + n, sizeof line - std::size_t(n), "\r\n");
    return line;
}

} // namespace pladeno

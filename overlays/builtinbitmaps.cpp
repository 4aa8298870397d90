// Lookup of the built-in bitmaps among the program's resources. The names are
// a fixed list, so no text from an annotation ever becomes a resource path.
#include "overlays/builtinbitmaps.h"

#include "base/errors.h"

#include <QFile>
#include <QString>

#include <algorithm>

namespace pladeno {

namespace {

// Changes ASCII letters only, whatever the locale; any other byte passes through unchanged.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Returns the stored spelling, never null. The pointer leads into the static list, so it stays
// valid after the call.
const std::string* find(std::string_view name)
{
    const auto& names = builtinBitmapNames();
    auto same = [name](const std::string& candidate) {
        // The sizes are compared first so that std::equal cannot read past the end of name. Only
        // the requested name is raised to capitals, since the list is in capitals already: "ane0"
        // finds "ANE0".
        return candidate.size() == name.size()
            && std::equal(candidate.begin(), candidate.end(), name.begin(),
                          [](char a, char b) { return a == upper(b); });
    };
    auto it = std::find_if(names.begin(), names.end(), same);
    if (it == names.end())
        throw Error("Resource " + std::string(name) + " not found");
    return &*it;
}

QString resourcePath(const std::string& name)
{
    return QStringLiteral(":/pladeno/bitmaps/") + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))
        + QStringLiteral(".bmp");
}

} // namespace

const std::vector<std::string>& builtinBitmapNames()
{
    // Built once, on the first call: 8 directions times 6 colours give 48 arrows, and INFO makes
    // 49.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const char* direction : {"U", "D", "L", "R", "NE", "NW", "SE", "SW"})
            for (char colour : {'0', 'B', 'G', 'M', 'R', 'Y'})
                list.push_back(std::string("A") + direction + colour);
        list.push_back("INFO");
        return list;
    }();
    return names;
}

QByteArray loadBuiltinBitmapBytes(std::string_view name)
{
    // The path is made from the stored name because resource paths are case-sensitive; the error
    // text keeps the caller's spelling.
    const std::string* stored = find(name);
    QFile file(resourcePath(*stored));
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Resource " + std::string(name) + " not found");
    return file.readAll();
}

QImage loadBuiltinBitmap(std::string_view name)
{
    QImage image;
    // Bytes that cannot be decoded as a BMP give the same error as an unknown name.
    if (!image.loadFromData(loadBuiltinBitmapBytes(name), "BMP"))
        throw Error("Resource " + std::string(name) + " not found");
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace pladeno

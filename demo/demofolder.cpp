#include "demo/demofolder.h"

#include "base/textlines.h"
#include "base/files.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pladeno {

namespace {

constexpr std::string_view kAnnotationExtension = ".rtf";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

constexpr std::uint64_t kLastFrame = 2147483647;

// A lower-cased name read leniently as a demo file name: a number, then
// ".avi", ".dat" or ".rtf", then whatever follows. The number is decimal
// digits with any leading zeros, perhaps a sign, perhaps a fraction of zeros
// ("+50", "050", "50.0"), or hexadecimal after "0x" ("0x32").
struct LooseName {
    // The number in decimal without leading zeros ("0" for zero); empty when
    // it is no frame's (negative, or beyond the last frame).
    std::string number;
    std::string extension;  // ".avi", ".dat" or ".rtf"
    std::size_t end = 0;    // where the extension ends
    bool plain = false;     // decimal digits alone
};

std::optional<LooseName> looseName(std::string_view lower)
{
    std::size_t pos = 0;
    const bool negative = pos < lower.size() && lower[pos] == '-';
    const bool sign = pos < lower.size() && (lower[pos] == '+' || negative);
    pos += sign ? 1 : 0;
    const bool hex = lower.substr(pos, 2) == "0x";
    pos += hex ? 2 : 0;
    const std::size_t digitsStart = pos;
    while (pos < lower.size() && (hex ? isHexDigit(lower[pos]) : isDigit(lower[pos])))
        ++pos;
    const std::string_view digits = lower.substr(digitsStart, pos - digitsStart);
    if (digits.empty())
        return std::nullopt;
    bool fraction = false;
    if (!hex && pos + 1 < lower.size() && lower[pos] == '.' && lower[pos + 1] == '0') {
        std::size_t zeros = pos + 1;
        while (zeros < lower.size() && lower[zeros] == '0')
            ++zeros;
        // "50.0.rtf": a fraction of zeros before the extension.
        if (zeros < lower.size() && lower[zeros] == '.') {
            fraction = true;
            pos = zeros;
        }
    }
    if (lower.size() < pos + 4)
        return std::nullopt;
    const std::string_view extension = lower.substr(pos, 4);
    if (extension != ".avi" && extension != ".dat" && extension != kAnnotationExtension)
        return std::nullopt;
    // The value, saturated past the last frame.
    std::uint64_t value = 0;
    for (const char c : digits) {
        const std::uint64_t digit = isDigit(c) ? std::uint64_t(c - '0') : std::uint64_t(c - 'a' + 10);
        value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + digit, kLastFrame + 1);
    }
    std::string number = value > kLastFrame || (negative && value != 0) ? std::string() : std::to_string(value);
    return LooseName{std::move(number), std::string(extension), pos + 4, !sign && !hex && !fraction};
}

} // namespace

std::string withFolderSeparator(const std::string& prefix)
{
    // People name a folder without its trailing separator; where that folder
    // exists and the name does not work as a prefix, it is meant as the folder.
    if (!prefix.empty() && prefix.back() != '/' && isFolder(prefix)
        && !fileExists(prefix + std::string(kVideoFileName)))
        return prefix + '/';
    return prefix;
}

std::string annotationFileName(std::int32_t frame)
{
    return std::to_string(frame) + std::string(kAnnotationExtension);
}

std::optional<std::int32_t> annotationFrameOf(std::string_view name)
{
    if (name.size() <= kAnnotationExtension.size()
        || name.substr(name.size() - kAnnotationExtension.size()) != kAnnotationExtension)
        return std::nullopt;
    const std::string_view digits = name.substr(0, name.size() - kAnnotationExtension.size());
    if ((digits.size() > 1 && digits.front() == '0') || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    std::int32_t frame = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), frame);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return frame;
}

bool isAnnotationFileName(std::string_view name)
{
    return annotationFrameOf(name).has_value();
}

bool namesAnnotationOrNearMiss(std::string_view name)
{
    const std::optional<LooseName> loose = looseName(lowerAscii(name));
    return loose && loose->plain && loose->extension == kAnnotationExtension && loose->end == name.size();
}

std::vector<Misnamed> misnamedFiles(const std::vector<std::string>& names, const std::string& stem)
{
    std::vector<Misnamed> found;
    const std::string lowerStem = lowerAscii(stem);
    for (const std::string& name : names) {
        const std::string lower = lowerAscii(name);
        if (lower.compare(0, lowerStem.size(), lowerStem) != 0)
            continue;
        const std::optional<LooseName> loose = looseName(std::string_view(lower).substr(lowerStem.size()));
        if (!loose)
            continue;
        if (loose->extension != kAnnotationExtension && loose->number != "1")
            continue;
        std::string meant = loose->number.empty() ? std::string() : stem + loose->number + loose->extension;
        if (name == meant)
            continue;
        found.push_back(Misnamed{name, std::move(meant)});
    }
    return found;
}

DemoFolder DemoFolder::ofFolder(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return DemoFolder(std::move(folder));
}

std::string DemoFolder::video() const
{
    return prefix_ + std::string(kVideoFileName);
}

std::string DemoFolder::script() const
{
    return prefix_ + std::string(kScriptFileName);
}

std::string DemoFolder::annotation(std::int32_t frame) const
{
    return prefix_ + annotationFileName(frame);
}

std::string DemoFolder::folder() const
{
    const std::size_t separator = prefix_.find_last_of('/');
    return separator == std::string::npos ? std::string() : prefix_.substr(0, separator + 1);
}

std::string DemoFolder::stem() const
{
    const std::size_t separator = prefix_.find_last_of('/');
    return separator == std::string::npos ? prefix_ : prefix_.substr(separator + 1);
}

std::optional<std::int32_t> DemoFolder::annotationFrame(std::string_view entryName) const
{
    const std::string stem = this->stem();
    if (entryName.substr(0, stem.size()) != stem)
        return std::nullopt;
    return annotationFrameOf(entryName.substr(stem.size()));
}

DemoFolder::InsideFile DemoFolder::resolveInside(std::string_view name) const
{
    InsideFile file{prefix_ + std::string(name), {}};
    if (const std::string outside = whereItLeadsOut(folder(), file.path); !outside.empty())
        file.refusal = stem() + std::string(name) + " is a link to " + outside + ", outside the demo folder";
    return file;
}

} // namespace pladeno

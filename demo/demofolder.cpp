#include "demo/demofolder.h"

#include "base/files.h"

#include <algorithm>
#include <charconv>

namespace pladeno {

namespace {

constexpr std::string_view kAnnotationExtension = ".rtf";

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A lower-cased name read leniently as a demo file name: digits, then ".avi",
// ".dat" or ".rtf", then whatever follows.
struct LooseName {
    std::string number;     // the digits without leading zeros ("0" for zeros only)
    std::string extension;  // ".avi", ".dat" or ".rtf"
    std::size_t end = 0;    // where the extension ends
};

std::optional<LooseName> looseName(std::string_view lower)
{
    std::size_t digitsEnd = 0;
    while (digitsEnd < lower.size() && isDigit(lower[digitsEnd]))
        ++digitsEnd;
    if (digitsEnd == 0 || lower.size() < digitsEnd + 4)
        return std::nullopt;
    const std::string_view extension = lower.substr(digitsEnd, 4);
    if (extension != ".avi" && extension != ".dat" && extension != kAnnotationExtension)
        return std::nullopt;
    std::string number(lower.substr(0, digitsEnd));
    number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
    return LooseName{std::move(number), std::string(extension), digitsEnd + 4};
}

} // namespace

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
    return loose && loose->extension == kAnnotationExtension && loose->end == name.size();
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
        if (loose->extension == kAnnotationExtension && loose->number.size() > 10)
            continue;
        std::string meant = stem + loose->number + loose->extension;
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

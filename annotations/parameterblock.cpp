// The parameter block scan.
#include "annotations/parameterblock.h"

#include "annotations/colortext.h"
#include "platform/inttext.h"
#include "platform/textlines.h"

#include <array>

namespace pladeno {

namespace {

// The match is case-sensitive and may sit anywhere in the line, so "GraphicTop" does not satisfy a
// search for "TOP".
bool contains(std::string_view line, std::string_view name)
{
    return line.find(name) != std::string_view::npos;
}

// Changes only the bytes a to z; accented and other 8-bit characters pass through, whatever the
// locale.
std::string upperAscii(std::string_view line)
{
    std::string upper(line);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string_view trimControls(std::string_view text)
{
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would be trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isPictureLine(std::string_view line)
{
    // Spelled in capitals because the line is upper-cased before the search; an extension counts
    // anywhere in the line, not just at its end.
    static constexpr std::array<std::string_view, 5> kExtensions{".BMP", ".PNG", ".WMF", ".JPG", ".EMF"};
    const std::string upper = upperAscii(line);
    for (std::string_view extension : kExtensions)
        if (contains(upper, extension))
            return true;
    return false;
}

// Reads one block by position: every slot takes its lines from the shared reader, and each value
// is applied before the next line is read.
class BlockReader {
public:
    BlockReader(TextLineReader& lines, std::string_view programFolder, BlockApplier& applier)
        : lines_(lines), programFolder_(programFolder), applier_(applier)
    {
    }

    // Slots 2 to 18, after the line that holds "EDCOLOR".
    void read()
    {
        number(BlockStep::EditorColor, parseColorText(lines_.readLine()));
        if (const auto value = namedValue("EDTITLE"))
            text(BlockStep::Caption, *value);
        namedNumber("TOP", BlockStep::Top);
        namedNumber("LEFT", BlockStep::Left);
        namedNumber("HEIGHT", BlockStep::Height);
        namedNumber("WIDTH", BlockStep::Width);
        if (const auto value = namedValue("GraphicName"))
            text(BlockStep::GraphicName, *value);
        namedNumber("GraphicLeft", BlockStep::GraphicLeft);
        namedNumber("GraphicTop", BlockStep::GraphicTop);
        // Comes after the name and position slots because LoadArrow works from the values already
        // applied. An empty colour is still applied, replacing an earlier one, but loads no arrow.
        if (const auto value = namedValue("GraphicColor")) {
            const std::string_view color = trimControls(*value);
            text(BlockStep::GraphicColor, std::string(color));
            if (!color.empty())
                number(BlockStep::LoadArrow, 0);
        }

        // "IM" consumes its line only when present; otherwise that same line
        // is the picture line.
        std::string pictureLine = lines_.readLine();
        const bool interactive = contains(pictureLine, "IM");
        // Applied in both cases, so a block without "IM" switches interactive mode off.
        number(BlockStep::Interactive, interactive ? 1 : 0);
        if (interactive)
            pictureLine = lines_.readLine();
        if (!isPictureLine(pictureLine))
            return;

        std::string file(programFolder_);
        file += PictureFileName(pictureLine);
        text(BlockStep::PictureFile, std::move(file));
        // One statement per line keeps the reads in file order. A bad number throws here, before
        // LoadPicture is reached.
        number(BlockStep::PictureLeft, parseIntText(lines_.readLine()));
        number(BlockStep::PictureTop, parseIntText(lines_.readLine()));
        number(BlockStep::PictureWidth, parseIntText(lines_.readLine()));
        number(BlockStep::PictureHeight, parseIntText(lines_.readLine()));
        number(BlockStep::PictureTransparent, contains(lines_.readLine(), "Trans") ? 1 : 0);
        number(BlockStep::LoadPicture, 0);
    }

private:
    // A named slot always uses up its name line; the value line follows only
    // when the name is there.
    std::optional<std::string> namedValue(std::string_view name)
    {
        // A line that lacks the name is used up all the same, so a block leaving out a slot still
        // needs one filler line there.
        if (!contains(lines_.readLine(), name))
            return std::nullopt;
        return lines_.readLine();
    }

    void namedNumber(std::string_view name, BlockStep step)
    {
        // With the name absent nothing is applied, which differs from applying 0: the earlier
        // value stays.
        if (const auto value = namedValue(name))
            number(step, parseIntText(*value));
    }

    void number(BlockStep step, std::int64_t value) { applier_.apply(BlockAction{step, value, {}}); }
    void text(BlockStep step, std::string value) { applier_.apply(BlockAction{step, 0, std::move(value)}); }

    TextLineReader& lines_;
    std::string_view programFolder_;
    BlockApplier& applier_;
};

} // namespace

void ScanParameterBlocks(std::string_view fileBytes, std::string_view programFolder, BlockApplier& applier)
{
    TextLineReader lines(fileBytes);
    BlockReader block(lines, programFolder, applier);
    // The first line is read before the first end test; each end test follows
    // a complete block.
    do {
        // Lines a block has consumed are not searched again; the search resumes after its last
        // one.
        if (contains(lines.readLine(), "EDCOLOR"))
            block.read();
    } while (!lines.atEnd());
}

std::string_view PictureFileName(std::string_view line)
{
    // "C:\pics\a.bmp" gives "a.bmp"; a line ending in a separator gives an empty name.
    const std::size_t separator = line.find_last_of("\\:/");
    return separator == std::string_view::npos ? line : line.substr(separator + 1);
}

} // namespace pladeno

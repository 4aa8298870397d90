/*
 * Turns the bytes of an annotation file into a flat list of settings and recognises picture lines.
 * readAnnotationFile reads lines until one holds EDCOLOR, then lets BlockReader consume a fixed
 * order of slots from the same line reader before it goes on searching. Position decides what a
 * line means, so reading one line too many or too few shifts the slots after it. A value that does
 * not convert becomes the last setting and ends the whole file's reading.
 */
#include "demo/annotationfile.h"

#include "demo/colortext.h"
#include "base/errors.h"
#include "base/inttext.h"
#include "base/textlines.h"

#include <array>

namespace pladeno {

namespace {

// Case-sensitive, and the name may stand anywhere in the line: a name line "STOP" passes for TOP.
bool contains(std::string_view line, std::string_view name)
{
    return line.find(name) != std::string_view::npos;
}

std::string upperAscii(std::string_view line)
{
    std::string upper(line);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Thrown inside the reader once a setting has failed; the settings read so
// far are the result.
struct Stop {};

// Holds references only, so the line reader and the list must outlive it; settings already added
// survive when Stop is thrown.
class BlockReader {
public:
    BlockReader(TextLineReader& lines, std::vector<AnnotationSetting>& out) : lines_(lines), out_(out) {}

    // Slots 2 to 18, after the line that holds "EDCOLOR".
    void read()
    {
        colour(SettingKind::EditorColor, lines_.readLine());
        if (const auto value = namedValue("EDTITLE"))
            text(SettingKind::Caption, *value);
        namedNumber("TOP", SettingKind::Top);
        namedNumber("LEFT", SettingKind::Left);
        namedNumber("HEIGHT", SettingKind::Height);
        namedNumber("WIDTH", SettingKind::Width);
        if (const auto value = namedValue("GraphicName"))
            text(SettingKind::GraphicName, *value);
        namedNumber("GraphicLeft", SettingKind::GraphicLeft);
        namedNumber("GraphicTop", SettingKind::GraphicTop);
        if (const auto value = namedValue("GraphicColor")) {
            // color is a view into value, so it is copied while value is alive. A blank line still
            // records GraphicColor, with empty text, but no LoadArrow.
            const std::string_view color = trimControls(*value);
            text(SettingKind::GraphicColor, std::string(color));
            if (!color.empty())
                flag(SettingKind::LoadArrow, 0);
        }

        // "IM" consumes its line only when present; otherwise that same line
        // is the picture line.
        std::string pictureLine = lines_.readLine();
        const bool interactive = contains(pictureLine, "IM");
        flag(SettingKind::Interactive, interactive ? 1 : 0);
        if (interactive)
            pictureLine = lines_.readLine();
        // The line that ends the block here is already consumed, so an EDCOLOR on it starts no new
        // block.
        if (!isPictureLine(pictureLine))
            return;

        text(SettingKind::PictureFile, std::string(pictureFileName(pictureLine)));
        number(SettingKind::PictureLeft, lines_.readLine());
        number(SettingKind::PictureTop, lines_.readLine());
        number(SettingKind::PictureWidth, lines_.readLine());
        number(SettingKind::PictureHeight, lines_.readLine());
        flag(SettingKind::PictureTransparent, contains(lines_.readLine(), "Trans") ? 1 : 0);
        flag(SettingKind::LoadPicture, 0);
    }

private:
    // A named slot always uses up its name line; the value line follows only
    // when the name is there.
    std::optional<std::string> namedValue(std::string_view name)
    {
        if (!contains(lines_.readLine(), name))
            return std::nullopt;
        return lines_.readLine();
    }

    void namedNumber(std::string_view name, SettingKind kind)
    {
        if (const auto value = namedValue(name))
            number(kind, *value);
    }

    void number(SettingKind kind, const std::string& line)
    {
        try {
            add(kind, parseIntText(line), {});
        } catch (const Error& error) {
            fail(kind, error);
        }
    }

    void colour(SettingKind kind, const std::string& line)
    {
        try {
            add(kind, parseColorText(line), {});
        } catch (const Error& error) {
            fail(kind, error);
        }
    }

    void flag(SettingKind kind, std::int64_t value) { add(kind, value, {}); }
    void text(SettingKind kind, std::string value) { add(kind, 0, std::move(value)); }

    void add(SettingKind kind, std::int64_t number, std::string text)
    {
        // The line number is that of the line read last, so a value must be added before the next
        // line is read.
        out_.push_back(AnnotationSetting{kind, lines_.lineNumber(), number, std::move(text), std::nullopt});
    }

    [[noreturn]] void fail(SettingKind kind, const Error& error)
    {
        out_.push_back(AnnotationSetting{kind, lines_.lineNumber(), 0, {}, std::string(error.what())});
        throw Stop{};
    }

    TextLineReader& lines_;
    std::vector<AnnotationSetting>& out_;
};

} // namespace

// Testing the last entry is enough, since fail throws right after adding one. The pointer holds
// only while settings is unchanged.
const AnnotationSetting* AnnotationFile::failure() const
{
    if (settings.empty() || !settings.back().error)
        return nullptr;
    return &settings.back();
}

bool startsWithMarkedRtf(std::string_view bytes)
{
    // Three mark bytes and the five of "{\rtf" make eight. substr shortens itself for smaller
    // input, which then compares unequal.
    return bytes.substr(0, 8) == "\xEF\xBB\xBF{\\rtf";
}

std::string withoutByteOrderMark(std::string bytes)
{
    if (startsWithMarkedRtf(bytes))
        bytes.erase(0, 3);
    return bytes;
}

AnnotationFile readAnnotationFile(std::string bytes)
{
    AnnotationFile file;
    file.bytes = std::move(bytes);
    TextLineReader lines(file.bytes);
    BlockReader block(lines, file.settings);
    try {
        // The first line is read before the first end test; each end test
        // follows a complete block.
        do {
            if (contains(lines.readLine(), "EDCOLOR"))
                block.read();
        } while (!lines.atEnd());
    } catch (const Stop&) {
    }
    return file;
}

// The extension need not end the line: "shot.png.old" counts as a picture line.
bool isPictureLine(std::string_view line)
{
    static constexpr std::array<std::string_view, 5> kExtensions{".BMP", ".PNG", ".WMF", ".JPG", ".EMF"};
    const std::string upper = upperAscii(line);
    for (std::string_view extension : kExtensions)
        if (contains(upper, extension))
            return true;
    return false;
}

std::string_view pictureFileName(std::string_view line)
{
    // "C:\pics\a.bmp" gives "a.bmp", and a line ending in a separator gives an empty name. The
    // result is a view into the caller's text.
    const std::size_t separator = line.find_last_of("\\:/");
    return separator == std::string_view::npos ? line : line.substr(separator + 1);
}

bool pictureTransparent(const AnnotationFile& file, int pictureLine)
{
    bool named = false;
    for (const AnnotationSetting& setting : file.settings) {
        // Each PictureFile sets named afresh, so a later block's flag is not taken for this
        // picture's. If reading failed before the flag, the loop runs out and the answer is false.
        if (setting.kind == SettingKind::PictureFile)
            named = setting.line == pictureLine;
        else if (named && setting.kind == SettingKind::PictureTransparent)
            return setting.number != 0;
    }
    return false;
}

} // namespace pladeno

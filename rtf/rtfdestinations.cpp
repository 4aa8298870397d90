/*
 * Collects what the describing destinations define, one small state machine for each. Control
 * words set fields of a current entry, and that entry is stored when it is complete: at a
 * semicolon for fonts and colours, at commitEntry() for styles. Picture bytes gather until take()
 * hands them over. The font, colour and style tables stop growing at a fixed number of entries,
 * and what comes after that is ignored.
 */
#include "rtf/rtfdestinations.h"

#include "rtf/codepages.h"
#include "rtf/rtftokenizer.h"
#include "base/inttext.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace pladeno::rtf {
namespace {

// An entry with this key is still read, then dropped by commitEntry().
constexpr int kNoStyle = INT_MIN;  // section and table styles, which are not applied

std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

} // namespace

int codePageOf(const FontDef& font, int documentCodePage)
{
    // An explicit \cpg wins over the character set.
    return font.codePage > 0 ? font.codePage : codePageForCharset(font.charset, documentCodePage);
}

// --- font table ---

void FontTableReader::word(Kw kw, int param)
{
    switch (kw) {
    case Kw::F:
        // The number is remembered even when the table is full; later words then find no entry and
        // do nothing. Going back to a known number keeps what was already set for it.
        number_ = param;
        name_.clear();
        if (fonts_.size() < 4096)
            fonts_[param];
        break;
    case Kw::FCharset: change([&](FontDef& f) { f.charset = param; }); break;
    case Kw::Cpg: change([&](FontDef& f) { f.codePage = param; }); break;
    case Kw::FRoman: change([](FontDef& f) { f.hint = QFont::Serif; }); break;
    case Kw::FSwiss: change([](FontDef& f) { f.hint = QFont::SansSerif; }); break;
    case Kw::FModern: change([](FontDef& f) { f.hint = QFont::TypeWriter; }); break;
    case Kw::FScript: change([](FontDef& f) { f.hint = QFont::Cursive; }); break;
    case Kw::FDecor: change([](FontDef& f) { f.hint = QFont::Decorative; }); break;
    default: break;
    }
}

template <class Change>
void FontTableReader::change(Change apply)
{
    // A word that belongs to no stored font is dropped instead of creating one.
    auto it = fonts_.find(number_);
    if (it != fonts_.end())
        apply(it->second);
}

void FontTableReader::text(std::string_view bytes, bool escaped, int documentCodePage)
{
    for (char b : bytes) {
        // Only an unescaped semicolon ends the entry. Bytes beyond 256 are dropped, but the
        // semicolon after them still counts.
        if (b == ';' && !escaped)
            commit(documentCodePage);
        else if (name_.size() < 256)
            name_ += b;
    }
}

void FontTableReader::commit(int documentCodePage)
{
    auto it = fonts_.find(number_);
    // The first name given to a number stays; a later one for the same number is discarded. The
    // character set and code page must have been read by now, because they decide how the bytes
    // are decoded.
    if (it != fonts_.end() && it->second.name.isEmpty() && !name_.empty()) {
        FontDef& font = it->second;
        font.nameBytes = trimmed(name_);
        // A symbol font's name is still plain text.
        const int codePage = codePageOf(font, documentCodePage);
        appendDecoded(font.name, font.nameBytes, codePage == 0 ? 1252 : codePage);
        if (codePage == 0)
            font.symbols = symbolFontOf(font.nameBytes);
    }
    name_.clear();
}

const FontDef* FontTableReader::find(int number) const
{
    auto it = fonts_.find(number);
    return it != fonts_.end() ? &it->second : nullptr;
}

// --- colour table ---

void ColorTableReader::start()
{
    hasPart_ = false;
    red_ = green_ = blue_ = 0;
}

void ColorTableReader::word(Kw kw, int param)
{
    // Out-of-range parts are bounded: 300 becomes 255 and -5 becomes 0.
    const int v = std::clamp(param, 0, 255);
    switch (kw) {
    case Kw::Red: red_ = v; hasPart_ = true; break;
    case Kw::Green: green_ = v; hasPart_ = true; break;
    case Kw::Blue: blue_ = v; hasPart_ = true; break;
    default: break;
    }
}

void ColorTableReader::text(std::string_view bytes)
{
    for (char b : bytes) {
        // Other bytes, such as spaces between entries, mean nothing here.
        if (b == ';')
            commit();
    }
}

void ColorTableReader::commit()
{
    // Colours are referred to by position, so an entry without parts must still take a place. In
    // ";\red255;" index 0 is the invalid "auto" colour and index 1 is red. The restart below keeps
    // parts from leaking into the next entry.
    if (colors_.size() < 65536)
        colors_.push_back(hasPart_ ? QColor(red_, green_, blue_) : QColor());
    start();
}

// --- style sheet ---

void StyleSheet::startEntry()
{
    entry_ = StyleDef{};
    entryKey_ = 0;  // the default style may leave out its \s0
}

void StyleSheet::word(Kw kw, bool hasParam, int param)
{
    switch (kw) {
    case Kw::ParaStyle: entryKey_ = param; return;
    case Kw::CharStyle:
        // Character style 10 gets key -11, apart from paragraph style 10 in the same map.
        entryKey_ = charStyleKey(param);
        entry_.charStyle = true;
        return;
    case Kw::OtherStyle: entryKey_ = kNoStyle; return;
    case Kw::SBasedOn: entry_.basedOn = param; return;
    // Resets are not formatting that a style sets, so they are not recorded.
    case Kw::Plain:
    case Kw::Pard: return;
    default: break;
    }
    // Kept in the order read, up to 256.
    if ((isCharFormatting(kw) || isParaFormatting(kw)) && entry_.ops.size() < 256)
        entry_.ops.push_back(StyleOp{kw, hasParam, param});
}

void StyleSheet::commitEntry()
{
    // A later entry with the same key replaces the earlier one, unlike a font's name. The key
    // itself is reset only by startEntry(), which must therefore open each entry.
    if (entryKey_ != kNoStyle && styles_.size() < 4096)
        styles_[entryKey_] = std::move(entry_);
    entry_ = StyleDef{};
}

const StyleDef* StyleSheet::find(int key) const
{
    auto it = styles_.find(key);
    return it != styles_.end() ? &it->second : nullptr;
}

// --- pictures ---

void PictureReader::start()
{
    // Clearing the half byte matters too: a stray digit left from one picture would shift all the
    // bytes of the next.
    picture_ = PictureData{};
    nibble_ = -1;
}

void PictureReader::word(Kw kw, int param)
{
    switch (kw) {
    case Kw::PngBlip: picture_.kind = PictureKind::Png; break;
    case Kw::JpegBlip: picture_.kind = PictureKind::Jpeg; break;
    case Kw::DiBitmap: picture_.kind = PictureKind::Dib; break;
    case Kw::WBitmap: picture_.kind = PictureKind::DeviceBitmap; break;
    case Kw::Metafile: picture_.kind = PictureKind::Metafile; break;
    case Kw::PicW: picture_.picW = param; break;
    case Kw::PicH: picture_.picH = param; break;
    case Kw::PicWGoal: picture_.goalW = param; break;
    case Kw::PicHGoal: picture_.goalH = param; break;
    case Kw::PicScaleX: picture_.scaleX = param; break;
    case Kw::PicScaleY: picture_.scaleY = param; break;
    case Kw::WbmBitsPixel: picture_.bitsPerPixel = param; break;
    case Kw::WbmWidthBytes: picture_.widthBytes = param; break;
    default: break;
    }
}

void PictureReader::hex(std::string_view text)
{
    for (char ch : text) {
        // Spaces and line breaks between digits are skipped. The pending half survives between
        // calls: "4" and then "1F" give the byte 0x41, with F waiting for its partner.
        const int v = pladeno::hexDigitValue(ch);
        if (v < 0)
            continue;
        if (nibble_ < 0) {
            nibble_ = v;
        } else {
            picture_.data.append(static_cast<char>(nibble_ << 4 | v));
            nibble_ = -1;
        }
    }
}

// Raw bytes are appended as they are and do not touch a pending hex digit.
void PictureReader::binary(std::string_view bytes)
{
    picture_.data.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

PictureData PictureReader::take()
{
    // Leaves an empty picture behind, so the bytes are moved out and not held twice.
    return std::exchange(picture_, PictureData{});
}

} // namespace pladeno::rtf

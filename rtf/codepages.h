// Decoding of the 8-bit text inside RTF documents: Windows code pages (single-
// and double-byte), the Mac and OEM pages, and the symbol fonts whose bytes
// name glyphs rather than letters.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace pladeno::rtf {

// The code page an RTF \fcharset value stands for; `documentCodePage` (from
// \ansicpg) serves the ANSI and default character sets. Returns 0 for the
// symbol character set, which has no code page.
int codePageForCharset(int charset, int documentCodePage);

// The code page an RTF document declares for its 8-bit text (\ansicpgN in
// its header); 1252 when it declares none or the bytes are no RTF.
int declaredCodePage(std::string_view rtfBytes);

// Appends `bytes` decoded through Windows code page `codePage` (1250-1258,
// 874, 932, 936, 949, 950, 1361, 437, 850, 10000 ...). An unknown code page
// decodes as 1252; bytes a page leaves undefined come out as U+FFFD in the
// double-byte pages and as the same code point (as Windows does) in the
// single-byte ones.
void appendDecoded(QString& out, std::string_view bytes, int codePage);

// 8-bit text such as a caption line as the player shows it: decoded through
// `codePage` as appendDecoded does, with 1252 as the platform's Windows-1252.
QString decodedText(std::string_view bytes, int codePage);

// The bytes that decodedText turns back into `text` through `codePage`; a
// character the page cannot hold becomes "?", which is what then shows.
std::string encodedText(const QString& text, int codePage);

// The RTF \fcharset value whose code page is `codePage`: 0 (ANSI) for 1252
// and for pages no character set stands for.
int charsetForCodePage(int codePage);

// The symbol fonts whose glyphs the reader knows by their Unicode look-alikes.
enum class SymbolFont { None, Symbol, Wingdings };

// Which of them `fontName` (as the font table wrote it) is.
SymbolFont symbolFontOf(std::string_view fontName);

// The character the glyph at `byte` of `font` shows: U+FFFD where the font has
// no glyph there, control bytes as they are, and for SymbolFont::None the byte
// itself (Latin-1).
char32_t symbolToUnicode(SymbolFont font, unsigned char byte);

// Appends bytes of a symbol font (\fcharset2): the Symbol and Wingdings glyphs
// become their Unicode characters; the bytes of any other symbol font pass as
// Latin-1, to be drawn with that font itself where it is installed.
void appendSymbolDecoded(QString& out, std::string_view bytes, std::string_view fontName);

} // namespace pladeno::rtf

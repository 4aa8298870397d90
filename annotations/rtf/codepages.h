// Decoding of the 8-bit text inside RTF documents: Windows code pages (single-
// and double-byte), the Mac and OEM pages, and the symbol fonts whose bytes
// name glyphs rather than letters.
#pragma once

#include <QString>

#include <string_view>

namespace pladeno::rtf {

// The code page an RTF \fcharset value stands for; `documentCodePage` (from
// \ansicpg) serves the ANSI and default character sets. Returns 0 for the
// symbol character set, which has no code page.
int codePageForCharset(int charset, int documentCodePage);

// Appends `bytes` decoded through Windows code page `codePage` (1250-1258,
// 874, 932, 936, 949, 950, 1361, 437, 850, 10000 ...). An unknown code page
// decodes as 1252; bytes a page leaves undefined come out as U+FFFD in the
// double-byte pages and as the same code point (as Windows does) in the
// single-byte ones.
void appendDecoded(QString& out, std::string_view bytes, int codePage);

// Appends bytes of a symbol font (\fcharset2): the few glyphs writers use as
// bullets and marks become their Unicode look-alikes, the rest pass as Latin-1.
void appendSymbolDecoded(QString& out, std::string_view bytes, std::string_view fontName);

} // namespace pladeno::rtf

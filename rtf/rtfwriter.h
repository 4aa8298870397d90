// The RTF writer: turns a QTextDocument, as the message editor holds it, into
// the bytes of an RTF 1 document that the project's reader, word processors
// and the player show alike. Pure: no file, no window.
#pragma once

#include <QTextDocument>

#include <string>

namespace pladeno {

// Writes the document as RTF 1 declaring `codePage`, a font table and a colour
// table: paragraphs with their alignment, direction, indents, spacing and
// line height; runs with bold, italic, underline, strike-out, raised or
// lowered text, capitals, font family, size and colours; list items with
// their labels as they look; images the document holds as PNG pictures.
// In code page 1252 the characters outside it, in any other page every
// character outside ASCII, are written as \uN with "?" as the stand-in, so
// the text reads the same whatever page is declared; the page matters to
// what else the file holds in 8 bits (an annotation file's caption is read
// in the page its message declares). Tables are written as their cells'
// paragraphs, one after the other (see rtfHasTables). The bytes are plain
// ASCII with CR LF line ends and never contain the text "EDCOLOR", so the
// parameter block that may follow them in an annotation file is the only one
// a reader finds.
std::string WriteRtf(const QTextDocument& document, int codePage = 1252);

// True when the document holds a table, which WriteRtf flattens.
bool rtfHasTables(const QTextDocument& document);

} // namespace pladeno

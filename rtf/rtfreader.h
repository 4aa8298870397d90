// The RTF reader: turns the bytes of an RTF 1.x document, as word processors
// write it, into a QTextDocument for display. Pure: no file, no window.
#pragma once

#include <QTextDocument>

#include <memory>
#include <string_view>

namespace pladeno {

// A text document that never reads anything on its own. QTextDocument would
// otherwise open image names, file: URLs and style sheet links by itself;
// here such names yield a blank 1x1 image (or no data), while the pictures
// the reader added from memory are shown as usual.
class SealedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Bounds that keep any input, however broken or large, cheap to read.
struct RtfLimits {
    int maxGroupDepth = 500;                // deeper groups keep their parent's state
    qsizetype maxCharacters = 2'000'000;    // text shown, paragraph and cell ends included
    qint64 maxPicturePixels = 32'000'000;   // decoded picture pixels, all pictures together
};

// A message that is not RTF, as the information window shows it: the bytes
// in code page 1252 (at most the first 2,000,000), CR LF or CR or LF ending a
// paragraph, NUL shown as the replacement character.
std::unique_ptr<QTextDocument> readPlainMessage(std::string_view bytes);

// True when the bytes start as an RTF document does ("{\rtf").
bool looksLikeRtf(std::string_view bytes);

// Reads an RTF document: the content of its outermost group, with character
// and paragraph formatting, lists as they look, tables, field results and
// embedded pictures. Text after the outermost group's closing brace is not
// part of the document. A broken or truncated document gives what could be
// read; nothing is ever loaded from a file or URL. Returns nullptr when the
// bytes are not RTF (see looksLikeRtf).
std::unique_ptr<QTextDocument> readRtf(std::string_view bytes, const RtfLimits& limits = {});

} // namespace pladeno

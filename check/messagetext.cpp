#include "check/messagetext.h"

#include "rtf/rtfreader.h"
#include "base/windows1252.h"

namespace pladeno::check {

std::string messageText(std::string_view bytes)
{
    const std::unique_ptr<QTextDocument> document = readRtf(bytes);
    const QString text = document ? document->toPlainText() : QString::fromStdU16String(fromWindows1252(bytes));
    return text.simplified().toStdString();
}

std::string firstWords(std::string_view text, std::size_t maxChars)
{
    if (text.size() <= maxChars)
        return std::string(text);
    // Cut at the last space that leaves room for the ellipsis, never inside
    // a UTF-8 sequence.
    std::size_t cut = text.rfind(' ', maxChars - 3);
    if (cut == std::string_view::npos || cut == 0) {
        cut = maxChars - 3;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    return std::string(text.substr(0, cut)) + "...";
}

} // namespace pladeno::check

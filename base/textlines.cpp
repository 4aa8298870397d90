/*
 * Cuts 8-bit text into lines and offers small ASCII helpers for text. The reader fixes the end of
 * the text when constructed, and readLine then moves pos_ forward to it. It keeps only a view, so
 * the bytes must outlive it.
 */
#include "base/textlines.h"


namespace pladeno {

namespace {
constexpr char kCtrlZ = 26;
}

TextLineReader::TextLineReader(std::string_view bytes) : bytes_(bytes)
{
    std::size_t z = bytes.find(kCtrlZ);
    end_ = z == std::string_view::npos ? bytes.size() : z;
}

std::string TextLineReader::readLine()
{
    ++lineNumber_;
    if (atEnd())
        return {};
    std::size_t start = pos_;
    std::size_t cr = bytes_.find('\r', start);
    // A CR past the Ctrl-Z does not count; the last line takes the rest.
    if (cr == std::string_view::npos || cr >= end_) {
        pos_ = end_;
        return std::string(bytes_.substr(start, end_ - start));
    }
    pos_ = cr + 1;
    if (pos_ < end_ && bytes_[pos_] == '\n')
        ++pos_;
    return std::string(bytes_.substr(start, cr - start));
}

std::vector<std::string> splitTextLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    TextLineReader reader(bytes);
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

std::string_view trimControls(std::string_view text)
{
    // Compared as unsigned, or bytes from 0x80 up could be negative and get trimmed.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace pladeno

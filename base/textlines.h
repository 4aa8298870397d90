// Text lines as the frame script and the annotation files are read: 8-bit text,
// CR ends a line (an LF right after it belongs to the line end, any other LF is
// an ordinary character), the first Ctrl-Z or the last byte ends the text, and
// every read past the end yields an empty line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

class TextLineReader {
public:
    explicit TextLineReader(std::string_view bytes);

    // True once the end of the text has been reached (Ctrl-Z or the last byte).
    bool atEnd() const { return pos_ >= end_; }
    // The next line without its line end; an empty line once at the end.
    std::string readLine();
    // The 1-based number of the line the last readLine() gave (0 before the
    // first); reads past the end go on counting, as an editor would number
    // the empty lines there.
    int lineNumber() const { return lineNumber_; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    int lineNumber_ = 0;
};

// All lines of a text, in order, as repeated readLine() until atEnd() gives them.
std::vector<std::string> splitTextLines(std::string_view bytes);

// The text without leading and trailing characters of codes 0 to 32.
std::string_view trimControls(std::string_view text);

// The text with the letters A to Z lowered and every other byte as it is: the
// case rules of file names and keywords, which know no locale.
std::string lowerAscii(std::string_view text);

} // namespace pladeno

// Cuts the bytes of an RTF document into its tokens: group braces, control
// words with their parameters, control symbols, \'hh bytes and plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pladeno::rtf {

struct Token {
    enum class Kind : std::uint8_t {
        End,         // no input left
        GroupStart,  // {
        GroupEnd,    // }
        Word,        // \word or \word123
        Symbol,      // a backslash and one character that is not a letter
        Byte,        // \'hh
        Text,        // plain bytes up to the next brace, backslash or line end
        Nothing,     // a \' without two hex digits: it stands for nothing
    };
    Kind kind = Kind::End;
    std::string_view text;  // Word: its letters (32 at most); Text: the bytes
    bool hasParam = false;
    int param = 0;           // Word: the parameter, kept far inside the int range
    long long rawParam = 0;  // Word: the parameter as written, for byte counts
    char character = 0;      // Symbol: the character; Byte: the byte
};

class Tokenizer {
public:
    explicit Tokenizer(std::string_view input) : in_(input) {}

    // The next token; line ends between tokens are not part of the text.
    Token next();

    // Skips or takes up to `count` raw bytes, as \bin asks; never past the end.
    void skip(long long count);
    std::string_view take(long long count);

private:
    Token controlWord();
    Token controlSymbol();

    std::string_view in_;
    std::size_t pos_ = 0;
};

} // namespace pladeno::rtf

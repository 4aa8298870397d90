/*
 * Splits RTF bytes into tokens in one forward pass, with pos_ as the state that next, take and
 * skip share. The first byte decides: a brace is a token at once, a backslash leads to controlWord
 * or controlSymbol, and anything else starts a run of text. Token text and taken bytes are views
 * into the input, so that buffer must outlive them. When a word announces raw bytes, the caller
 * must take or skip them before calling next again, or they are read as RTF.
 */
#include "rtf/rtftokenizer.h"

#include "base/inttext.h"

#include <algorithm>

namespace pladeno::rtf {
namespace {

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

Token token(Token::Kind kind, char character = 0)
{
    Token t;
    t.kind = kind;
    t.character = character;
    return t;
}

bool endsText(char c)
{
    return c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n';
}

} // namespace

Token Tokenizer::next()
{
    const std::size_t n = in_.size();
    while (pos_ < n && (in_[pos_] == '\r' || in_[pos_] == '\n'))
        ++pos_;
    if (pos_ >= n)
        return {};
    const char c = in_[pos_];
    if (c == '{' || c == '}') {
        ++pos_;
        return token(c == '{' ? Token::Kind::GroupStart : Token::Kind::GroupEnd);
    }
    if (c == '\\') {
        ++pos_;
        if (pos_ >= n)
            return {};
        return isLetter(static_cast<unsigned char>(in_[pos_])) ? controlWord() : controlSymbol();
    }
    const std::size_t start = pos_;
    while (pos_ < n && !endsText(in_[pos_]))
        ++pos_;
    Token text = token(Token::Kind::Text);
    text.text = in_.substr(start, pos_ - start);
    return text;
}

Token Tokenizer::controlWord()
{
    const std::size_t n = in_.size();
    const std::size_t start = pos_;
    while (pos_ < n && isLetter(static_cast<unsigned char>(in_[pos_])))
        ++pos_;
    Token word = token(Token::Kind::Word);
    // Letters past the 32nd are consumed but dropped, so they do not turn up as text.
    word.text = in_.substr(start, std::min<std::size_t>(pos_ - start, 32));
    bool negative = false;
    // A minus sign counts only before a digit; otherwise it stays in the input and starts the next
    // text.
    if (pos_ + 1 < n && in_[pos_] == '-' && isDigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
        negative = true;
        ++pos_;
    }
    long long value = 0;
    const std::size_t digits = pos_;
    while (pos_ < n && isDigit(static_cast<unsigned char>(in_[pos_]))) {
        // This keeps value below 10^12, so it cannot overflow; further digits are still consumed.
        if (value < 100'000'000'000LL)
            value = value * 10 + (in_[pos_] - '0');
        ++pos_;
    }
    word.hasParam = pos_ > digits;
    word.rawParam = negative ? -value : value;
    // Just one space belongs to the word; a second one is text.
    if (pos_ < n && in_[pos_] == ' ')
        ++pos_;
    // Far beyond any sensible value, and far enough from the int range that
    // arithmetic on it cannot overflow.
    word.param = static_cast<int>(std::clamp<long long>(word.rawParam, -1'000'000'000, 1'000'000'000));
    return word;
}

Token Tokenizer::controlSymbol()
{
    const std::size_t n = in_.size();
    const char c = in_[pos_++];
    if (c != '\'')
        return token(Token::Kind::Symbol, c);
    const int hi = pos_ < n ? pladeno::hexDigitValue(in_[pos_]) : -1;
    const int lo = pos_ + 1 < n ? pladeno::hexDigitValue(in_[pos_ + 1]) : -1;
    // Only the \' has been consumed here, so the characters after it are read as ordinary input.
    if (hi < 0 || lo < 0)
        return token(Token::Kind::Nothing);
    pos_ += 2;
    return token(Token::Kind::Byte, static_cast<char>(hi * 16 + lo));
}

void Tokenizer::skip(long long count)
{
    take(count);
}

std::string_view Tokenizer::take(long long count)
{
    const std::size_t left = in_.size() - pos_;
    // A negative count takes nothing.
    const auto taken = static_cast<std::size_t>(std::clamp<long long>(count, 0, static_cast<long long>(left)));
    const std::string_view bytes = in_.substr(pos_, taken);
    pos_ += taken;
    return bytes;
}

} // namespace pladeno::rtf

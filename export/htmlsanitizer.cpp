/*
 * Rebuilds a piece of HTML from short lists of allowed elements, attributes and style values.
 * Sanitizer walks the input once from front to back: text is decoded and escaped again, and each
 * tag is parsed and, if allowed, written anew instead of copied. Attribute values pass a check of
 * their own kind, styles are rebuilt token by token, links are limited to three schemes, and
 * pictures come only from the caller's ImageSource. A stack of written elements keeps the output's
 * tags balanced, and a depth counter suppresses everything inside elements that are dropped with
 * their content.
 */
#include "export/htmlsanitizer.h"

#include "base/textlines.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace pladeno::web {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Only `text` is lowered, so `prefix` must already be in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && lowerAscii(text.substr(0, prefix.size())) == prefix;
}

void appendUtf8(std::string& out, std::uint32_t code)
{
    // Zero, surrogates and numbers past Unicode's end have no valid UTF-8 form here and become the
    // replacement character U+FFFD.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    // The code's size picks one to four bytes, six bits in each byte after the first. Example:
    // 0xA0 is below 0x800 and gives 0xC0 | 2 = 0xC2, then 0x80 | 0x20 = 0xA0.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Character references as a browser reads them, for the few names rich
// text writers use; anything else stays as the characters it is.
std::string decodeEntities(std::string_view text)
{
    // The array's size must equal the number of names. A spare slot would be an empty name and
    // would match the bare ampersand in "a & b", whose name is empty as well.
    static const std::array<std::pair<std::string_view, std::uint32_t>, 9> named{{
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
        {"nbsp", 0xA0}, {"colon", ':'}, {"tab", '\t'}, {"newline", '\n'},
    }};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == '#') {
            ++j;
            const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
            if (hex)
                ++j;
            std::uint64_t code = 0;
            const std::size_t digitsStart = j;
            while (j < text.size()
                   && (isDigit(text[j]) || (hex && std::string_view("abcdefABCDEF").find(text[j]) != std::string_view::npos))) {
                const char c = text[j];
                const unsigned digit = isDigit(c) ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
                // Held at 0x110000, one past the last Unicode code, so that a long run of digits
                // cannot overflow; appendUtf8 then writes U+FFFD. Example: "&#x41;" goes 4, then 4
                // * 16 + 1 = 65, the letter A.
                code = std::min<std::uint64_t>(code * (hex ? 16 : 10) + digit, 0x110000);
                ++j;
            }
            // Without digits this is no reference: only the ampersand is written, and the scan
            // goes on with the character after it.
            if (j == digitsStart) {
                out += text[i++];
                continue;
            }
            if (j < text.size() && text[j] == ';')
                ++j;
            appendUtf8(out, static_cast<std::uint32_t>(code));
            i = j;
            continue;
        }
        while (j < text.size() && (isAsciiLetter(text[j]) || isDigit(text[j])))
            ++j;
        const std::string name = std::string(text.substr(i + 1, j - i - 1));
        // Names match in their exact case and whole: "&lt" works with or without its semicolon,
        // while "&ltx" is read as the name "ltx" and stays as text.
        const auto found = std::find_if(named.begin(), named.end(), [&](const auto& n) { return n.first == name; });
        if (found == named.end()) {
            out += text[i++];
            continue;
        }
        if (j < text.size() && text[j] == ';')
            ++j;
        appendUtf8(out, found->second);
        i = j;
    }
    return out;
}

std::string escapeText(std::string_view text)
{
    // Both quotes are escaped too, because the result is also put between double quotes as an
    // attribute value. A null character becomes U+FFFD in UTF-8.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\0': out += "\xEF\xBF\xBD"; break;
        default: out += c;
        }
    }
    return out;
}

// --- style declarations ------------------------------------------------

bool allowedProperty(std::string_view name)
{
    // Compared in lower case, so the caller lowers and trims the name first. A name that is not
    // listed loses only its own declaration. Keep the size equal to the number of names, or an
    // empty name would match a spare slot.
    static const std::array<std::string_view, 40> names{
        "color", "background-color", "font-family", "font-size", "font-weight", "font-style", "font-variant",
        "text-decoration", "text-decoration-line", "text-decoration-color", "text-decoration-style",
        "vertical-align", "text-align", "text-indent", "text-transform", "letter-spacing", "word-spacing",
        "line-height", "white-space", "direction", "margin", "margin-top", "margin-bottom", "margin-left",
        "margin-right", "padding", "padding-top", "padding-bottom", "padding-left", "padding-right",
        "border-collapse", "border-spacing", "border-width", "border-style", "border-color", "width", "height",
        "list-style-type", "float", "clear",
    };
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool fontNameChar(char c)
{
    // Bytes from 0x80 up are let through so that font names in other scripts survive as UTF-8.
    // Quotes, brackets, colons and semicolons are not, so a name cannot end the string it is put
    // in.
    return isAsciiLetter(c) || isDigit(c) || c == ' ' || c == '-' || c == '_' || c == '.'
        || static_cast<unsigned char>(c) >= 0x80;
}

// A declaration's value, rebuilt from tokens that cannot reach outside the
// page; none when any part is something else.
std::optional<std::string> safeValue(std::string_view value)
{
    std::string out;
    std::size_t i = 0;
    const auto skipSpace = [&] {
        bool any = false;
        while (i < value.size() && isSpace(value[i])) {
            ++i;
            any = true;
        }
        return any;
    };
    skipSpace();
    // Each round takes one token by its first character and either moves i past it or gives up on
    // the whole value, so the loop ends. Example: "Courier New", monospace comes out as 'Courier
    // New', monospace, with single quotes whichever kind was used.
    while (i < value.size()) {
        const char c = value[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = value.find(c, i + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            const std::string_view name = value.substr(i + 1, end - i - 1);
            if (!std::all_of(name.begin(), name.end(), fontNameChar))
                return std::nullopt;
            out += '\'';
            out += name;
            out += '\'';
            i = end + 1;
        } else if (c == '#') {
            // Hex colours have 3, 4, 6 or 8 digits; another count rejects the value.
            std::size_t j = i + 1;
            while (j < value.size() && std::isxdigit(static_cast<unsigned char>(value[j])))
                ++j;
            const std::size_t digits = j - i - 1;
            if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
                return std::nullopt;
            out += value.substr(i, j - i);
            i = j;
        } else if (isDigit(c) || c == '.' || c == '-' || c == '+') {
            // A sign is accepted only as the first character, then digits and points, then a unit
            // or percent sign: "-1.5em" is one token.
            std::size_t j = i + 1;
            while (j < value.size() && (isDigit(value[j]) || value[j] == '.'))
                ++j;
            while (j < value.size() && (isAsciiLetter(value[j]) || value[j] == '%'))
                ++j;
            out += value.substr(i, j - i);
            i = j;
        } else if (isAsciiLetter(c)) {
            std::size_t j = i + 1;
            while (j < value.size() && (isAsciiLetter(value[j]) || isDigit(value[j]) || value[j] == '-'))
                ++j;
            const std::string word = lowerAscii(value.substr(i, j - i));
            // A word directly before a bracket is a function call, and only rgb and rgba pass, so
            // url() or calc() rejects the declaration. Their arguments may hold digits, commas,
            // points, percent signs and blanks, which also rules out nested calls.
            if (j < value.size() && value[j] == '(') {
                if (word != "rgb" && word != "rgba")
                    return std::nullopt;
                const std::size_t close = value.find(')', j);
                if (close == std::string_view::npos)
                    return std::nullopt;
                const std::string_view args = value.substr(j + 1, close - j - 1);
                if (!std::all_of(args.begin(), args.end(),
                                 [](char a) { return isDigit(a) || a == ',' || a == '.' || a == '%' || a == ' '; }))
                    return std::nullopt;
                out += word + "(" + std::string(args) + ")";
                i = close + 1;
            } else {
                if (word == "expression" || word == "javascript")
                    return std::nullopt;
                out += value.substr(i, j - i);
                i = j;
            }
        } else if (c == ',') {
            out += ',';
            ++i;
        } else if (c == '!') {
            // "!important" is harmless but nothing the player needs.
            return std::nullopt;
        } else {
            return std::nullopt;
        }
        // A run of white space between tokens shrinks to one blank, and at the end of the value it
        // vanishes.
        if (skipSpace() && i < value.size())
            out += ' ';
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Splits on semicolons outside quotes.
std::vector<std::string_view> declarations(std::string_view style)
{
    // The parts are views into `style`, which must outlive them. Example:
    // font-family:"a;b";color:red gives two parts, since the first semicolon is inside quotes. An
    // unclosed quote takes in all that follows, and safeStyle then drops that part.
    std::vector<std::string_view> parts;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < style.size(); ++i) {
        const char c = style[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            parts.push_back(style.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(style.substr(start));
    return parts;
}

std::string trim(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isSpace(text[b]))
        ++b;
    while (e > b && isSpace(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string safeStyle(std::string_view style)
{
    // Escapes, comments and at-rules could smuggle anything past a token
    // check; a style that holds any of them is dropped whole.
    if (style.find('\\') != std::string_view::npos || style.find("/*") != std::string_view::npos
        || style.find('@') != std::string_view::npos || style.find('<') != std::string_view::npos)
        return {};
    std::string out;
    // Each declaration stands or falls alone: "COLOR: Red; position: fixed" gives "color:Red;".
    // Every kept one ends in a semicolon, so startTag can append further declarations to the
    // result.
    for (std::string_view declaration : declarations(style)) {
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name = lowerAscii(trim(declaration.substr(0, colon)));
        if (!allowedProperty(name))
            continue;
        const std::optional<std::string> value = safeValue(trim(declaration.substr(colon + 1)));
        if (!value)
            continue;
        out += name + ":" + *value + ";";
    }
    return out;
}

// --- elements and attributes -------------------------------------------

bool allowedElement(std::string_view name)
{
    // An element that is not listed loses its tags but keeps its text and children, unless rawText
    // or dropsContent names it. The size must match the number of names here too.
    static const std::array<std::string_view, 31> names{
        "p", "div", "span", "br", "b", "strong", "i", "em", "u", "s", "sub", "sup", "font", "ul", "ol", "li",
        "table", "thead", "tbody", "tr", "td", "th", "img", "hr", "h1", "h2", "h3", "h4", "pre", "code", "a",
    };
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isVoid(std::string_view name)
{
    // These have no end tag, so startTag does not put them on the open stack. A void element added
    // to allowedElement belongs here as well, or it would get an end tag.
    return name == "br" || name == "hr" || name == "img";
}

// Elements whose content goes with them. The first group is raw text to a
// browser (nothing inside is markup); the rest hold markup that is not text.
bool rawText(std::string_view name)
{
    return name == "script" || name == "style" || name == "title" || name == "textarea" || name == "xmp"
        || name == "iframe" || name == "noembed" || name == "noframes" || name == "noscript" || name == "plaintext";
}

bool dropsContent(std::string_view name)
{
    return name == "head" || name == "template" || name == "svg" || name == "math" || name == "object"
        || name == "embed" || name == "applet" || name == "select" || name == "frameset" || name == "audio"
        || name == "video" || name == "canvas" || name == "map" || name == "datalist";
}

// The length limit keeps numbers small; an empty value fails, as all_of alone would accept it.
bool allDigits(std::string_view v, std::size_t maxLength = 6)
{
    return !v.empty() && v.size() <= maxLength && std::all_of(v.begin(), v.end(), isDigit);
}

bool lengthValue(std::string_view v)
{
    // One percent sign may follow the digits: "50%" passes, while "%" leaves nothing and fails.
    if (!v.empty() && v.back() == '%')
        v.remove_suffix(1);
    return allDigits(v);
}

bool colourValue(std::string_view v)
{
    // Either # with six hex digits or a colour word of up to 20 letters. startTag puts the value
    // into a style unescaped by any CSS rule, so nothing that could end a declaration may pass.
    if (v.size() == 7 && v[0] == '#')
        return std::all_of(v.begin() + 1, v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    return !v.empty() && v.size() <= 20 && std::all_of(v.begin(), v.end(), isAsciiLetter);
}

bool oneOf(std::string_view v, std::initializer_list<std::string_view> values)
{
    // Only `v` is lowered, so the listed values must be in lower case.
    const std::string l = lowerAscii(v);
    return std::find(values.begin(), values.end(), l) != values.end();
}

std::optional<std::string> safeLink(const std::string& href)
{
    // Blanks and control characters are removed before the scheme is read, because browsers skip
    // tabs and line breaks inside a URL. The check then sees the same scheme they would.
    std::string cleaned;
    for (char c : href)
        if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F)
            cleaned += c;
    const QUrl url(QString::fromStdString(cleaned), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // A relative link has no scheme and is refused here; a web link must also name a host, which a
    // mailto link does not have.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return std::nullopt;
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

struct Attribute {
    std::string name;
    std::string value;
};

class Sanitizer {
public:
    // The input is kept as a view and the image source as a reference, so both must outlive the
    // object. It serves one run, which moves the output away.
    Sanitizer(std::string_view html, const ImageSource& images) : in_(html), images_(images) {}

    std::string run()
    {
        // The text up to the next "<" goes out first, then markup handles that "<". Every branch
        // of markup must move pos_ forward, or this loop would not end.
        while (pos_ < in_.size()) {
            const std::size_t lt = in_.find('<', pos_);
            if (lt == std::string_view::npos) {
                text(in_.substr(pos_));
                break;
            }
            text(in_.substr(pos_, lt - pos_));
            pos_ = lt;
            markup();
        }
        // Elements the input left open are closed from the inside out: "<b><i>x" becomes
        // "<b><i>x</i></b>".
        while (!open_.empty())
            close();
        return std::move(out_);
    }

private:
    void text(std::string_view raw)
    {
        // Decoding and then escaping gives each character one spelling and does not escape a
        // reference twice: "&lt;" turns into "<" and back into "&lt;". Inside a dropped element
        // the text is lost.
        if (dropDepth_ == 0 && !raw.empty())
            out_ += escapeText(decodeEntities(raw));
    }

    void skipPast(std::string_view end)
    {
        const std::size_t at = in_.find(end, pos_);
        // Without the end mark the rest of the input is skipped, so an unclosed comment swallows
        // all that follows.
        pos_ = at == std::string_view::npos ? in_.size() : at + end.size();
    }

    void markup()
    {
        const std::string_view rest = in_.substr(pos_);
        if (rest.substr(0, 4) == "<!--") {
            pos_ += 4;
            skipPast("-->");
        } else if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            skipPast(">");
        } else if (rest.size() > 2 && rest[1] == '/' && isAsciiLetter(rest[2])) {
            ++pos_;
            ++pos_;
            const std::string name = tagName();
            skipPast(">");
            endTag(name);
        } else if (rest.size() > 1 && isAsciiLetter(rest[1])) {
            ++pos_;
            const std::string name = tagName();
            bool selfClosing = false;
            std::vector<Attribute> attributes = readAttributes(selfClosing);
            startTag(name, attributes, selfClosing);
        } else {
            // A "<" that starts no tag is plain text, as in "a < b", and comes out as "&lt;". Only
            // this one character is used up, so what follows is read as usual.
            text("<");
            ++pos_;
        }
    }

    std::string tagName()
    {
        const std::size_t start = pos_;
        while (pos_ < in_.size() && !isSpace(in_[pos_]) && in_[pos_] != '/' && in_[pos_] != '>')
            ++pos_;
        return lowerAscii(in_.substr(start, pos_ - start));
    }

    std::vector<Attribute> readAttributes(bool& selfClosing)
    {
        std::vector<Attribute> attributes;
        // If the input ends inside the tag, the attributes read so far are returned and the tag is
        // treated as complete.
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '>') {
                ++pos_;
                return attributes;
            }
            if (isSpace(c)) {
                ++pos_;
                continue;
            }
            if (c == '/') {
                ++pos_;
                // Only a slash directly before ">" closes the element; any other slash just
                // separates attributes.
                selfClosing = pos_ < in_.size() && in_[pos_] == '>';
                continue;
            }
            const std::size_t start = pos_;
            ++pos_; // a name may start with '=' and then holds it
            while (pos_ < in_.size() && !isSpace(in_[pos_]) && in_[pos_] != '/' && in_[pos_] != '>'
                   && in_[pos_] != '=')
                ++pos_;
            Attribute attribute{lowerAscii(in_.substr(start, pos_ - start)), {}};
            while (pos_ < in_.size() && isSpace(in_[pos_]))
                ++pos_;
            if (pos_ < in_.size() && in_[pos_] == '=') {
                ++pos_;
                while (pos_ < in_.size() && isSpace(in_[pos_]))
                    ++pos_;
                if (pos_ < in_.size() && (in_[pos_] == '"' || in_[pos_] == '\'')) {
                    const char quote = in_[pos_++];
                    const std::size_t end = in_.find(quote, pos_);
                    const std::size_t stop = end == std::string_view::npos ? in_.size() : end;
                    attribute.value = decodeEntities(in_.substr(pos_, stop - pos_));
                    pos_ = end == std::string_view::npos ? in_.size() : end + 1;
                } else {
                    // An unquoted value ends at white space or ">", so a slash belongs to it: in
                    // href=x/> the value is "x/" and the tag is not self-closing.
                    const std::size_t vstart = pos_;
                    while (pos_ < in_.size() && !isSpace(in_[pos_]) && in_[pos_] != '>')
                        ++pos_;
                    attribute.value = decodeEntities(in_.substr(vstart, pos_ - vstart));
                }
            }
            attributes.push_back(std::move(attribute));
        }
        return attributes;
    }

    void startTag(const std::string& name, const std::vector<Attribute>& attributes, bool selfClosing)
    {
        // Tested before dropDepth_, so that an end tag quoted in a script inside a dropped element
        // is not taken for that element's own.
        if (rawText(name)) {
            // Nothing up to the matching end tag is markup.
            const std::string end = "</" + name;
            while (pos_ < in_.size()) {
                const std::size_t at = in_.find("</", pos_);
                if (at == std::string_view::npos) {
                    pos_ = in_.size();
                    break;
                }
                pos_ = at + 2;
                if (startsWithNoCase(in_.substr(at), end)) {
                    const std::size_t after = at + end.size();
                    // The name must end here: "</scripts>" does not close a script. On a mismatch
                    // the search goes on after that "</", and without a match the rest of the
                    // input is dropped.
                    if (after >= in_.size() || isSpace(in_[after]) || in_[after] == '>' || in_[after] == '/') {
                        skipPast(">");
                        break;
                    }
                }
            }
            return;
        }
        if (dropDepth_ > 0) {
            // Elements of the dropped name are counted, so the inner end tag of two nested ones
            // does not bring the output back too early. Others need no count, as their content is
            // dropped anyway.
            if (name == dropName_ && !selfClosing)
                ++dropDepth_;
            return;
        }
        if (dropsContent(name)) {
            if (!selfClosing) {
                dropName_ = name;
                dropDepth_ = 1;
            }
            return;
        }
        // A body becomes a div, which keeps its colours and direction when the result is placed
        // inside another page.
        const std::string element = name == "body" ? "div" : name;
        if (!allowedElement(element))
            return;
        std::string tag = "<" + element;
        // Style text is gathered from several attributes and written once after the loop, since
        // bgcolor and valign are turned into declarations too.
        std::string style;
        for (const Attribute& a : attributes) {
            if (a.name == "style") {
                style += safeStyle(a.value);
            } else if (a.name == "bgcolor" && colourValue(a.value)) {
                style += "background-color:" + a.value + ";";
            } else if (a.name == "valign" && oneOf(a.value, {"top", "middle", "bottom", "baseline"})) {
                style += "vertical-align:" + lowerAscii(a.value) + ";";
            } else if (const std::optional<std::string> kept = attribute(element, a)) {
                tag += " " + a.name + "=\"" + escapeText(*kept) + "\"";
            }
        }
        if (element == "img") {
            const auto src = std::find_if(attributes.begin(), attributes.end(),
                                          [](const Attribute& a) { return a.name == "src"; });
            std::optional<std::string> data = src != attributes.end() && images_ ? images_(src->value) : std::nullopt;
            // The picture is written only as a base64 PNG; 22 is the length of the prefix, where
            // the base64 characters begin. They include no quote, so the data needs no escaping.
            // With no image source or no picture the whole element is left out, as nothing has
            // been written yet.
            if (!data || data->rfind("data:image/png;base64,", 0) != 0
                || data->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", 22)
                    != std::string::npos)
                return;
            tag += " src=\"" + *data + "\"";
            if (std::none_of(attributes.begin(), attributes.end(), [](const Attribute& a) { return a.name == "alt"; }))
                tag += " alt=\"\"";
        }
        if (element == "a") {
            const auto href = std::find_if(attributes.begin(), attributes.end(),
                                           [](const Attribute& a) { return a.name == "href"; });
            const std::optional<std::string> link = href != attributes.end() ? safeLink(href->value) : std::nullopt;
            if (!link) {
                // A link that leads nowhere safe keeps its text as a span.
                tag = "<span" + tag.substr(2);
                if (!style.empty())
                    tag += " style=\"" + escapeText(style) + "\"";
                out_ += tag + ">";
                open_.push_back({"a", "span"});
                return;
            }
            // The link opens in a new tab; noopener keeps that page from reaching this one, and
            // noreferrer withholds the page's address from it.
            tag += " href=\"" + escapeText(*link) + "\" target=\"_blank\" rel=\"noopener noreferrer\"";
        }
        if (!style.empty())
            tag += " style=\"" + escapeText(style) + "\"";
        out_ += tag + ">";
        if (!isVoid(element))
            open_.push_back({name == "body" ? "body" : element, element});
    }

    static std::optional<std::string> attribute(const std::string& element, const Attribute& a)
    {
        // Gives the value to write, or none to leave the attribute out. dir, lang and align are
        // open to every element, the others only to those tested. src and href are absent because
        // startTag handles them itself.
        const std::string& v = a.value;
        if (a.name == "dir")
            return oneOf(v, {"ltr", "rtl", "auto"}) ? std::optional(lowerAscii(v)) : std::nullopt;
        if (a.name == "lang")
            return v.size() <= 20 && std::all_of(v.begin(), v.end(), [](char c) { return isAsciiLetter(c) || c == '-'; })
                ? std::optional(v) : std::nullopt;
        if (a.name == "align")
            return oneOf(v, {"left", "right", "center", "justify", "middle", "top", "bottom"}) ? std::optional(lowerAscii(v))
                                                                                            : std::nullopt;
        if (element == "font") {
            if (a.name == "color")
                return colourValue(v) ? std::optional(v) : std::nullopt;
            if (a.name == "size")
                return (allDigits(v, 1) || ((v[0] == '+' || v[0] == '-') && allDigits(v.substr(1), 1))) ? std::optional(v)
                                                                                                       : std::nullopt;
            if (a.name == "face")
                return v.size() <= 100 && std::all_of(v.begin(), v.end(), [](char c) { return fontNameChar(c) || c == ','; })
                    ? std::optional(v) : std::nullopt;
        }
        if (element == "td" || element == "th") {
            if (a.name == "colspan" || a.name == "rowspan")
                return allDigits(v, 4) ? std::optional(v) : std::nullopt;
        }
        if (element == "td" || element == "th" || element == "table" || element == "img" || element == "hr") {
            if (a.name == "width" || a.name == "height")
                return lengthValue(v) ? std::optional(v) : std::nullopt;
        }
        if (element == "table" && (a.name == "border" || a.name == "cellspacing" || a.name == "cellpadding"))
            return allDigits(v, 4) ? std::optional(v) : std::nullopt;
        if ((element == "ol" && a.name == "start") || (element == "li" && a.name == "value"))
            return allDigits(v) ? std::optional(v) : std::nullopt;
        if ((element == "ol" || element == "ul" || element == "li") && a.name == "type")
            return oneOf(v, {"1", "a", "i", "disc", "circle", "square"}) ? std::optional(v) : std::nullopt;
        if (element == "img" && a.name == "alt")
            return v.substr(0, 200);
        return std::nullopt;
    }

    void endTag(const std::string& name)
    {
        // While content is dropped, only end tags of the dropped name count; others cannot close
        // elements opened outside it.
        if (dropDepth_ > 0) {
            if (name == dropName_)
                --dropDepth_;
            return;
        }
        // Closes the innermost element of that name and all inside it; an
        // end tag of nothing open is dropped.
        const auto found = std::find_if(open_.rbegin(), open_.rend(), [&](const Open& o) { return o.source == name; });
        if (found == open_.rend())
            return;
        // Example: with div, b, i open, "</b>" finds b at distance 2 from rend, so keep is 1; i
        // and b are closed and div stays. A later "</i>" then matches nothing and is ignored.
        const std::size_t keep = static_cast<std::size_t>(open_.rend() - found) - 1;
        while (open_.size() > keep)
            close();
    }

    void close()
    {
        // Needs an open element; both callers test for one before the call.
        out_ += "</" + open_.back().written + ">";
        open_.pop_back();
    }

    // The two names differ for a body written as a div and for a link written as a span. End tags
    // are matched by `source` and written by `written`.
    struct Open {
        std::string source;  // the name in the input
        std::string written; // the name in the output
    };

    std::string_view in_;
    const ImageSource& images_;
    std::size_t pos_ = 0;
    std::string out_;
    // Elements whose start tag is in the output and whose end tag is not yet, outermost first.
    std::vector<Open> open_;
    // Has a meaning only while dropDepth_ is above 0.
    std::string dropName_;
    int dropDepth_ = 0;
};

} // namespace

std::string sanitizeHtml(std::string_view html, const ImageSource& images)
{
    // The temporary lives until run returns, and the result owns its text, so the caller may let
    // go of the input afterwards.
    return Sanitizer(html, images).run();
}

} // namespace pladeno::web

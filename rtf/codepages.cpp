#include "rtf/codepages.h"

#include "base/windows1252.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pladeno::rtf {

int codePageForCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 0:
    case 1: return documentCodePage;
    case 2: return 0;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return documentCodePage;
    }
}

namespace {

std::string iconvName(int codePage)
{
    switch (codePage) {
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 65001: return "UTF-8";
    default: return "CP" + std::to_string(codePage);
    }
}

bool isDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950
        || codePage == 1361 || codePage == 65001;
}

// One code page, opened once: a table for the single-byte pages, an open
// converter for the others.
class Decoder {
public:
    explicit Decoder(int codePage) : doubleByte_(isDoubleByte(codePage))
    {
        conv_ = iconv_open("UTF-16LE", iconvName(codePage).c_str());
        if (!doubleByte_)
            buildTable();
    }
    ~Decoder()
    {
        if (usable())
            iconv_close(conv_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool usable() const { return conv_ != reinterpret_cast<iconv_t>(-1); }
    bool doubleByte() const { return doubleByte_; }

    void append(QString& out, std::string_view bytes)
    {
        if (!doubleByte_) {
            const qsizetype base = out.size();
            out.resize(base + static_cast<qsizetype>(bytes.size()));
            QChar* dst = out.data() + base;
            for (unsigned char b : bytes)
                *dst++ = QChar(table_[b]);
            return;
        }
        appendMultiByte(out, bytes);
    }

private:
    void buildTable()
    {
        for (int b = 0; b < 256; ++b) {
            table_[static_cast<std::size_t>(b)] = static_cast<char16_t>(b);
            if (b < 0x80 || !usable())
                continue;
            char in = static_cast<char>(b);
            char16_t outUnit[4] = {};
            char* inPtr = &in;
            std::size_t inLeft = 1;
            char* outPtr = reinterpret_cast<char*>(outUnit);
            std::size_t outLeft = sizeof outUnit;
            iconv(conv_, nullptr, nullptr, nullptr, nullptr);
            // Pages with combining marks (1255, 1258) hold a letter back until
            // they see what follows: the final call lets it out.
            if (iconv(conv_, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)
                && iconv(conv_, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1)
                && outLeft == sizeof outUnit - 2)
                table_[static_cast<std::size_t>(b)] = outUnit[0];
        }
    }

    void appendMultiByte(QString& out, std::string_view bytes)
    {
        if (!usable()) {
            out += QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
            return;
        }
        iconv(conv_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::array<char16_t, 1024> buffer;
        while (inLeft > 0) {
            char* outPtr = reinterpret_cast<char*>(buffer.data());
            std::size_t outLeft = sizeof buffer;
            std::size_t r = iconv(conv_, &inPtr, &inLeft, &outPtr, &outLeft);
            const auto produced = static_cast<qsizetype>((sizeof buffer - outLeft) / 2);
            out.append(reinterpret_cast<const QChar*>(buffer.data()), produced);
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // A byte the page does not define, or a lead byte cut off at the
                // end of the run: show a replacement and go on after it.
                out.append(QChar(QChar::ReplacementCharacter));
                ++inPtr;
                --inLeft;
                iconv(conv_, nullptr, nullptr, nullptr, nullptr);
            }
        }
    }

    bool doubleByte_;
    iconv_t conv_;
    std::array<char16_t, 256> table_{};
};

Decoder& decoderFor(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Decoder>> decoders;
    std::lock_guard lock(mutex);
    auto it = decoders.find(codePage);
    if (it == decoders.end()) {
        auto decoder = std::make_unique<Decoder>(codePage);
        // A page iconv does not know reads as 1252, as the ANSI page would.
        if (!decoder->usable() && codePage != 1252)
            decoder = std::make_unique<Decoder>(1252);
        it = decoders.emplace(codePage, std::move(decoder)).first;
    }
    return *it->second;
}

} // namespace

int declaredCodePage(std::string_view rtfBytes)
{
    // The declaration belongs to the header, before the font table and the
    // text; a few kilobytes hold it in any document that has one.
    constexpr std::string_view kWord = "\\ansicpg";
    const std::string_view head = rtfBytes.substr(0, 4096);
    if (!head.starts_with("{\\rtf"))
        return 1252;
    const std::size_t at = head.find(kWord);
    if (at == std::string_view::npos)
        return 1252;
    int page = 0;
    std::size_t i = at + kWord.size();
    for (; i < head.size() && i < at + kWord.size() + 5 && head[i] >= '0' && head[i] <= '9'; ++i)
        page = page * 10 + (head[i] - '0');
    return page > 0 ? page : 1252;
}

void appendDecoded(QString& out, std::string_view bytes, int codePage)
{
    if (bytes.empty())
        return;
    decoderFor(codePage).append(out, bytes);
}

QString decodedText(std::string_view bytes, int codePage)
{
    if (codePage == 1252)
        return QString::fromStdU16String(fromWindows1252(bytes));
    QString text;
    appendDecoded(text, bytes, codePage);
    return text;
}

namespace {

// The byte of every character a single-byte page holds, taken from the
// decoder so that encoding is its exact inverse; the lowest byte where two
// decode alike.
const std::map<char16_t, char>& singleByteInverse(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::map<char16_t, char>> inverses;
    std::lock_guard lock(mutex);
    auto it = inverses.find(codePage);
    if (it == inverses.end()) {
        std::map<char16_t, char> inverse;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString decoded = decodedText(std::string_view(&byte, 1), codePage);
            if (decoded.size() == 1)
                inverse.emplace(decoded.front().unicode(), byte);
        }
        it = inverses.emplace(codePage, std::move(inverse)).first;
    }
    return it->second;
}

// One character (one or two UTF-16 units) through iconv; empty when the page
// has no bytes for it.
std::string multiByteOf(iconv_t conv, QStringView character)
{
    iconv(conv, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(character.utf16()));
    std::size_t inLeft = static_cast<std::size_t>(character.size()) * 2;
    std::array<char, 16> buffer{};
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    if (iconv(conv, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)
        || iconv(conv, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return {};
    return std::string(buffer.data(), buffer.size() - outLeft);
}

} // namespace

std::string encodedText(const QString& text, int codePage)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    if (!decoderFor(codePage).doubleByte()) {
        const std::map<char16_t, char>& inverse = singleByteInverse(codePage);
        for (const QChar c : text) {
            const auto found = inverse.find(c.unicode());
            out += found != inverse.end() ? found->second : '?';
        }
        return out;
    }
    iconv_t conv = iconv_open(iconvName(codePage).c_str(), "UTF-16LE");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, length);
        i += length - 1;
        std::string bytes = conv != reinterpret_cast<iconv_t>(-1) ? multiByteOf(conv, character) : std::string();
        // Only bytes that read back as the same character count.
        out += !bytes.empty() && decodedText(bytes, codePage) == character ? bytes : std::string("?");
    }
    if (conv != reinterpret_cast<iconv_t>(-1))
        iconv_close(conv);
    return out;
}

int charsetForCodePage(int codePage)
{
    for (const int charset : {77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 254, 255})
        if (codePageForCharset(charset, 1252) == codePage)
            return charset;
    return 0;
}

namespace {

// The Adobe Symbol encoding, 0x20-0xFF; 0 where the font has no glyph. The
// pieces of tall brackets and the serif/sans copyright signs that Adobe puts
// in the private use area are given their standard look-alikes, which fonts
// here have.
constexpr std::array<char32_t, 0xE0> kSymbol = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80-0x9F: no glyphs
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};

// Wingdings, 0x20-0xFF, after the public Wingdings-to-Unicode mapping; where
// that mapping gives a character fonts here rarely have, the older look-alike
// Word used (a check mark, a ballot box, a plain arrow) serves instead. 0:
// no mapping.
constexpr std::array<char32_t, 0xE0> kWingdings = {
    // 0x20
    0x0020, 0x1F589, 0x2702, 0x2701, 0x1F453, 0x1F56D, 0x1F56E, 0x1F56F,
    0x1F57F, 0x2706, 0x1F582, 0x1F583, 0x1F4EA, 0x1F4EB, 0x1F4EC, 0x1F4ED,
    // 0x30
    0x1F4C1, 0x1F4C2, 0x1F4C4, 0x1F5CF, 0x1F5D0, 0x1F5C4, 0x231B, 0x1F5AE,
    0x1F5B0, 0x1F5B2, 0x1F5B3, 0x1F5B4, 0x1F5AB, 0x1F5AC, 0x2707, 0x270D,
    // 0x40
    0x1F58E, 0x270C, 0x1F44C, 0x1F44D, 0x1F44E, 0x261C, 0x261E, 0x261D,
    0x261F, 0x1F590, 0x263A, 0x1F610, 0x2639, 0x1F4A3, 0x2620, 0x1F3F3,
    // 0x50
    0x1F3F1, 0x2708, 0x263C, 0x1F4A7, 0x2744, 0x1F546, 0x271E, 0x1F548,
    0x2720, 0x2721, 0x262A, 0x262F, 0x0950, 0x2638, 0x2648, 0x2649,
    // 0x60
    0x264A, 0x264B, 0x264C, 0x264D, 0x264E, 0x264F, 0x2650, 0x2651,
    0x2652, 0x2653, 0x1F670, 0x1F675, 0x25CF, 0x1F53E, 0x25A0, 0x25A1,
    // 0x70
    0x1F790, 0x2751, 0x2752, 0x2B27, 0x29EB, 0x25C6, 0x2756, 0x2B25,
    0x2327, 0x2BB9, 0x2318, 0x1F3F5, 0x1F3F6, 0x1F676, 0x1F677, 0,
    // 0x80: circled numbers
    0x24EA, 0x2460, 0x2461, 0x2462, 0x2463, 0x2464, 0x2465, 0x2466,
    0x2467, 0x2468, 0x2469, 0x24FF, 0x2776, 0x2777, 0x2778, 0x2779,
    // 0x90
    0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F, 0x1F662, 0x1F660,
    0x1F661, 0x1F663, 0x1F65E, 0x1F65C, 0x1F65D, 0x1F65F, 0x00B7, 0x2022,
    // 0xA0: bullets, circles and stars
    0x25AA, 0x26AA, 0x1F786, 0x1F788, 0x25C9, 0x25CE, 0x1F53F, 0x25AA,
    0x25FB, 0x1F7C2, 0x2726, 0x2605, 0x2736, 0x2734, 0x2739, 0x2735,
    // 0xB0
    0x2BD0, 0x2316, 0x27E1, 0x2311, 0x2BD1, 0x272A, 0x2730, 0x1F550,
    0x1F551, 0x1F552, 0x1F553, 0x1F554, 0x1F555, 0x1F556, 0x1F557, 0x1F558,
    // 0xC0
    0x1F559, 0x1F55A, 0x1F55B, 0x2BB0, 0x2BB1, 0x2BB2, 0x2BB3, 0x2BB4,
    0x2BB5, 0x2BB6, 0x2BB7, 0, 0, 0, 0, 0,
    // 0xD0
    0, 0, 0, 0, 0, 0x232B, 0x2326, 0x2B98,
    0x27A2, 0x2B99, 0x2B9B, 0x2B88, 0x2B8A, 0x2B89, 0x2B8B, 0x2190,
    // 0xE0: arrows
    0x2192, 0x2191, 0x2193, 0x2196, 0x2197, 0x2199, 0x2198, 0x1F878,
    0x2794, 0x1F879, 0x1F87B, 0x1F87C, 0x1F87D, 0x1F87F, 0x1F87E, 0x21E6,
    // 0xF0: outlined arrows, check marks and boxes
    0x21E8, 0x21E7, 0x21E9, 0x2B04, 0x21F3, 0x2B00, 0x2B01, 0x2B03,
    0x2B02, 0x1F8AC, 0x1F8AD, 0x2716, 0x2714, 0x2612, 0x2611, 0,
};

} // namespace

SymbolFont symbolFontOf(std::string_view fontName)
{
    // Word's and WordPad's names; "Wingdings 2" and "3" are other sets.
    if (fontName == "Symbol" || fontName == "Symbol MT")
        return SymbolFont::Symbol;
    if (fontName == "Wingdings")
        return SymbolFont::Wingdings;
    return SymbolFont::None;
}

char32_t symbolToUnicode(SymbolFont font, unsigned char byte)
{
    if (font == SymbolFont::None)
        return byte;
    if (byte < 0x20)
        return byte;
    const auto& table = font == SymbolFont::Symbol ? kSymbol : kWingdings;
    const char32_t c = table[static_cast<std::size_t>(byte - 0x20)];
    return c != 0 ? c : char32_t(QChar::ReplacementCharacter);
}

void appendSymbolDecoded(QString& out, std::string_view bytes, std::string_view fontName)
{
    const SymbolFont font = symbolFontOf(fontName);
    for (unsigned char b : bytes) {
        const char32_t c = symbolToUnicode(font, b);
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
    }
}

} // namespace pladeno::rtf

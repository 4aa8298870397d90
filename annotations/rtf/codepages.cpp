/*
 * Turns the 8-bit text of RTF documents into UTF-16 with the help of iconv. A character set number
 * is first mapped to a code page; appendDecoded then takes the Decoder for that page from a map
 * shared by the whole process and lets it append to the caller's string. Decoders are built on
 * first use and kept, so a converter is not opened again for the next run of text. Bytes of symbol
 * fonts go another way, without a converter, because there the font decides which glyph a byte
 * means.
 */
#include "annotations/rtf/codepages.h"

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
    // Zero is a signal rather than a page: the reader's flushBytes tests for it and sends such
    // text to appendSymbolDecoded.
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

// Pages where a character may take more than one byte, so that a 256-entry table cannot describe
// them. 65001 belongs here too, as UTF-8 sequences run to four bytes. A multi-byte page missing
// from this list would be decoded one byte at a time.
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
        // Naming the byte order keeps iconv from writing a byte order mark ahead of the text. The
        // converter must be open before buildTable runs, which uses it.
        conv_ = iconv_open("UTF-16LE", iconvName(codePage).c_str());
        if (!doubleByte_)
            buildTable();
    }
    ~Decoder()
    {
        if (usable())
            iconv_close(conv_);
    }
    // The object owns the iconv handle, and a copy would close it a second time.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool usable() const { return conv_ != reinterpret_cast<iconv_t>(-1); }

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
            // The identity value stands unless a conversion below succeeds, so a byte the
            // converter rejects keeps its own number as its code point.
            table_[static_cast<std::size_t>(b)] = static_cast<char16_t>(b);
            if (b < 0x80 || !usable())
                continue;
            char in = static_cast<char>(b);
            // Room for four units although one is wanted: a byte that yields two leaves 4 of the 8
            // bytes free, fails the test for 6 and keeps the identity value.
            char16_t outUnit[4] = {};
            char* inPtr = &in;
            std::size_t inLeft = 1;
            char* outPtr = reinterpret_cast<char*>(outUnit);
            std::size_t outLeft = sizeof outUnit;
            // Back to the initial state, so that nothing held from the previous byte joins this
            // one.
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
        // The converter is shared by successive calls, and a failed run may have left it in
        // mid-sequence.
        iconv(conv_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::array<char16_t, 1024> buffer;
        // A full buffer (E2BIG) is no error: iconv has moved inPtr and inLeft past what it
        // converted, and the next turn goes on from there with an empty buffer.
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
                // One byte is given up, not a whole pair, since the byte after a bad lead byte may
                // be a valid character by itself.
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

void appendDecoded(QString& out, std::string_view bytes, int codePage)
{
    if (bytes.empty())
        return;
    decoderFor(codePage).append(out, bytes);
}

void appendSymbolDecoded(QString& out, std::string_view bytes, std::string_view fontName)
{
    // A prefix test, so numbered variants such as Wingdings 2 use the same table. The font matters
    // because the same byte differs: 0xA7 is a small square here and a club in the other table.
    const bool wingdings = fontName.substr(0, 9) == "Wingdings";
    for (unsigned char b : bytes) {
        char16_t c = b;
        if (wingdings) {
            switch (b) {
            case 0x6C: c = u'\u25CF'; break;
            case 0x6E: c = u'\u25A0'; break;
            case 0x71: c = u'\u2751'; break;
            case 0x76: c = u'\u2756'; break;
            case 0xA7: c = u'\u25AA'; break;
            case 0xD8: c = u'\u27A2'; break;
            case 0xE0: c = u'\u2192'; break;
            case 0xE8: c = u'\u2794'; break;
            case 0xF0: c = u'\u21E8'; break;
            case 0xFB: c = u'\u2717'; break;
            case 0xFC: c = u'\u2713'; break;
            case 0xFE: c = u'\u2611'; break;
            default: break;
            }
        } else {
            switch (b) {
            case 0xB7: c = u'\u2022'; break;
            case 0xA7: c = u'\u2663'; break;
            case 0xA8: c = u'\u2666'; break;
            case 0xA9: c = u'\u2665'; break;
            case 0xAA: c = u'\u2660'; break;
            case 0xAE: c = u'\u2192'; break;
            case 0xD8: c = u'\u00AC'; break;
            case 0xE0: c = u'\u25CA'; break;
            default: break;
            }
        }
        out.append(QChar(c));
    }
}

} // namespace pladeno::rtf

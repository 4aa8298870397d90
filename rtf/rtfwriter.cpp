#include "rtf/rtfwriter.h"

#include "rtf/codepages.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {
namespace {

constexpr double kTwipsPerPixel = 15.0;

int twips(double pixels)
{
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

// Code page 1252's characters in 0x80-0x9F; the five it leaves undefined
// are written as \u like any other character outside the page.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

std::optional<unsigned char> windows1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

void appendHex(std::string& out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\'";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

// The bytes a character is written as in a document of `codePage`, or none
// for \u. In 1252 every character of the page is written as its byte; in
// other pages the text is all \u, which needs no reader to know the page,
// and only font names, which know no \u, are written as the page's bytes.
std::optional<std::string> pageBytes(QChar c, int codePage, bool fontName)
{
    if (codePage == 1252) {
        if (const auto byte = windows1252(c.unicode()))
            return std::string(1, static_cast<char>(*byte));
        return std::nullopt;
    }
    if (!fontName)
        return std::nullopt;
    const std::string bytes = rtf::encodedText(QString(c), codePage);
    return bytes == "?" ? std::nullopt : std::optional<std::string>(bytes);
}

// Text as RTF: 8-bit characters of the page as \'hh, the rest as \uN with
// "?" for readers that know no Unicode. A font name is plain 8-bit text to
// readers (\u gives its "?", \tab nothing), so there the rest is "?" at
// once, tabs and line ends go, and the name reads back as written.
std::string encodeText(const QString& text, int codePage, bool fontName = false)
{
    std::string out;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t' && !fontName) {
            out += "\\tab ";
        } else if ((c == QChar::LineSeparator || c == '\n' || c == QChar::ParagraphSeparator) && !fontName) {
            out += "\\line ";
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            // A font name holds no line ends (and tabs go with the control codes).
        } else if (c < 0x20 || c == QChar::ObjectReplacementCharacter) {
            // Control codes show nothing; objects are written on their own.
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const auto bytes = pageBytes(qc, codePage, fontName)) {
            for (const char byte : *bytes)
                appendHex(out, static_cast<unsigned char>(byte));
        } else if (!fontName) {
            out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
        } else {
            out += '?';
        }
    }
    if (fontName) {
        // Readers take the spaces around a name for separators.
        const std::size_t first = out.find_first_not_of(' ');
        out = first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') - first + 1);
    }
    return out;
}

class Writer {
public:
    Writer(const QTextDocument& document, int codePage) : document_(document), codePage_(codePage) {}

    std::string write()
    {
        writeFrame(*document_.rootFrame());
        std::string out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage_) + "\\deff0\\uc1";
        const int tab = twips(document_.defaultTextOption().tabStopDistance());
        if (tab > 0)
            out += "\\deftab" + std::to_string(tab);
        out += "\r\n{\\fonttbl{\\f0\\fnil ;}";
        const int charset = rtf::charsetForCodePage(codePage_);
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            out += "{\\f" + std::to_string(i + 1) + "\\fnil\\fcharset" + std::to_string(charset)
                   + " " + encodeText(fonts_[i], codePage_, true) + ";}";
        out += "}\r\n{\\colortbl;";
        for (const QColor& c : colors_)
            out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue"
                   + std::to_string(c.blue()) + ";";
        out += "}\r\n";
        out += body_;
        out += "}\r\n";
        // An annotation file's parameter block starts at any line holding
        // this word; text keeps it by writing one letter as a hex escape.
        for (std::size_t at = out.find("EDCOLOR"); at != std::string::npos; at = out.find("EDCOLOR", at))
            out.replace(at + 6, 1, "\\'52");
        return out;
    }

private:
    void writeFrame(const QTextFrame& frame)
    {
        for (auto it = frame.begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* child = it.currentFrame())
                writeFrame(*child);
            else if (it.currentBlock().isValid())
                writeBlock(it.currentBlock());
        }
    }

    void writeBlock(const QTextBlock& block)
    {
        const QTextBlockFormat f = block.blockFormat();
        body_ += "{\\pard";
        if (f.layoutDirection() == Qt::RightToLeft)
            body_ += "\\rtlpar";
        const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            body_ += "\\qc";
        else if (align & Qt::AlignJustify)
            body_ += "\\qj";
        else if (align & Qt::AlignRight)
            body_ += "\\qr";
        else if (align & Qt::AlignLeft)
            body_ += "\\ql";
        double left = f.leftMargin();
        double indent = f.textIndent();
        QTextList* list = block.textList();
        if (list) {
            left += list->format().indent() * document_.indentWidth();
            if (indent == 0)
                indent = -document_.indentWidth() / 2;
        }
        control("li", twips(left));
        control("ri", twips(f.rightMargin()));
        control("fi", twips(indent));
        control("sb", twips(f.topMargin()));
        control("sa", twips(f.bottomMargin()));
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            body_ += "\\sl" + std::to_string(std::lround(f.lineHeight() * 240 / 100)) + "\\slmult1";
            break;
        case QTextBlockFormat::MinimumHeight:
            body_ += "\\sl" + std::to_string(twips(f.lineHeight())) + "\\slmult0";
            break;
        case QTextBlockFormat::FixedHeight:
            body_ += "\\sl-" + std::to_string(twips(f.lineHeight())) + "\\slmult0";
            break;
        default: break;
        }
        writeTabs(f, left + indent, indent);
        body_ += ' ';
        if (list)
            writeLabel(block, *list);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                writeFragment(fragment);
        }
        // The paragraph mark's own formatting, which sizes an empty line,
        // comes after the runs so that they do not take it on; the group
        // keeps it from the next paragraph. Readers drop the empty paragraph
        // after the last mark, so every paragraph ends with one.
        body_ += charControls(block.charFormat()) + "\\par}\r\n";
    }

    // Stops are kept where the reader puts them back: measured from the
    // page margin, without the one a hanging indent makes of its own.
    void writeTabs(const QTextBlockFormat& f, double lineStart, double indent)
    {
        for (const QTextOption::Tab& tab : f.tabPositions()) {
            if (indent < 0 && std::abs(tab.position + indent) < 0.01)
                continue;
            body_ += "\\tx" + std::to_string(twips(tab.position + lineStart));
        }
    }

    void control(const char* word, int value)
    {
        if (value != 0)
            body_ += "\\" + std::string(word) + std::to_string(value);
    }

    // The label as the reader shows it (\pntext), and the list it belongs to
    // for word processors (\pn).
    void writeLabel(const QTextBlock& block, const QTextList& list)
    {
        const QTextListFormat::Style style = list.format().style();
        QString label;
        std::string pn;
        switch (style) {
        case QTextListFormat::ListDisc:
        case QTextListFormat::ListCircle:
        case QTextListFormat::ListSquare:
            label = QString(QChar(0x2022));
            pn = "\\pnlvlblt{\\pntxtb " + encodeText(label, codePage_) + "}";
            break;
        default:
            label = list.itemText(block);
            pn = "\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}";
            break;
        }
        body_ += "{\\pntext " + encodeText(label, codePage_) + "\\tab}{\\*\\pn" + pn + "}";
    }

    void writeFragment(const QTextFragment& fragment)
    {
        const QTextCharFormat f = fragment.charFormat();
        if (f.isImageFormat()) {
            // A space after no control word would be text.
            const std::string controls = charControls(f);
            body_ += "{" + controls + (controls.empty() ? "" : " ");
            writeImage(f.toImageFormat());
            body_ += "}";
            return;
        }
        const std::string controls = charControls(f);
        const std::string text = encodeText(fragment.text(), codePage_);
        if (text.empty())
            return;
        body_ += "{" + controls;
        if (!controls.empty())
            body_ += ' ';
        body_ += text + "}";
    }

    std::string charControls(const QTextCharFormat& f)
    {
        std::string out;
        if (f.hasProperty(QTextFormat::FontFamilies) || f.hasProperty(QTextFormat::FontFamily)) {
            const QStringList families = f.fontFamilies().toStringList();
            const QString family = families.isEmpty() ? f.property(QTextFormat::FontFamily).toString()
                                                       : families.front();
            if (!family.isEmpty())
                out += "\\f" + std::to_string(fontIndex(family));
        }
        if (f.hasProperty(QTextFormat::FontPointSize))
            out += "\\fs" + std::to_string(std::lround(f.fontPointSize() * 2));
        else if (f.hasProperty(QTextFormat::FontPixelSize))
            out += "\\fs" + std::to_string(std::lround(f.intProperty(QTextFormat::FontPixelSize) * 1.5));
        if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() > QFont::Normal)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontStrikeOut())
            out += "\\strike";
        switch (f.underlineStyle()) {
        case QTextCharFormat::NoUnderline: break;
        case QTextCharFormat::DotLine: out += "\\uld"; break;
        case QTextCharFormat::DashUnderline: out += "\\uldash"; break;
        case QTextCharFormat::WaveUnderline: out += "\\ulwave"; break;
        default: out += "\\ul"; break;
        }
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        if (f.hasProperty(QTextFormat::FontCapitalization)) {
            if (f.fontCapitalization() == QFont::AllUppercase)
                out += "\\caps";
            else if (f.fontCapitalization() == QFont::SmallCaps)
                out += "\\scaps";
        }
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            out += "\\cf" + std::to_string(colorIndex(f.foreground().color()));
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            out += "\\highlight" + std::to_string(colorIndex(f.background().color()));
        return out;
    }

    void writeImage(const QTextImageFormat& f)
    {
        const QVariant resource = document_.resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage image;
        if (resource.canConvert<QImage>())
            image = resource.value<QImage>();
        else if (resource.canConvert<QPixmap>())
            image = resource.value<QPixmap>().toImage();
        else if (resource.canConvert<QByteArray>())
            image.loadFromData(resource.toByteArray());
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
        const double width = f.width() > 0 ? f.width() : image.width();
        const double height = f.height() > 0 ? f.height() : image.height();
        body_ += "{\\pict\\pngblip\\picw" + std::to_string(image.width()) + "\\pich" + std::to_string(image.height())
                 + "\\picwgoal" + std::to_string(twips(width)) + "\\pichgoal" + std::to_string(twips(height));
        const QByteArray hex = png.toHex();
        for (qsizetype at = 0; at < hex.size(); at += 128)
            body_ += "\r\n" + hex.mid(at, 128).toStdString();
        body_ += "}";
    }

    int fontIndex(const QString& family)
    {
        auto it = std::find(fonts_.begin(), fonts_.end(), family);
        if (it == fonts_.end())
            it = fonts_.insert(fonts_.end(), family);
        return static_cast<int>(it - fonts_.begin()) + 1;
    }

    int colorIndex(const QColor& color)
    {
        const QColor opaque = color.toRgb();
        auto it = std::find_if(colors_.begin(), colors_.end(), [&](const QColor& c) { return c.rgb() == opaque.rgb(); });
        if (it == colors_.end())
            it = colors_.insert(colors_.end(), opaque);
        return static_cast<int>(it - colors_.begin()) + 1;
    }

    const QTextDocument& document_;
    int codePage_;
    std::vector<QString> fonts_;
    std::vector<QColor> colors_;
    std::string body_;
};

bool frameHasTables(const QTextFrame& frame)
{
    for (QTextFrame* child : frame.childFrames())
        if (qobject_cast<QTextTable*>(child) || frameHasTables(*child))
            return true;
    return false;
}

} // namespace

std::string WriteRtf(const QTextDocument& document, int codePage)
{
    return Writer(document, codePage).write();
}

bool rtfHasTables(const QTextDocument& document)
{
    return frameHasTables(*document.rootFrame());
}

} // namespace pladeno

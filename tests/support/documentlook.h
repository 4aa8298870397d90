// What a viewer sees of a text document, as text for comparing two documents
// in a test: per paragraph its alignment, direction, indents, spacing, tab
// stops and mark formatting, then its runs of equal character formatting,
// with list labels shown as the RTF reader shows them (label, tab).
#pragma once

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <cmath>
#include <string>

namespace pladeno::testing {

// Turns a character format into words in a fixed order, such as "b i pt=12", so two formats look
// alike when the strings are equal. Size and colours appear when the property is set explicitly,
// so a size left to the default differs from the same size set. A format with none of these
// properties gives an empty string.
inline std::string formatLook(const QTextCharFormat& f)
{
    QString out;
    if (f.fontWeight() > QFont::Normal)
        out += "b ";
    if (f.fontItalic())
        out += "i ";
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        out += QStringLiteral("u%1 ").arg(int(f.underlineStyle()));
    if (f.fontStrikeOut())
        out += "s ";
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal)
        out += QStringLiteral("v%1 ").arg(int(f.verticalAlignment()));
    if (f.hasProperty(QTextFormat::FontCapitalization) && f.fontCapitalization() != QFont::MixedCase)
        out += QStringLiteral("caps%1 ").arg(int(f.fontCapitalization()));
    // The first family alone counts; fallback families behind it make no difference.
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        out += "f=" + families.front() + " ";
    if (f.hasProperty(QTextFormat::FontPointSize))
        out += QStringLiteral("pt=%1 ").arg(f.fontPointSize());
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        out += "fg=" + f.foreground().color().name() + " ";
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        out += "bg=" + f.background().color().name() + " ";
    if (f.isImageFormat())
        out += QStringLiteral("img=%1x%2 ")
                   .arg(std::lround(f.toImageFormat().width()))
                   .arg(std::lround(f.toImageFormat().height()));
    return out.trimmed().toStdString();
}

// Writes one line per block, with the paragraph values first and the runs after the bar. Lengths
// are rounded to whole units, so small conversion differences seldom show.
inline std::string documentLook(const QTextDocument& doc, bool withMarks = true)
{
    std::string out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        double left = bf.leftMargin();
        double indent = bf.textIndent();
        std::string runs;
        if (QTextList* list = block.textList()) {
            // A list moves its text by whole indent steps: with an indentWidth of 40, list indent
            // 1 and no margin, left becomes 40. Adding the step here lets a list compare equal to
            // a paragraph that has the same margin and its label typed as text.
            left += list->format().indent() * doc.indentWidth();
            // A zero text indent in a list becomes half a step to the left, -20 for a width of 40;
            // an explicit one is kept.
            indent = indent == 0 ? -doc.indentWidth() / 2 : indent;
            const bool bullet = list->format().style() == QTextListFormat::ListDisc;
            runs += "[]" + (bullet ? QString(QChar(0x2022)) : list->itemText(block)).toStdString() + "\t";
        }
        out += "align=" + std::to_string(int(bf.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute))
               + " rtl=" + std::to_string(bf.layoutDirection() == Qt::RightToLeft)
               + " left=" + std::to_string(std::lround(left)) + " indent=" + std::to_string(std::lround(indent))
               + " right=" + std::to_string(std::lround(bf.rightMargin()))
               + " top=" + std::to_string(std::lround(bf.topMargin()))
               + " bottom=" + std::to_string(std::lround(bf.bottomMargin()))
               + " line=" + std::to_string(bf.lineHeightType()) + "/" + std::to_string(std::lround(bf.lineHeight()));
        // A hanging indent stops at its own tab wherever a reader puts it.
        for (const QTextOption::Tab& tab : bf.tabPositions())
            if (indent >= 0 || std::lround(tab.position) != std::lround(-indent))
                out += " tab=" + std::to_string(std::lround(tab.position));
        if (withMarks)
            out += " mark=[" + formatLook(block.charFormat()) + "]";
        out += " |";
        // formatLook does not return "?", so the first fragment opens a bracket even when its
        // format is empty.
        std::string lastFormat = "?";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const std::string format = formatLook(fragment.charFormat());
            // Neighbouring fragments with the same look join into one run, while an image opens
            // its own bracket every time.
            if (format != lastFormat || fragment.charFormat().isImageFormat())
                runs += "[" + format + "]";
            lastFormat = format;
            runs += fragment.text().replace(QChar::ObjectReplacementCharacter, "<obj>").toStdString();
        }
        // A label run and an unformatted text run after it read as one.
        std::size_t plain;
        // Keeps the tab and erases the two brackets behind it: label "1.", tab, "[]Text" becomes
        // label "1.", tab, "Text".
        while ((plain = runs.find("\t[]")) != std::string::npos)
            runs.erase(plain + 1, 2);
        out += runs + "\n";
    }
    return out;
}

} // namespace pladeno::testing

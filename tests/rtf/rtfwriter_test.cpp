// The RTF writer against the project's reader: what the writer makes of a
// formatted document reads back as the same text with the same formatting.
#include "rtf/codepages.h"
#include "rtf/rtfreader.h"
#include "rtf/rtfwriter.h"
#include "tests/support/documentlook.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using pladeno::readRtf;
using pladeno::WriteRtf;

namespace {

// The name becomes the last part of the test's name in the suite below, so gtest needs it unique
// and made of letters, digits and underscores only. The html is read as UTF-8.
struct Case {
    const char* name;
    const char* html;
};

class RtfWriterTest : public ::testing::TestWithParam<Case> {};

// In every page a document may declare: an annotation file is written again
// in the page its caption is read in.
TEST_P(RtfWriterTest, ReadsBackAsWritten)
{
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(GetParam().html));
    // One row meets different pages: the Ω of outside_code_page is a byte in 1253 but has none in
    // 1252, and it must read back the same from both.
    for (const int codePage : {1252, 1251, 1253, 932}) {
        SCOPED_TRACE(codePage);
        const std::string rtf = WriteRtf(doc, codePage);
        EXPECT_EQ(pladeno::rtf::declaredCodePage(rtf), codePage);
        const auto back = readRtf(rtf);
        ASSERT_TRUE(back) << rtf;
        // The expected look comes from the source document itself, so a new row needs no stored
        // RTF, only formatting that both the writer and the reader carry.
        EXPECT_EQ(pladeno::testing::documentLook(*back), pladeno::testing::documentLook(doc)) << rtf;
        // The loop variable has to be unsigned: where plain char is signed, a byte such as 0xE9
        // would be negative and pass as less than 0x80.
        for (unsigned char c : rtf)
            ASSERT_LT(c, 0x80) << "the bytes are ASCII";
    }
}

const Case kCases[] = {
    {"plain", "Hello, world"},
    {"characters_that_rtf_escapes", "a\\b {c} d"},
    {"bold_italic_underline", "<b>bold</b> <i>italic</i> <u>under</u> <b><i><u>all</u></i></b>"},
    {"strike_raised_lowered", "<s>gone</s> x<sup>2</sup> H<sub>2</sub>O"},
    {"font_and_size", "<span style='font-family:Arial; font-size:14pt'>Arial 14</span> "
                      "<span style='font-family:Courier New; font-size:9.5pt'>Courier</span>"},
    {"colours", "<span style='color:#ff0000'>red</span> <span style='background-color:#00ff00'>marked</span> "
                "<span style='color:#ff0000'>red again</span>"},
    {"alignment", "<p align=center>centre</p><p align=right>right</p><p align=justify>justified</p><p>left</p>"},
    {"paragraphs_and_empty_ones", "<p>one</p><p></p><p>three</p><p></p>"},
    {"paragraph_mark_formatting", "<p><span style='font-size:20pt'>big</span></p>"
                                  "<p style='font-size:20pt'></p><p>small</p>"},
    {"indent_and_spacing", "<p style='margin-left:40px; text-indent:-20px; margin-top:12px'>hanging</p>"},
    {"line_break_and_tab", "first<br>second\tafter tab"},
    {"code_page_1252", "caf\u00e9 \u20ac5 \u201cquoted\u201d \u2013 dash \u00e0\u00ff"},
    {"outside_code_page", "\u03a9 \u4e2d\u6587 \u0416 \U0001F600"},
    {"bullet_list", "<p>before</p><ul><li>one</li><li><b>two</b></li></ul><p>after</p>"},
    {"numbered_list", "<ol><li>first</li><li>second</li></ol>"},
    {"right_to_left", "<p dir=rtl>\u05e9\u05dc\u05d5\u05dd</p>"},
    {"keyword_of_the_parameter_block", "EDCOLOR in the text <b>EDCOLOR</b>"},
};

INSTANTIATE_TEST_SUITE_P(Documents, RtfWriterTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RtfWriter, NeverWritesTheParameterBlockKeyword)
{
    QTextDocument doc;
    doc.setPlainText("EDCOLOR\nclRed");
    // A new cursor stands at position 0, so the document becomes "xEDCOLOR" and, in a second
    // paragraph, "clRed".
    QTextCursor(&doc).insertText("x", QTextCharFormat());
    const std::string rtf = WriteRtf(doc);
    EXPECT_EQ(rtf.find("EDCOLOR"), std::string::npos) << rtf;
    // Together with the search above, this means the writer has to break the word up in the bytes
    // without losing it: a reader still gets it whole.
    EXPECT_EQ(readRtf(rtf)->toPlainText(), doc.toPlainText());
}

// A font name is 8-bit text to readers: written once, it reads back as
// written, so a second save is the first one.
TEST(RtfWriter, FontNamesOutsideThePageReadBackAsWritten)
{
    QTextDocument doc;
    QTextCharFormat format;
    format.setFontFamilies({QString::fromUtf8("Caf\u00e9 \u0141\u00f3d\u017a")});
    QTextCursor(&doc).insertText("text", format);
    const std::string once = WriteRtf(doc);
    const std::string twice = WriteRtf(*readRtf(once));
    // The first save turns the two letters that the page lacks into "?". The second finds only
    // characters the page holds, so nothing more may change.
    EXPECT_EQ(twice, once);
    // In the default page é is byte e9 and ó is f3, while Ł and ź each become "?".
    EXPECT_NE(once.find("Caf\\'e9 ?\\'f3d?;"), std::string::npos) << once;
    // In 1250 the page holds every letter of the name.
    const std::string central = WriteRtf(doc, 1250);
    // The page is given again because a document read back is otherwise written in the default
    // page, where Ł and ź would be lost.
    EXPECT_EQ(WriteRtf(*readRtf(central), 1250), central);
    EXPECT_NE(central.find("\\fcharset238 Caf\\'e9 \\'a3\\'f3d\\'9f;"), std::string::npos) << central;
}

TEST(RtfWriter, WritesImagesAsPictures)
{
    QTextDocument doc;
    // The picture has 4 by 3 pixels but is shown at 40 by 30, so a mix-up of pixel size and
    // display size shows in the checks below.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:blue"), image);
    QTextCursor cursor(&doc);
    cursor.insertText("see ");
    QTextImageFormat format;
    format.setName("mem:blue");
    format.setWidth(40);
    format.setHeight(30);
    cursor.insertImage(format);
    const auto back = readRtf(WriteRtf(doc));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toPlainText(), QStringLiteral("see ") + QChar(QChar::ObjectReplacementCharacter));
    const QTextBlock block = back->begin();
    QTextImageFormat read;
    // Text and image differ in format, so they are separate fragments of the one block; the loop
    // picks out the image's format.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            read = it.fragment().charFormat().toImageFormat();
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.width(), 40);
    EXPECT_EQ(read.height(), 30);
    // The picture is looked up by the name the read document gives it, which need not be
    // "mem:blue".
    const QImage shown = back->resource(QTextDocument::ImageResource, QUrl(read.name())).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(4, 3));
    // Both sides are ARGB values, so the pixel must come back opaque as well as blue.
    EXPECT_EQ(shown.pixel(1, 1), QColor(Qt::blue).rgb());
}

} // namespace

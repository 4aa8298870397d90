// The message editor takes text copied in a word processor as the player
// will show it once saved: the clipboard as LibreOffice and Word fill it,
// RTF and HTML.
#include "edit/annotationedit.h"
#include "edit/messageeditor.h"
#include "rtf/rtfreader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

// Each case puts one program's clipboard data on the real clipboard, pastes it into an empty
// message, saves the annotation and reads the bytes back with readRtf. The same three runs,
// "Bold", " and " and "red italic", are then looked up in the result, so the checks cover the
// paste and the writing together. A failure may therefore come from either step, or from the
// reader.
TEST(MessageEditor, PastedWordProcessorTextKeepsItsFormattingInTheSavedFile)
{
    struct Case {
        const char* name;
        // The MIME type under which the data is offered. The RTF goes by two names: the usual
        // text/rtf, and the form Qt gives a native Windows clipboard format.
        QString format;
        std::string data;
        // Size expected for the word "Bold". RTF counts in half points, so \fs24 gives 12 and
        // \fs22 gives 11; the HTML cases state their points directly.
        double boldSize;  // points
        // Colour expected for "red italic". In the RTF it is \cf2, the second colour after the
        // empty entry that opens the table: 201, 33, 30 for LibreOffice, which its HTML writes as
        // #c9211e.
        QColor red;
    } cases[] = {
        {"LibreOfficeRtf", QStringLiteral("text/rtf"),
         "{\\rtf1\\ansi\\deff3\\adeflang1025\r\n"
         "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f1\\froman\\fprq2\\fcharset2 Symbol;}"
         "{\\f3\\froman\\fprq2\\fcharset0 Liberation Serif{\\*\\falt Times New Roman};}}\r\n"
         "{\\colortbl;\\red0\\green0\\blue0;\\red201\\green33\\blue30;}\r\n"
         "{\\stylesheet{\\s0\\snext0\\ql\\widctlpar\\hyphpar0\\ltrpar\\cf0\\kerning1\\dbch\\af5\\langfe2052\\dbch\\af6"
         "\\afs24\\alang1081\\loch\\f3\\hich\\af3\\fs24\\lang2057 Normal;}}\r\n"
         "{\\*\\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}{\\info}\r\n"
         "\\pard\\plain \\s0\\ql\\widctlpar\\hyphpar0\\ltrpar\\cf0\\kerning1\\dbch\\af5\\langfe2052\\dbch\\af6\\afs24"
         "\\alang1081\\loch\\f3\\hich\\af3\\fs24\\lang2057{\\b\\loch Bold}{\\loch  and }{\\cf2\\i\\fs28\\loch red italic}\r\n"
         "\\par }",
         12, QColor(201, 33, 30)},
        {"WordRtf", QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\""),
         "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0\\stshfdbch31505\\stshfloch31506"
         "\\stshfhich31506\\stshfbi31507\\deflang1033\\deflangfe1033\\themelang1033\\themelangfe0\\themelangcs0"
         "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
         "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}Calibri;}}"
         "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
         "{\\*\\defchp \\fs22\\loch\\af31506\\hich\\af31506\\dbch\\af31505 }"
         "{\\stylesheet{\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto"
         "\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af31507\\afs22\\alang1025 \\ltrch\\fcs0 \\fs22\\lang1033"
         "\\langfe1033\\cgrid\\langnp1033\\langfenp1033 \\snext0 \\sqformat \\spriority0 Normal;}}"
         "{\\*\\rsidtbl \\rsid1}{\\mmathPr\\mmathFont34}\\paperw12240\\paperh15840\\margl1440\\margr1440\r\n"
         "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum"
         "\\faauto\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af31507\\afs22\\alang1025 \\ltrch\\fcs0 "
         "\\fs22\\lang1033\\langfe1033\\loch\\f37\\hich\\af37\\dbch\\af31505\\cgrid\\langnp1033\\langfenp1033 "
         "{\\rtlch\\fcs1 \\ab\\af31507 \\ltrch\\fcs0 \\b\\insrsid1 \\hich\\af37\\dbch\\af31505\\loch\\f37 Bold}"
         "{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid1 \\hich\\af37\\dbch\\af31505\\loch\\f37  and }"
         "{\\rtlch\\fcs1 \\ai\\af31507 \\ltrch\\fcs0 \\i\\fs28\\cf2\\insrsid1 \\hich\\af37\\dbch\\af31505\\loch\\f37 "
         "red italic}{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid1 \\par }}",
         11, QColor(255, 0, 0)},
        {"LibreOfficeHtml", QStringLiteral("text/html"),
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html><head>"
         "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/><title></title>"
         "<meta name=\"generator\" content=\"LibreOffice 7.4.7.2 (Linux)\"/><style type=\"text/css\">"
         "@page { size: 21cm 29.7cm; margin: 2cm } p { line-height: 115%; margin-bottom: 0.25cm; "
         "background: transparent }</style></head><body lang=\"en-GB\" link=\"#000080\" vlink=\"#800080\" dir=\"ltr\">"
         "<p style=\"line-height: 100%; margin-bottom: 0cm\"><font face=\"Liberation Serif, serif\">"
         "<font size=\"3\" style=\"font-size: 12pt\"><b>Bold</b></font></font><font face=\"Liberation Serif, serif\">"
         "<font size=\"3\" style=\"font-size: 12pt\"> and </font></font><font color=\"#c9211e\">"
         "<font face=\"Liberation Serif, serif\"><font size=\"4\" style=\"font-size: 14pt\"><i>red italic</i>"
         "</font></font></font></p></body></html>",
         12, QColor(201, 33, 30)},
        {"WordHtml", QStringLiteral("text/html"),
         "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:w=\"urn:schemas-microsoft-com:office:word\">"
         "<head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"><meta name=Generator "
         "content=\"Microsoft Word 15 (filtered medium)\"><style><!-- p.MsoNormal {margin-top:0cm; "
         "margin-right:0cm; margin-bottom:8.0pt; margin-left:0cm; line-height:107%; font-size:11.0pt; "
         "font-family:\"Calibri\",sans-serif;} --></style></head><body lang=EN-US><!--StartFragment-->"
         "<p class=MsoNormal><b><span style='font-size:11.0pt;line-height:107%'>Bold</span></b>"
         "<span style='font-size:11.0pt'> and </span><i><span style='font-size:14.0pt;line-height:107%;"
         "color:red'>red italic</span></i><o:p></o:p></p><!--EndFragment--></body></html>",
         11, QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new annotation and editor for each case keep one paste from leaving text or formats
        // for the next. The annotation owns the document and is declared first, so it outlives the
        // editor showing it.
        EditableAnnotation annotation;
        annotation.message = std::make_unique<QTextDocument>();
        MessageEditor editor;
        editor.setDocument(annotation.message.get());
        // Not deleted here: setMimeData() below hands the object to the clipboard, which then owns
        // it.
        auto* clipboard = new QMimeData;
        clipboard->setData(c.format, QByteArray::fromStdString(c.data));
        // Word processors offer plain text beside the rich form. With both present, a paste that
        // took the plain one would still get the words right and fail on the formats below.
        clipboard->setText(QStringLiteral("Bold and red italic"));
        QGuiApplication::clipboard()->setMimeData(clipboard);
        editor.paste();

        const auto shown = readRtf(saveAnnotation(annotation));
        ASSERT_TRUE(shown);
        // Trimmed because the sources close their paragraph, which can leave an empty one after
        // the text; line ends at the edges are not what is tested.
        EXPECT_EQ(shown->toPlainText().trimmed(), QStringLiteral("Bold and red italic"));
        // The format returned is that of the last character of the match, since find() leaves the
        // cursor there. A miss is recorded but does not stop the test: the null cursor yields a
        // default format, so later checks may fail as well.
        const auto formatOf = [&](const QString& words) {
            const QTextCursor found = shown->find(words);
            EXPECT_FALSE(found.isNull()) << words.toStdString();
            return found.charFormat();
        };
        const QTextCharFormat bold = formatOf(QStringLiteral("Bold"));
        // The spaces belong to the search: the character examined is the one just before the red
        // italic run, where a format starting too early would show.
        const QTextCharFormat plain = formatOf(QStringLiteral(" and "));
        const QTextCharFormat red = formatOf(QStringLiteral("red italic"));
        EXPECT_GT(bold.fontWeight(), QFont::Normal);
        EXPECT_FALSE(bold.fontItalic());
        EXPECT_EQ(plain.fontWeight(), QFont::Normal);
        EXPECT_FALSE(plain.fontItalic());
        EXPECT_TRUE(red.fontItalic());
        // Together with the italic check on "Bold", this shows that bold ended with its own run
        // and did not spread to later text.
        EXPECT_EQ(red.fontWeight(), QFont::Normal);
        EXPECT_EQ(bold.fontPointSize(), c.boldSize);
        // The same in all the cases, so not a field of Case: \fs28 in the RTF, 14pt in the HTML.
        EXPECT_EQ(red.fontPointSize(), 14);
        EXPECT_EQ(red.foreground().color(), c.red);
        // Text without a colour of its own reads as black here, which also differs from both reds;
        // the check is that the red stays within its run.
        EXPECT_NE(plain.foreground().color(), c.red);
    }
}

} // namespace

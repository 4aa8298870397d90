// The message sanitiser against hostile markup, hostile RTF and the RTF
// corpus: whatever comes in, what goes out holds only allowed elements,
// attributes and style declarations, and keeps the text.
#include "export/htmlsanitizer.h"
#include "export/messagehtml.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace pladeno::web;

namespace {

// Knows no picture at all, so the tests that use it expect every img to go.
const ImageSource kNoImages = [](std::string_view) { return std::nullopt; };

// Walks the output as a browser would tokenise it and fails on anything
// outside the allow-list.
void expectOnlyAllowed(const std::string& html)
{
    // The names are lower case and looked up as written, so an element the sanitiser left in
    // capitals would fail here even if its name were allowed.
    static const std::set<std::string> elements{"p", "div", "span", "br", "b", "strong", "i", "em", "u", "s",
                                                "sub", "sup", "font", "ul", "ol", "li", "table", "thead", "tbody",
                                                "tr", "td", "th", "img", "hr", "h1", "h2", "h3", "h4", "pre", "code",
                                                "a"};
    // Neither id, class nor an event handler is in the set, so any of them in the output fails the
    // test.
    static const std::set<std::string> attributes{"style", "dir", "lang", "align", "color", "size", "face",
                                                  "colspan", "rowspan", "width", "height", "border", "cellspacing",
                                                  "cellpadding", "start", "value", "type", "alt", "src", "href",
                                                  "target", "rel"};
    // Stricter than HTML itself: values must stand in double quotes and hold no angle bracket, and
    // a closing slash as in <br/> does not match. A bare < in the text fails too, since it has to
    // be written as an entity.
    static const QRegularExpression tag(QStringLiteral(R"x(<(/?)([a-zA-Z0-9]+)((?:\s+[a-z-]+="[^"<>]*")*)\s*>)x"));
    static const QRegularExpression attribute(QStringLiteral(R"x(([a-z-]+)="([^"]*)")x"));
    const QString text = QString::fromStdString(html);
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1Char('<'), at)) >= 0) {
        // The match is anchored at the < just found. Without that the search could skip a
        // malformed tag and accept a good one further on.
        const QRegularExpressionMatch m = tag.match(text, at, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
        // A failed assertion returns from this helper only, so the caller goes on with its next
        // check.
        ASSERT_TRUE(m.hasMatch()) << "not an allowed tag at " << at << ": " << text.mid(at, 80).toStdString();
        EXPECT_TRUE(elements.count(m.captured(2).toStdString())) << m.captured(0).toStdString();
        for (QRegularExpressionMatchIterator it = attribute.globalMatch(m.captured(3)); it.hasNext();) {
            const QRegularExpressionMatch a = it.next();
            const std::string name = a.captured(1).toStdString();
            const QString value = a.captured(2);
            EXPECT_TRUE(attributes.count(name)) << name;
            // These bans hold for every attribute and not only for style, so even an alt text with
            // one of the words would fail.
            EXPECT_FALSE(value.contains(QStringLiteral("url("), Qt::CaseInsensitive)) << value.toStdString();
            EXPECT_FALSE(value.contains(QStringLiteral("expression"), Qt::CaseInsensitive)) << value.toStdString();
            EXPECT_FALSE(value.contains(QStringLiteral("javascript"), Qt::CaseInsensitive)) << value.toStdString();
            // CSS reads a backslash as an escape, so u\72l( would mean url( and pass the plain
            // search above.
            EXPECT_FALSE(value.contains(QLatin1Char('\\'))) << value.toStdString();
            if (name == "src") {
                EXPECT_TRUE(value.startsWith(QStringLiteral("data:image/png;base64,"))) << value.toStdString();
            }
            // The scheme must be spelled out, so a relative link fails as well.
            if (name == "href") {
                EXPECT_TRUE(value.startsWith(QStringLiteral("https://")) || value.startsWith(QStringLiteral("http://"))
                            || value.startsWith(QStringLiteral("mailto:")))
                    << value.toStdString();
            }
        }
        // Goes on behind the closing bracket, so what lies between two tags is searched for a
        // stray < as well.
        at = m.capturedEnd();
    }
}

// Falls back to the current directory when the variable is not set, which suits a run from the top
// of the source tree.
std::string sourceDir()
{
    const char* dir = std::getenv("PLADENO_SOURCE_DIR");
    return dir ? dir : ".";
}

} // namespace

// Each case is checked twice, because either check alone would miss something: the forbidden text
// must be gone, and whatever is left must pass the allow-list.
TEST(HtmlSanitizer, HostileMarkupLosesEverythingOutsideTheAllowList)
{
    // The last field is the text that must vanish. Where the words may stay as plain text, as for
    // the CDATA section and the broken tag, it is "<script" and not "alert".
    struct Case {
        const char* what;
        const char* html;
        const char* mustNotContain;
    };
    // Some rows rest on how browsers parse. In the entity-hidden link, &#x09; is a tab, which URLs
    // drop, and &colon; is a colon, so it reads javascript:alert(1). The comment <!--> ends at
    // once, which makes the script after it real markup. A textarea ends at its first end tag, so
    // the script behind that is live too.
    const Case cases[] = {
        {"script", "<p>a<script>alert(1)</script>b</p>", "alert"},
        {"script in capitals", "<SCRIPT>alert(1)</SCRIPT >x", "alert"},
        {"unclosed script", "<p>a<script>alert(1)x", "alert"},
        {"event handler", "<p onclick=\"alert(1)\" onmouseover=x>t</p>", "alert"},
        {"unquoted handler", "<img src=x onerror=alert(1)>", "onerror"},
        {"javascript link", "<a href=\"javascript:alert(1)\">x</a>", "javascript"},
        {"entity-hidden link", "<a href=\"jav&#x09;ascript&colon;alert(1)\">x</a>", "alert"},
        {"data link", "<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "alert"},
        {"style url", "<span style=\"background:url(http://evil/x.png)\">x</span>", "evil"},
        {"style escape", "<span style=\"background:u\\72l(http://evil/)\">x</span>", "evil"},
        {"style expression", "<span style=\"width:expression(alert(1))\">x</span>", "alert"},
        {"style import", "<span style=\"@import 'http://evil/'\">x</span>", "evil"},
        {"style comment", "<span style=\"color:red/**/;background:url(//evil)\">x</span>", "evil"},
        {"font name breaking out", "<span style=\"font-family:'a';background:url(//evil)'\">x</span>", "evil"},
        {"outside picture", "<img src=\"http://evil/x.png\">", "evil"},
        {"file picture", "<img src=\"file:///etc/passwd\">", "passwd"},
        {"iframe", "<iframe src=\"http://evil/\"></iframe>", "evil"},
        {"object", "<object data=\"http://evil/\"><param name=x value=y>fallback</object>", "evil"},
        {"svg", "<svg><script>alert(1)</script><a xlink:href=\"javascript:alert(1)\">x</a></svg>", "alert"},
        {"style element", "<style>body{background:url(//evil)}</style>x", "evil"},
        {"link element", "<link rel=stylesheet href=\"http://evil/\">", "evil"},
        {"meta refresh", "<meta http-equiv=refresh content=\"0;url=http://evil/\">", "evil"},
        {"base", "<base href=\"http://evil/\">", "evil"},
        {"form", "<form action=\"http://evil/\"><input name=a></form>", "evil"},
        {"comment hiding markup", "<!--><script>alert(1)</script>-->", "alert"},
        {"cdata", "<![CDATA[<script>alert(1)</script>]]>", "<script"},
        {"broken tag", "<p <script>alert(1)</script>", "<script"},
        {"end tag with junk", "<p>x</p onclick=alert(1)>", "onclick"},
        {"id and class", "<p id=\"x\" class=\"y\">t</p>", "id="},
        {"srcset", "<img srcset=\"http://evil/ 1x\">", "evil"},
        {"textarea raw text", "<textarea></textarea><script>alert(1)</script></textarea>", "alert"},
        {"template", "<template><img src=x onerror=alert(1)></template>", "alert"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to failures reported inside the helper as well, which would
        // otherwise not tell which input was at fault.
        SCOPED_TRACE(c.what);
        const std::string out = sanitizeHtml(c.html, kNoImages);
        EXPECT_EQ(out.find(c.mustNotContain), std::string::npos) << out;
        expectOnlyAllowed(out);
    }
}

// The whole output is compared, so a change in the order of attributes or in spacing shows up here
// too.
TEST(HtmlSanitizer, KeepsTheFormattingRichTextUses)
{
    const std::string out = sanitizeHtml(
        "<html><head><style>p{}</style></head><body style=\" font-family:'MS Sans Serif'; font-size:11px;\">"
        "<p align=\"center\" style=\"margin-top:0px; -qt-block-indent:0;\"><span style=\" font-weight:700; "
        "color:#ff0000;\">Bold &amp; red</span> &lt;tag&gt;</p><table border=\"1\" cellspacing=\"2\"><tr>"
        "<td bgcolor=\"#ffff00\" colspan=\"2\">cell</td></tr></table></body></html>",
        kNoImages);
    // The body turns into a div to keep its style, and the style element goes together with its
    // content. The -qt-block-indent declaration is dropped, and bgcolor becomes a background-color
    // declaration behind the attributes that stay. Quotes inside a style come out as &#39;.
    EXPECT_EQ(out,
              "<div style=\"font-family:&#39;MS Sans Serif&#39;;font-size:11px;\"><p align=\"center\" "
              "style=\"margin-top:0px;\"><span style=\"font-weight:700;color:#ff0000;\">Bold &amp; red</span> "
              "&lt;tag&gt;</p><table border=\"1\" cellspacing=\"2\"><tr><td colspan=\"2\" "
              "style=\"background-color:#ffff00;\">cell</td></tr></table></div>");
}

// A link that is kept gets its target and rel from the sanitiser. One that is refused becomes a
// span, so its text survives while the _self target given in the input is lost.
TEST(HtmlSanitizer, LinksOpenApartAndUnsafeOnesBecomeText)
{
    EXPECT_EQ(sanitizeHtml("<a href=\"https://example.org/a?b=1&amp;c=2\">x</a>", kNoImages),
              "<a href=\"https://example.org/a?b=1&amp;c=2\" target=\"_blank\" rel=\"noopener noreferrer\">x</a>");
    EXPECT_EQ(sanitizeHtml("<a href=\"vbscript:x\" target=\"_self\">x</a>", kNoImages), "<span>x</span>");
    EXPECT_EQ(sanitizeHtml("<a href=\"page.html\">x</a>", kNoImages), "<span>x</span>");
}

TEST(HtmlSanitizer, PicturesComeOnlyFromTheImageSourceAsPng)
{
    // Stands in for the pictures of a message: one name gives a PNG, one gives another image type,
    // and the rest are unknown.
    const ImageSource images = [](std::string_view name) -> std::optional<std::string> {
        if (name == "rtfpict:0")
            return std::string("data:image/png;base64,AAAA");
        // An answer from the source is not taken on trust: SVG data is refused although the source
        // offered it.
        if (name == "odd")
            return std::string("data:image/svg+xml;base64,AAAA");
        return std::nullopt;
    };
    // The src is written anew from the source's answer behind the attributes kept, an empty alt is
    // added and onload is gone.
    EXPECT_EQ(sanitizeHtml("<img src=\"rtfpict:0\" width=\"10\" height=\"20\" onload=\"x()\" />", images),
              "<img width=\"10\" height=\"20\" src=\"data:image/png;base64,AAAA\" alt=\"\">");
    EXPECT_EQ(sanitizeHtml("<img src=\"odd\"><img src=\"other\">", images), "");
}

// Closing b closes the i still open inside it first, so y ends up outside both. The later end tags
// match nothing open and are dropped, and the p left open is closed at the end.
TEST(HtmlSanitizer, ElementsAreClosedInOrderWhateverTheInput)
{
    EXPECT_EQ(sanitizeHtml("<b><i>x</b>y</i></u><p>z", kNoImages), "<b><i>x</i></b>y<p>z</p>");
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<span>";
    const std::string out = sanitizeHtml(deep + "x", kNoImages);
    // Each span costs 6 characters to open and 7 to close, plus the one x: 65001 in all. A limit
    // on nesting or a missing end tag would change the sum.
    EXPECT_EQ(out.size(), 5000 * (6 + 7) + 1);
}

TEST(MessageHtml, HostileRtfGivesOnlyAllowedMarkup)
{
    const char* hostile[] = {
        R"x({\rtf1\ansi {\field{\*\fldinst HYPERLINK "javascript:alert(1)"}{\fldrslt click}}\par})x",
        R"x({\rtf1\ansi {\field{\*\fldinst HYPERLINK "https://example.org/?q=<script>"}{\fldrslt ok}}\par})x",
        R"x({\rtf1\ansi {\fonttbl{\f0 Arial';background:url(//evil);x:'y;}}\f0 text <script>alert(1)</script>\par})x",
        R"x({\rtf1\ansi <img src=x onerror=alert(1)> &lt;b&gt; \u60?script\u62?alert(1)\u60?/script\u62?\par})x",
        R"x({\rtf1\ansi {\*\htmltag <script>alert(1)</script>}{\*\htmltag64 <iframe src=//evil>}x\par})x",
        "EDCOLOR\r\nclWhite\r\n<script>alert(1)</script>\r\n",
    };
    for (const char* rtf : hostile) {
        SCOPED_TRACE(rtf);
        const std::string out = messageHtml(rtf);
        expectOnlyAllowed(out);
        // Only the tag itself is forbidden: the same words may remain as escaped text.
        EXPECT_EQ(out.find("<script"), std::string::npos);
        EXPECT_EQ(out.find("evil"), std::string::npos);
    }
}

TEST(MessageHtml, EveryCorpusFileGivesOnlyAllowedMarkupWithItsPictures)
{
    const QDir corpus(QString::fromStdString(sourceDir() + "/tests/fuzz/corpus/rtf"));
    const QStringList names = corpus.entryList(QDir::Files);
    // With no files the loop would check nothing and still pass.
    ASSERT_FALSE(names.isEmpty());
    bool sawPicture = false;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The length is passed along because the bytes may hold a zero, where a plain C string
        // would end. The view points into bytes, which lives until the end of the round.
        const std::string out = messageHtml(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        expectOnlyAllowed(out);
        // One file with a picture is enough, since not every message has one.
        sawPicture = sawPicture || out.find("<img") != std::string::npos;
    }
    EXPECT_TRUE(sawPicture) << "the corpus has metafile pictures; they come out as data: PNGs";
}

// The byte E9 is é in the Western Windows code page and must come out as the two UTF-8 bytes C3
// A9.
TEST(MessageHtml, PlainTextIsEscapedAndKeepsItsLines)
{
    const std::string out = messageHtml("caf\xE9 <b>\r\nnext");
    EXPECT_NE(out.find("caf\xC3\xA9 &lt;b&gt;"), std::string::npos) << out;
    EXPECT_NE(out.find("next"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix. With pre-wrap the browser keeps the line breaks of the text.
    EXPECT_EQ(out.rfind("<div style=\"white-space:pre-wrap;\">", 0), 0u);
}

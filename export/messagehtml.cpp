#include "export/messagehtml.h"

#include "export/htmlsanitizer.h"
#include "base/windows1252.h"
#include "rtf/rtfreader.h"

#include <QBuffer>
#include <QFont>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace pladeno::web {

namespace {

// The most characters of a plain-text message shown, as the window shows them.
constexpr std::size_t kMaxPlainBytes = 2'000'000;

std::unique_ptr<QTextDocument> plainDocument(std::string_view bytes)
{
    QString text = QString::fromStdU16String(fromWindows1252(bytes.substr(0, kMaxPlainBytes)));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    auto doc = std::make_unique<SealedTextDocument>();
    doc->setPlainText(text);
    return doc;
}

} // namespace

std::string pngDataUrl(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + png.toBase64().toStdString();
}

std::string messageHtml(std::string_view annotationBytes)
{
    std::unique_ptr<QTextDocument> doc = readRtf(annotationBytes);
    if (!doc)
        doc = plainDocument(annotationBytes);
    // The information window's font for text that names none of its own.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    doc->setDefaultFont(font);
    QTextDocument& document = *doc;
    const ImageSource images = [&document](std::string_view name) -> std::optional<std::string> {
        // Only pictures the reader added from the file itself: the sealed
        // document never reads a name it was not given.
        const QVariant resource =
            document.resource(QTextDocument::ImageResource, QUrl(QString::fromUtf8(name.data(), qsizetype(name.size()))));
        const QImage image = resource.value<QImage>();
        if (image.isNull())
            return std::nullopt;
        return pngDataUrl(image);
    };
    const std::string html = document.toHtml().toStdString();
    return "<div style=\"white-space:pre-wrap;\">" + sanitizeHtml(html, images) + "</div>";
}

} // namespace pladeno::web

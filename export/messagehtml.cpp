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
        doc = readPlainMessage(annotationBytes);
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

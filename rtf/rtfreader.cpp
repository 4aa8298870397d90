#include "rtf/rtfreader.h"

#include "rtf/rtfbuilder.h"
#include "rtf/rtfparser.h"

#include <QImage>

namespace pladeno {

QVariant SealedTextDocument::loadResource(int type, const QUrl&)
{
    if (type == QTextDocument::ImageResource) {
        static const QImage blank = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
    return QByteArray();
}

bool looksLikeRtf(std::string_view bytes)
{
    return bytes.substr(0, 5) == "{\\rtf";
}

std::unique_ptr<QTextDocument> readRtf(std::string_view bytes, const RtfLimits& limits)
{
    if (!looksLikeRtf(bytes))
        return nullptr;
    const rtf::RtfDocument read = rtf::parseRtf(bytes, limits);
    auto doc = std::make_unique<SealedTextDocument>();
    rtf::buildDocument(read, *doc);
    return doc;
}

} // namespace pladeno

/*
 * Turns message bytes into a QTextDocument by two routes: plain text is decoded and tidied here,
 * while RTF is parsed into an RtfDocument that buildDocument then pours into the result. Both fill
 * a SealedTextDocument, whose loadResource answers without looking at the URL.
 */
#include "rtf/rtfreader.h"

#include "rtf/rtfbuilder.h"
#include "rtf/rtfparser.h"
#include "base/windows1252.h"

#include <QImage>

namespace pladeno {

QVariant SealedTextDocument::loadResource(int type, const QUrl&)
{
    if (type == QTextDocument::ImageResource) {
        // Built once on first use and shared by later calls.
        static const QImage blank = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
    return QByteArray();
}

std::unique_ptr<QTextDocument> readPlainMessage(std::string_view bytes)
{
    constexpr std::size_t kMaxPlainBytes = 2'000'000;
    QString text = QString::fromStdU16String(fromWindows1252(bytes.substr(0, kMaxPlainBytes)));
    // CR LF must go first; otherwise each pair would become two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    auto doc = std::make_unique<SealedTextDocument>();
    doc->setPlainText(text);
    return doc;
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

/*
 * Turns an annotation file's bytes into the message document and parameter blocks that the editor
 * changes, and joins them into bytes again. openAnnotation rejects failing settings first, then
 * stores the declared code page, which saving and both caption conversions rely on. A message with
 * tables may also keep its RTF, and saveAnnotation prefers that text to the document, so an edit
 * of the message must clear keptMessage or it is not saved.
 */
#include "edit/annotationedit.h"

#include "rtf/codepages.h"
#include "rtf/rtfreader.h"
#include "rtf/rtfwriter.h"
#include "demo/annotationfile.h"
#include "base/windows1252.h"

namespace pladeno::edit {

QString captionText(const EditableAnnotation& annotation, std::string_view line)
{
    return rtf::decodedText(line, annotation.codePage);
}

std::string captionLine(const EditableAnnotation& annotation, const QString& caption)
{
    QString text = caption;
    text.replace(QLatin1Char('\r'), QLatin1Char('?'));
    return rtf::encodedText(text, annotation.codePage);
}

// Returns the index after the brace that brings the depth back to zero. For {a\}b}c the escaped
// brace at index 3 is skipped, the one at index 5 closes the group, and the result is 6.
std::size_t rtfGroupEnd(std::string_view bytes)
{
    int depth = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\\') {
            ++i;  // an escaped brace or backslash is text
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

EditableAnnotation openAnnotation(const std::string& bytes)
{
    const AnnotationFile file = readAnnotationFile(bytes);
    if (const AnnotationSetting* failure = file.failure())
        throw UnreadableAnnotation(failure->line, *failure->error);
    EditableAnnotation annotation;
    annotation.blocks = parameterBlocks(file.settings);
    annotation.codePage = rtf::declaredCodePage(bytes);
    annotation.message = readRtf(bytes);
    if (!annotation.message) {
        annotation.message = readPlainMessage(bytes);
    } else if (rtfHasTables(*annotation.message)) {
        const std::size_t end = rtfGroupEnd(bytes);
        // When the group does not close, end is npos and this view spans all the bytes, which is
        // why end is tested before it is kept.
        const std::string_view kept = std::string_view(bytes).substr(0, end);
        // A block inside the message would be read twice once the blocks are
        // written after it.
        if (end != std::string_view::npos && kept.find("EDCOLOR") == std::string_view::npos)
            annotation.keptMessage = std::string(kept) + "\r\n";
    }
    annotation.message->setModified(false);
    return annotation;
}

std::string saveAnnotation(const EditableAnnotation& annotation)
{
    const std::string message = annotation.keptMessage.empty() ? WriteRtf(*annotation.message, annotation.codePage)
                                                                : annotation.keptMessage;
    return writeAnnotationFile(message, annotation.blocks);
}

} // namespace pladeno::edit

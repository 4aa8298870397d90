// An annotation file as the editor holds it: the message as a text document
// and the parameter blocks as values, read through the same readers as the
// player's, and written back through the RTF and annotation-file writers.
#pragma once

#include "demo/annotationwriter.h"
#include "base/errors.h"

#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

namespace pladeno::edit {

// An annotation file the player would stop on: the message it would show and
// the line of the setting that fails.
class UnreadableAnnotation : public Error {
public:
    UnreadableAnnotation(int line, const std::string& message) : Error(message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

struct EditableAnnotation {
    std::unique_ptr<QTextDocument> message;
    std::vector<ParameterBlock> blocks;
    // The message's RTF as it was read, kept where the writer would not
    // write the document as the player shows it (tables); cleared by the
    // first edit of the message.
    std::string keptMessage;
    // The code page the message declares, in which the player reads the
    // caption lines of the blocks; the file is written declaring it again.
    int codePage = 1252;
};

// A caption line of the annotation's blocks as the player shows it.
QString captionText(const EditableAnnotation& annotation, std::string_view line);
// The caption line that shows `caption`: in the file's code page, where a
// character the page cannot hold becomes "?" (and a CR, which would end the
// line, too), so the caption shows "?" there in the player as in the editor.
std::string captionLine(const EditableAnnotation& annotation, const QString& caption);

// Reads an annotation file's bytes: the message as the information window
// reads it (RTF, else plain text in code page 1252) and the blocks. Throws
// UnreadableAnnotation where a setting fails.
EditableAnnotation openAnnotation(const std::string& bytes);

// The file's bytes: the message as RTF, then the blocks. Throws Error when a
// block cannot be written so that it reads back the same.
std::string saveAnnotation(const EditableAnnotation& annotation);

// Where the outermost group of an RTF text ends (the index after its closing
// brace), or npos when it does not close.
std::size_t rtfGroupEnd(std::string_view bytes);

} // namespace pladeno::edit

#include "edit/spellinghighlighter.h"

#include "edit/spelling.h"

#include <QSignalBlocker>
#include <QTextDocument>

namespace pladeno::edit {

SpellingHighlighter::SpellingHighlighter(const Spelling& spelling, QObject* parent)
    : QSyntaxHighlighter(parent), spelling_(spelling)
{
}

void SpellingHighlighter::markDocument(QTextDocument* document)
{
    // Marking goes through an edit block of the document, which would tell
    // its watchers the text changed; the layout is told all the same.
    const QSignalBlocker blocker(document);
    if (this->document() != document)
        setDocument(document);
    rehighlight();
}

void SpellingHighlighter::highlightBlock(const QString& text)
{
    if (!spelling_.hasDictionary())
        return;
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    mark.setUnderlineColor(Qt::red);
    for (const WordRange& word : Spelling::checkedWords(text))
        if (spelling_.isMisspelt(text.mid(word.start, word.length)))
            setFormat(word.start, word.length, mark);
}

} // namespace pladeno::edit

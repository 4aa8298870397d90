#include "edit/spellinghighlighter.h"

#include "edit/spelling.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTextDocument>

namespace pladeno::edit {

SpellingHighlighter::SpellingHighlighter(const Spelling& spelling, QObject* parent)
    : QSyntaxHighlighter(parent), spelling_(spelling)
{
}

template <typename Marking>
void SpellingHighlighter::unseen(QTextDocument* document, Marking marking)
{
    // Marking goes through an edit block of the document, which would tell
    // its watchers the text changed and set its modified flag; the layout
    // is told directly, so it redraws all the same.
    const QSignalBlocker blocker(document);
    const bool modified = document && document->isModified();
    marking();
    if (document && document->isModified() != modified)
        document->setModified(modified);
}

void SpellingHighlighter::markDocument(QTextDocument* document)
{
    // Leaving a document clears its marks through an edit block of its own.
    unseen(this->document(), [&] {
        unseen(document, [&] {
            if (this->document() != document)
                setDocument(document);
            rehighlight();
        });
    });
}

bool SpellingHighlighter::event(QEvent* event)
{
    // A new document is marked once more by a call Qt queues to the
    // highlighter itself; it must stay as unseen as the first marking.
    if (event->type() == QEvent::MetaCall) {
        bool handled = false;
        unseen(document(), [&] { handled = QSyntaxHighlighter::event(event); });
        return handled;
    }
    return QSyntaxHighlighter::event(event);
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

// Misspelt words of a message underlined in red waves. The marks are the
// layout's, drawn in the editor alone: the document, and so the saved file,
// never holds them.
#pragma once

#include <QSyntaxHighlighter>

namespace pladeno::edit {

class Spelling;

class SpellingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // The spelling outlives the highlighter.
    SpellingHighlighter(const Spelling& spelling, QObject* parent);

    // Marks the document's words, or another document's from now on, without
    // the document's watchers seeing a change of its text.
    void markDocument(QTextDocument* document);

protected:
    bool event(QEvent* event) override;
    void highlightBlock(const QString& text) override;

private:
    // Runs the marking with the document's signals held and its modified
    // flag kept.
    template <typename Marking>
    void unseen(QTextDocument* document, Marking marking);

    const Spelling& spelling_;
};

} // namespace pladeno::edit

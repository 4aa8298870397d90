// The message editor: a rich-text edit that takes what word processors put
// on the clipboard as the player will show it once saved. RTF, the format
// the annotation file holds, is read by the player's own RTF reader; HTML
// and plain text are left to Qt. It keeps no history of its own: undo and
// redo keys reach the editor's, and Escape hands the keyboard back.
// Misspelt words are underlined, and its context menu offers corrections.
#pragma once

#include <QTextEdit>

#include <memory>

class QKeyEvent;

namespace pladeno::edit {

class Spelling;
class SpellingHighlighter;

class MessageEditor : public QTextEdit {
    Q_OBJECT
public:
    // The spelling of the author's language, or none: no marks.
    explicit MessageEditor(std::shared_ptr<Spelling> spelling = defaultSpelling(), QWidget* parent = nullptr);
    ~MessageEditor() override;

    // The system's en_US dictionary and the author's words, read once.
    static std::shared_ptr<Spelling> defaultSpelling();

    // Shows the document, its misspelt words marked; QTextEdit's own,
    // which would leave the marks on the document shown before.
    void setDocument(QTextDocument* document);

    // The clipboard formats that hold RTF: LibreOffice's and other X11
    // programs' names, and Word's on Windows.
    static const QStringList& rtfFormats();
    // True for the keys of the editor's undo and redo.
    static bool isHistoryKey(const QKeyEvent& key);

signals:
    // Escape was pressed: the author is done typing for now.
    void keyboardReleased();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::shared_ptr<Spelling> spelling_;
    SpellingHighlighter* highlighter_;
};

} // namespace pladeno::edit

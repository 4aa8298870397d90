// The message editor: a rich-text edit that takes what word processors put
// on the clipboard as the player will show it once saved. RTF, the format
// the annotation file holds, is read by the player's own RTF reader; HTML
// and plain text are left to Qt. It keeps no history of its own: undo and
// redo keys reach the editor's, and Escape hands the keyboard back.
#pragma once

#include <QTextEdit>

class QKeyEvent;

namespace pladeno::edit {

class MessageEditor : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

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
};

} // namespace pladeno::edit

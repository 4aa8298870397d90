// The message editor: a rich-text edit that takes what word processors put
// on the clipboard as the player will show it once saved. RTF, the format
// the annotation file holds, is read by the player's own RTF reader; HTML
// and plain text are left to Qt.
#pragma once

#include <QTextEdit>

namespace pladeno::edit {

class MessageEditor : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

    // The clipboard formats that hold RTF: LibreOffice's and other X11
    // programs' names, and Word's on Windows.
    static const QStringList& rtfFormats();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace pladeno::edit

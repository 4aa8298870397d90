#include "edit/messageeditor.h"

#include "rtf/rtfreader.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocumentFragment>

namespace pladeno::edit {

namespace {

// The first RTF document among the formats, as bytes.
QByteArray rtfOf(const QMimeData& source)
{
    for (const QString& format : MessageEditor::rtfFormats()) {
        if (!source.hasFormat(format))
            continue;
        const QByteArray bytes = source.data(format);
        if (looksLikeRtf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            return bytes;
    }
    return {};
}

} // namespace

const QStringList& MessageEditor::rtfFormats()
{
    static const QStringList formats{
        QStringLiteral("text/rtf"),
        QStringLiteral("text/richtext"),
        QStringLiteral("application/rtf"),
        QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\""),
    };
    return formats;
}

bool MessageEditor::isHistoryKey(const QKeyEvent& key)
{
    const QKeyCombination combination = key.keyCombination();
    return key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo)
           || combination == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)
           || combination == QKeyCombination(Qt::CTRL, Qt::Key_Y);
}

bool MessageEditor::event(QEvent* event)
{
    // Left to the window's shortcuts, which the text edit would otherwise
    // take for its own history.
    if (event->type() == QEvent::ShortcutOverride && isHistoryKey(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QTextEdit::event(event);
}

void MessageEditor::keyPressEvent(QKeyEvent* event)
{
    if (isHistoryKey(*event)) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit keyboardReleased();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool MessageEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return !rtfOf(*source).isEmpty() || QTextEdit::canInsertFromMimeData(source);
}

void MessageEditor::insertFromMimeData(const QMimeData* source)
{
    const QByteArray rtf = rtfOf(*source);
    if (rtf.isEmpty()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // What the player's reader makes of it is what the saved file shows.
    const std::unique_ptr<QTextDocument> document =
        readRtf(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size())));
    if (!document) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    textCursor().insertFragment(QTextDocumentFragment(document.get()));
    ensureCursorVisible();
}

} // namespace pladeno::edit

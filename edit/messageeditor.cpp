/*
 * A rich-text edit that checks spelling, converts pasted RTF with readRtf and leaves the undo and
 * redo keys to others. Both clipboard overrides go through rtfOf, so what is accepted and what is
 * inserted rest on the same test. The history keys are turned away twice, first as shortcut
 * overrides in event and then as plain presses in keyPressEvent. The highlighter has to be run
 * again whenever the document is replaced or the dictionary grows, which setDocument and the
 * context menu do.
 */
#include "edit/messageeditor.h"

#include "edit/spelling.h"
#include "edit/spellinghighlighter.h"
#include "rtf/rtfreader.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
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
        // Having the format is not enough: data that does not look like RTF is passed over and the
        // next format tried. An empty result means none fitted.
        if (looksLikeRtf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            return bytes;
    }
    return {};
}

} // namespace

MessageEditor::MessageEditor(std::shared_ptr<Spelling> spelling, QWidget* parent)
    : QTextEdit(parent), spelling_(std::move(spelling))
{
    highlighter_ = new SpellingHighlighter(*spelling_, this);
    highlighter_->markDocument(document());
}

MessageEditor::~MessageEditor() = default;

std::shared_ptr<Spelling> MessageEditor::defaultSpelling()
{
    // Created on the first call and shared by the editors that use the default, so a word added in
    // one is known to the others.
    static const std::shared_ptr<Spelling> spelling = std::make_shared<Spelling>();
    return spelling;
}

// QTextEdit's function is not virtual, so a call through a QTextEdit pointer bypasses this one and
// leaves the new document unmarked.
void MessageEditor::setDocument(QTextDocument* document)
{
    QTextEdit::setDocument(document);
    highlighter_->markDocument(document);
}

void MessageEditor::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    const QTextCursor at = cursorForPosition(event->pos());
    const QTextBlock block = at.block();
    const int inBlock = at.position() - block.position();
    QString word;
    int start = 0;
    for (const WordRange& range : Spelling::checkedWords(block.text()))
        if (inBlock >= range.start && inBlock <= range.start + range.length) {
            word = block.text().mid(range.start, range.length);
            start = block.position() + range.start;
            break;
        }
    if (!isReadOnly() && spelling_->isMisspelt(word)) {
        // Corrections are inserted before the first standard action, which puts them at the top of
        // the menu in the order suggested.
        QAction* first = menu->actions().value(0);
        const auto replaceWith = [this, start, length = static_cast<int>(word.size())](const QString& correction) {
            QTextCursor cursor(document());
            cursor.setPosition(start);
            // Moving only the cursor's end selects the word, so that insertText replaces it. The
            // positions count from the start of the document: a word at 4 in a block at 100 starts
            // at 104.
            cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            cursor.insertText(correction);
        };
        for (const QString& suggestion : spelling_->suggestions(word, 5)) {
            QAction* action = new QAction(suggestion, menu.get());
            connect(action, &QAction::triggered, this, [replaceWith, suggestion] { replaceWith(suggestion); });
            menu->insertAction(first, action);
        }
        QAction* add = new QAction(tr("Add to dictionary"), menu.get());
        connect(add, &QAction::triggered, this, [this, word] {
            spelling_->addWord(word);
            // The whole document is marked again because the word may occur elsewhere in it too.
            highlighter_->markDocument(document());
        });
        menu->insertAction(first, add);
        menu->insertSeparator(first);
    }
    menu->exec(event->globalPos());
}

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
        // Ignoring the override leaves the key to the shortcut system, while returning true keeps
        // QTextEdit from claiming it.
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
    // Only a bare Escape counts; with a modifier it goes on to QTextEdit.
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
    // RTF that cannot be read is not lost: Qt then inserts whatever other format it accepts from
    // the same clipboard data.
    if (!document) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // The fragment holds a copy of the content, so the temporary document can go at the end of
    // this function. A selection in the editor is replaced.
    textCursor().insertFragment(QTextDocumentFragment(document.get()));
    ensureCursorVisible();
}

} // namespace pladeno::edit

/*
 * Keeps a bar of formatting controls in step with one text edit, in both directions. Character
 * controls build a format holding just the changed property and pass it to mergeFormat, while
 * alignment and bullets act on paragraphs directly. The other way, followCaret reads the format at
 * the caret back into the controls whenever the caret or its format changes.
 */
#include "edit/formatbar.h"

#include <QColorDialog>
#include <QFontComboBox>
#include <QSpinBox>
#include <QTextEdit>
#include <QTextList>

#include <cmath>

namespace pladeno::edit {

// The format's own size wins, first in points, then in pixels, and the default font counts only
// when it has neither. A size of 11 pixels comes to 8.25 points.
double drawnPointSize(const QTextCharFormat& format, const QFont& defaultFont)
{
    // The player draws at 96 dpi: a pixel is 0.75 points.
    if (format.hasProperty(QTextFormat::FontPointSize))
        return format.fontPointSize();
    if (format.hasProperty(QTextFormat::FontPixelSize))
        return format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    // QFont reports a pixel size of -1 when its size was set in points.
    return defaultFont.pixelSize() > 0 ? defaultFont.pixelSize() * 0.75 : defaultFont.pointSizeF();
}

FormatBar::FormatBar(QTextEdit* message, QWidget* parent)
    : QToolBar(QStringLiteral("Format"), parent), message_(message)
{
    chooseColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
    const auto add = [&](const QString& text, QKeySequence key, auto slot) {
        QAction* action = addAction(text);
        action->setShortcut(key);
        // The triggered signal comes from a click or shortcut and not from setChecked, so
        // followCaret can set the buttons without formatting the text.
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const auto toggle = [&](const QString& text, QKeySequence key, auto apply) {
        QAction* action = add(text, key, apply);
        action->setCheckable(true);
        return action;
    };
    bold_ = toggle(QStringLiteral("Bold"), QKeySequence::Bold, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    italic_ = toggle(QStringLiteral("Italic"), QKeySequence::Italic, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    underline_ = toggle(QStringLiteral("Underline"), QKeySequence::Underline, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    add(QStringLiteral("Left"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { align(Qt::AlignLeft); });
    add(QStringLiteral("Centre"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { align(Qt::AlignHCenter); });
    add(QStringLiteral("Right"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { align(Qt::AlignRight); });
    bullets_ = toggle(QStringLiteral("Bullets"), QKeySequence(), [this](bool on) { setBulletList(on); });
    fontBox_ = new QFontComboBox;
    addWidget(fontBox_);
    connect(fontBox_, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    sizeBox_ = new QSpinBox;
    sizeBox_->setRange(4, 96);
    sizeBox_->setSuffix(QStringLiteral(" pt"));
    addWidget(sizeBox_);
    connect(sizeBox_, &QSpinBox::editingFinished, this, [this] {
        QTextCharFormat f;
        f.setFontPointSize(sizeBox_->value());
        mergeFormat(f);
    });
    add(QStringLiteral("Text colour..."), QKeySequence(), [this] {
        const QColor color = chooseColor(message_->currentCharFormat().foreground().color());
        if (!color.isValid())
            return;
        QTextCharFormat f;
        f.setForeground(color);
        mergeFormat(f);
    });
    connect(message_, &QTextEdit::currentCharFormatChanged, this, &FormatBar::followCaret);
    // Moving from a bulleted paragraph to a plain one may leave the character format the same, so
    // the caret's moves are watched as well.
    connect(message_, &QTextEdit::cursorPositionChanged, this, &FormatBar::followCaret);
    followCaret();
}

void FormatBar::align(Qt::Alignment alignment)
{
    if (!message_->isReadOnly())
        message_->setAlignment(alignment);
}

void FormatBar::setBulletList(bool on)
{
    if (message_->isReadOnly())
        return;
    QTextCursor cursor = message_->textCursor();
    if (on) {
        cursor.createList(QTextListFormat::ListDisc);
    } else if (QTextList* list = cursor.currentList()) {
        list->remove(cursor.block());
        // QTextList::remove hands the list's indent on to the paragraph, which would stay indented
        // without the reset to 0. The format is read after the removal, since one read before
        // would still name the list and put the paragraph back in it.
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    }
}

void FormatBar::mergeFormat(const QTextCharFormat& format)
{
    if (message_->isReadOnly())
        return;
    // With a selection this formats the selected text, without one the text typed next.
    message_->mergeCurrentCharFormat(format);
    message_->setFocus();
}

void FormatBar::followCaret()
{
    const QTextCharFormat f = message_->currentCharFormat();
    bold_->setChecked(f.fontWeight() > QFont::Normal);
    italic_->setChecked(f.fontItalic());
    const QSignalBlocker fontBlocker(fontBox_);
    const QSignalBlocker sizeBlocker(sizeBox_);
    fontBox_->setCurrentFont(f.font());
    // The box holds whole points from 4 to 96, so 8.25 points show as 8 and a size of 3 as 4.
    sizeBox_->setValue(static_cast<int>(std::lround(drawnPointSize(f, message_->document()->defaultFont()))));
    bullets_->setChecked(message_->textCursor().currentList() != nullptr);
    underline_->setChecked(f.fontUnderline());
}

} // namespace pladeno::edit

// The tool bar that formats the message being edited: bold, italic and
// underline, alignment, bullets, the font, its size and its colour. It
// follows the caret; on a read-only message (a frame without an annotation)
// it changes nothing.
#pragma once

#include <QToolBar>

#include <functional>

class QFontComboBox;
class QSpinBox;
class QFont;
class QTextCharFormat;
class QTextEdit;

namespace pladeno::edit {

// The size in points at which the player draws text of `format` in a
// document whose default font is `defaultFont` (96 dots an inch).
double drawnPointSize(const QTextCharFormat& format, const QFont& defaultFont);

class FormatBar : public QToolBar {
    Q_OBJECT
public:
    explicit FormatBar(QTextEdit* message, QWidget* parent = nullptr);

    // Asks for a text colour, starting from the one given; invalid when
    // cancelled. A dialog unless set otherwise.
    std::function<QColor(const QColor&)> chooseColor;

    void align(Qt::Alignment alignment);
    // Makes the caret's paragraphs a bulleted list, or plain paragraphs.
    void setBulletList(bool on);
    // Shows the format at the caret, as for a message just shown.
    void followCaret();

private:
    void mergeFormat(const QTextCharFormat& format);

    QTextEdit* message_;
    QAction* bold_;
    QAction* italic_;
    QAction* underline_;
    QAction* bullets_;
    QFontComboBox* fontBox_;
    QSpinBox* sizeBox_;
};

} // namespace pladeno::edit

#include "interaction/interactionview.h"

#include "annotations/infomessage.h"
#include "annotations/rtf/codepages.h"
#include "interaction/keyrepeat.h"
#include "overlays/frminstruction.h"
#include "overlays/systemcolors.h"
#include "platform/exposure.h"

#include <QApplication>

namespace pladeno {

namespace {

QString fromWindows1252(const std::string& text)
{
    QString out;
    rtf::appendDecoded(out, text, 1252);
    return out;
}

} // namespace

QtInteractionView::QtInteractionView(TfrmInfoMessage* info, TInstruction* instruction, DrawText drawOverlayText,
                                     std::function<void()> formPaint)
    : info_(info), instruction_(instruction), drawOverlayText_(std::move(drawOverlayText)),
      formPaint_(std::move(formPaint))
{
    // The hint must not take the keyboard from the window the viewer types
    // into: once it closes, the next keys go where the earlier ones went.
    // Not activated when shown, and never focusable either, so that a window
    // manager cannot hand it the keys during its wait, when nobody notices.
    instruction_->setAttribute(Qt::WA_ShowWithoutActivating);
    instruction_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    QCoreApplication::instance()->installEventFilter(new RepeatFoldFilter(instruction_));
}

bool QtInteractionView::infoVisible() { return info_->Visible(); }

void QtInteractionView::hideInfo() { info_->hide(); }

void QtInteractionView::closeInfo() { info_->Close(); }

void QtInteractionView::showInfoAgain() { info_->Show(); }

void QtInteractionView::showKeyHint(const std::string& labelText)
{
    // A hint shown inside another keeps the window the first one came from.
    if (!instruction_->isVisible())
        keysBefore_ = QApplication::activeWindow();
    instruction_->Label1->setText(fromWindows1252(labelText));
    instruction_->LoadBitmap("INFO");
    instruction_->setHeight(instruction_->Image1->height());
    instruction_->setWidth(instruction_->Image1->width());
    instruction_->Button1Click();
    instruction_->show();
    // The hint's wait handles no messages, so the window must be on the
    // screen before it starts.
    paintWhenExposed(*instruction_);
}

void QtInteractionView::closeKeyHint()
{
    instruction_->close();
    // Where the window system gave the hint the keyboard after all, the keys
    // go back to the window the viewer was typing into.
    if (keysBefore_ && keysBefore_->isVisible() && QApplication::activeWindow() != keysBefore_)
        keysBefore_->activateWindow();
    keysBefore_ = nullptr;
}

QFont QtInteractionView::clickFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(kClickPointSize);
    font.setBold(true);
    return font;
}

void QtInteractionView::drawClickText(const std::string& text, Point at)
{
    if (drawOverlayText_)
        drawOverlayText_(fromWindows1252(text), QPoint(at.x, at.y), clickFont(), ToQColor(kClickColour));
}

void QtInteractionView::repaintFrame()
{
    if (formPaint_)
        formPaint_();
}

} // namespace pladeno

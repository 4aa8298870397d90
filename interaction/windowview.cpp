/*
 * Passes what the interactive steps ask for on to three windows, which the view holds by reference
 * and does not own, so they have to outlive it. Step texts arrive as Windows-1252 bytes and become
 * Unicode here, on their way to the hint window or the player window. The view keeps no state of
 * its own about what is showing.
 */
#include "interaction/windowview.h"

#include "annotations/infowindow.h"
#include "interaction/keyrepeat.h"
#include "overlays/hintwindow.h"
#include "overlays/systemcolors.h"
#include "base/windows1252.h"
#include "player/playerwindow.h"

#include <QCoreApplication>

namespace pladeno {

WindowInteractionView::WindowInteractionView(InfoWindow& info, HintWindow& hint, PlayerWindow& playerWindow)
    : info_(info), hint_(hint), playerWindow_(playerWindow)
{
    // The application object must exist before a view is made. Each view constructed installs
    // another filter on it.
    QCoreApplication::instance()->installEventFilter(new RepeatFoldFilter(&hint_));
}

bool WindowInteractionView::infoVisible() { return info_.isVisible(); }

void WindowInteractionView::hideInfo() { info_.hide(); }

void WindowInteractionView::closeInfo() { info_.closeMessage(); }

void WindowInteractionView::showInfoAgain() { info_.showMessage(); }

void WindowInteractionView::showKeyHint(const std::string& text)
{
    hint_.showKeyHint(QString::fromStdU16String(fromWindows1252(text)));
}

void WindowInteractionView::closeKeyHint()
{
    hint_.closeKeyHint();
}

QFont WindowInteractionView::clickFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(kClickPointSize);
    font.setBold(true);
    return font;
}

void WindowInteractionView::drawClickText(const std::string& text, Point at)
{
    playerWindow_.drawOverlayText(QString::fromStdU16String(fromWindows1252(text)), QPoint(at.x, at.y), clickFont(), toQColor(kClickColour));
}

void WindowInteractionView::repaintFrame()
{
    playerWindow_.redrawFrame();
}

} // namespace pladeno

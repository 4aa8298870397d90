/*
 * Carries the player's requests to Qt: event handling, waits, pointer, message boxes and the two
 * ways out. `ending_` ties them together: once either way out sets it, pump() no longer blocks,
 * waitHandlingEvents() stops and reportError() stays silent. Both message boxes take the same
 * path: note the active window, prepareDialog(), exec(), then giveKeysBack(). `errorShown_`, set
 * by reportError(), becomes the exit status of either way out.
 */
#include "platform/qtdesktop.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pladeno {

std::string launcherPath()
{
    const char* configured = std::getenv("PLADENO_LAUNCHER");
    if (configured && *configured)
        return configured;
    return "c:\\temp\\vexo\\vexo.exe";
}

QtDesktop::QtDesktop() = default;

void QtDesktop::pump(PumpMode mode)
{
    // Once the end is requested there may be no further event to wake a blocking wait, so only
    // pending ones are handled.
    if (mode == PumpMode::WaitForEvents && !ending_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtDesktop::sleep(std::int32_t milliseconds)
{
    // The cast to unsigned would turn a negative time into an enormous sleep.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtDesktop::waitHandlingEvents(std::int32_t milliseconds)
{
    if (milliseconds <= 0)
        return;
    QElapsedTimer clock;
    clock.start();
    // The timer wakes the event wait at the deadline when nothing else comes.
    QTimer wake;
    wake.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 %, which is 50 ms in a wait of 1000.
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(milliseconds);
    // Each call returns after whatever woke it, such as a mouse move, so the clock decides whether
    // the time is up.
    while (!ending_ && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::uint32_t QtDesktop::milliseconds()
{
    using namespace std::chrono;
    auto ms = duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, so the count starts again at 0 after 4294967296 ms, about 49.7 days.
    return static_cast<std::uint32_t>(ms);
}

void QtDesktop::sleepUntil(double deadline)
{
    // The clock of milliseconds(): libstdc++'s steady_clock is CLOCK_MONOTONIC.
    const std::int64_t nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    constexpr double kWrap = 4294967296.0;
    const double now = std::fmod(static_cast<double>(nowNs) / 1e6, kWrap);
    double ahead = std::fmod(deadline - now, kWrap);
    // Both times lie on a circle of 2^32 ms, and the shorter way round tells future from past.
    // With now = 4294967200 and deadline = 100 the difference is -4294967100; adding kWrap gives
    // 196 ms ahead.
    if (ahead < -kWrap / 2)
        ahead += kWrap;
    else if (ahead >= kWrap / 2)
        ahead -= kWrap;
    // Written as a negation so that a NaN deadline returns as well as one already reached.
    if (!(ahead > 0))
        return;
    // Added to the unreduced clock, since the kernel compares with the full monotonic time, not
    // with the wrapped count.
    const std::int64_t untilNs = nowNs + static_cast<std::int64_t>(ahead * 1e6);
    timespec until{};
    until.tv_sec = static_cast<time_t>(untilNs / 1000000000);
    until.tv_nsec = static_cast<long>(untilNs % 1000000000);
    // An absolute deadline: a signal that interrupts the sleep does not lengthen it.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

Point QtDesktop::cursorPos()
{
    QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void QtDesktop::setCursorPos(Point p)
{
    QCursor::setPos(p.x, p.y);
}

void QtDesktop::showCursor(bool visible)
{
    cursorHidden_ = !visible;
    applyOverrideCursor();
}

void QtDesktop::setAppCursor(AppCursor cursor)
{
    busy_ = cursor == AppCursor::AppStart;
    applyOverrideCursor();
}

// Derives the one cursor shown from both flags, so hiding and busy can be switched in either
// order. Hidden wins: a busy pointer appears only once the cursor is visible again.
void QtDesktop::applyOverrideCursor()
{
    if (!cursorHidden_ && !busy_) {
        // Qt keeps override cursors on a stack; it must be empty before the windows' own cursors
        // show.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    Qt::CursorShape shape = cursorHidden_ ? Qt::BlankCursor : Qt::BusyCursor;
    // Replacing the top entry instead of pushing another keeps repeated calls from piling up.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

Size QtDesktop::screenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QRect g = screen->geometry();
    return {g.width(), g.height()};
}

void QtDesktop::beep()
{
    QApplication::beep();
}

void QtDesktop::giveKeysBack(QWidget* previouslyActive)
{
    QWidget* target = previouslyActive ? previouslyActive : mainWindow_.data();
    if (target && target->isVisible()) {
        target->activateWindow();
        target->raise();
    }
}

// Returns null when no window qualifies; the dialog then goes without an owner.
QWidget* QtDesktop::dialogOwner() const
{
    // The message window, which stays above the player window, when it is
    // shown; the player window otherwise. Windows the window manager does not
    // manage cannot own a dialog.
    QWidget* owner = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<QMessageBox*>(window)
            || window->testAttribute(Qt::WA_DontShowOnScreen)
            || (window->windowFlags() & Qt::X11BypassWindowManagerHint))
            continue;
        // A window that stays on top wins at once, while the player window is only remembered, as
        // a later entry may still be on top.
        if (window->windowFlags() & Qt::WindowStaysOnTopHint)
            return window;
        if (!owner && window == mainWindow_)
            owner = window;
    }
    return owner;
}

void QtDesktop::prepareDialog(QMessageBox& box)
{
    // Owned by the topmost window of the player (transient for it) and kept
    // above windows that stay on top: every window manager then stacks the
    // dialog in front of all of the player's windows, where the viewer sees
    // what the keys will answer.
    if (QWidget* owner = dialogOwner()) {
        // The flags go along because setParent() without them would make the box a child widget
        // drawn inside its owner.
        box.setParent(owner, box.windowFlags() | Qt::Dialog);
    }
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

Answer QtDesktop::ask(Question question, const std::string& text)
{
    // A guarded pointer: if that window is destroyed while the box is open it reads null, and the
    // main window gets the keys.
    QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box;
    prepareDialog(box);
    box.setText(QString::fromLocal8Bit(text.c_str()));
    QPushButton* yes = nullptr;
    QPushButton* ok = nullptr;
    if (question == Question::StartPrompt) {
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("Information"));
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        // Escape or closing the box counts as this button, so both give Answer::Cancel; in the
        // other question they give Answer::No.
        box.setEscapeButton(cancel);
    } else {
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("Confirm"));
        yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
    }
    box.exec();
    giveKeysBack(active);
    if (question == Question::StartPrompt)
        return box.clickedButton() == ok ? Answer::Ok : Answer::Cancel;
    return box.clickedButton() == yes ? Answer::Yes : Answer::No;
}

void QtDesktop::reportError(const std::string& message)
{
    if (ending_)
        return;
    QPointer<QWidget> active = QApplication::activeWindow();
    // Messages come without their full stop: "File not found" is shown as "File not found."
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    QString::fromLocal8Bit((message + ".").c_str()), QMessageBox::Ok);
    prepareDialog(box);
    // Set before exec(), whose nested event loop may already lead to the end of the program; the
    // status must be 1 by then.
    errorShown_ = true;
    box.exec();
    giveKeysBack(active);
}

void QtDesktop::startLauncher()
{
    QProcess::startDetached(QString::fromLocal8Bit(launcherPath().c_str()), {});
}

void QtDesktop::requestTerminate()
{
    // exit() only tells running event loops to return and comes back here; loops that call
    // processEvents() themselves learn of the end from this flag.
    ending_ = true;
    QCoreApplication::exit(errorShown_ ? 1 : 0);
}

void QtDesktop::endNow()
{
    ending_ = true;
    // _Exit() runs no destructors or exit handlers and need not flush stdio, so buffered output is
    // written out first.
    std::fflush(nullptr);
    std::_Exit(errorShown_ ? 1 : 0);
}

std::string QtDesktop::programFolder()
{
    // Qt gives the folder without a trailing separator; with it, a file name can be appended
    // directly.
    return QCoreApplication::applicationDirPath().toStdString() + "/";
}

} // namespace pladeno

// The desktop seam over Qt: the real event loop, clock, pointer, beep,
// message boxes and launcher.
#pragma once

#include "platform/desktop.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;

namespace pladeno {

// The launcher started on most ways out; PLADENO_LAUNCHER, when set and not
// empty, names another program.
std::string launcherPath();

class QtDesktop : public Desktop {
public:
    QtDesktop();

    // The window that gets the keyboard back after a message box when no other
    // window of ours was active (without a window manager focus is lost).
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    void pump(PumpMode mode) override;
    void sleep(std::int32_t milliseconds) override;
    void waitHandlingEvents(std::int32_t milliseconds) override;
    std::uint32_t milliseconds() override;
    void sleepUntil(double deadline) override;
    Point cursorPos() override;
    void setCursorPos(Point p) override;
    void showCursor(bool visible) override;
    void setAppCursor(AppCursor cursor) override;
    Size screenSize() override;
    void beep() override;
    Answer ask(Question question, const std::string& text) override;
    void reportError(const std::string& message) override;
    void startLauncher() override;
    void requestTerminate() override;
    [[noreturn]] void endNow() override;
    bool ending() const override { return ending_; }
    std::string programFolder() override;

private:
    void applyOverrideCursor();
    void giveKeysBack(QWidget* previouslyActive);
    QWidget* dialogOwner() const;
    void prepareDialog(QMessageBox& box);

    QPointer<QWidget> mainWindow_;
    bool ending_ = false;
    bool errorShown_ = false; // the exit status is 1
    bool cursorHidden_ = false;
    bool busy_ = false;
};

} // namespace pladeno

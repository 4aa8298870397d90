// The program's main block: the application object, the four permanent
// windows in their fixed order, then the message loop.
#include "platform/qtdesktop.h"
#include "platform/video.h"
#include "player/playunit1.h"
#include "script/framescript.h"
#include "script/mousemover.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <string>

namespace {

bool hasText(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// A Wayland compositor does not let programs move the pointer; the X server
// that most Wayland desktops also run (XWayland) does. Returns false when the
// pointer cannot be moved at all.
bool preferX11()
{
    if (hasText("QT_QPA_PLATFORM") || !hasText("WAYLAND_DISPLAY"))
        return true;
    if (hasText("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const bool pointerMovable = preferX11();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pladeno"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pladeno"));
    QApplication::setQuitOnLastWindowClosed(false);

    if (!pointerMovable) {
        QMessageBox::warning(nullptr, QStringLiteral("Pladeno"),
                             QStringLiteral("This desktop does not let programs move the mouse pointer and no X "
                                            "server is reachable. The demonstration plays without pointer motion."));
    }

    const std::string firstArgument = argc > 1 ? argv[1] : "";

    pladeno::PlayerState state;
    pladeno::QtDesktop desktop;
    auto opener = pladeno::makeFfmpegVideoOpener();
    pladeno::MCursor cursor(desktop);
    pladeno::TMouseMover MouseMover1(cursor);

    pladeno::PlayerSteps steps;
    steps.loadScript = [&] { pladeno::LoadFrameScript(state); };
    steps.changeDirAndCalibrate = [&] {
        pladeno::ChangeToDemoFolder(state.DemoFolder);
        MouseMover1.Calibrate();
    };
    steps.lookupPosition = [&](std::int32_t frame) { return pladeno::LookupPosition(state, frame); };
    steps.moveTo = [&](std::int32_t x, std::int32_t y) { MouseMover1.MoveTo(x, y); };

    pladeno::TForm1 form1(state, desktop, *opener, std::move(steps), firstArgument);
    desktop.setMainWindow(&form1);

    // Stand-ins until the overlay windows exist.
    QWidget frmInfoMessage(&form1, Qt::Dialog);
    QWidget frmGraphic(&form1, Qt::Tool | Qt::FramelessWindowHint);
    QWidget Instruction(&form1, Qt::Tool | Qt::FramelessWindowHint);
    form1.setInfoWindow(&frmInfoMessage);
    form1.setArrowWindow(&frmGraphic);

    form1.show();
    return app.exec();
}

// The program's main block: the application object, the four permanent
// windows in their fixed order, then the message loop.
#include "annotations/infomessage.h"
#include "annotations/openrtf.h"
#include "interaction/interaction.h"
#include "interaction/interactionview.h"
#include "overlays/frmgraphics.h"
#include "overlays/frminstruction.h"
#include "platform/dispatch.h"
#include "platform/qtdesktop.h"
#include "platform/video.h"
#include "player/playunit1.h"
#include "script/framescript.h"
#include "script/mousemover.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <memory>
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

    // The loop's steps reach windows made after the player window.
    std::unique_ptr<pladeno::AnnotationLoader> loader;
    std::unique_ptr<pladeno::QtInteractionView> interactionView;
    std::unique_ptr<pladeno::Interaction> interaction;
    steps.openRtf = [&](std::int32_t frame) { loader->OpenRTF(frame); };
    steps.keyStep = [&] { interaction->KeyStep(); };
    steps.clickStep = [&] { interaction->ClickStep(); };
    steps.expectedKeyPress = [&](char key) { interaction->FormKeyPressPlayer(key); };

    pladeno::TForm1 form1(state, desktop, *opener, std::move(steps), firstArgument);
    desktop.setMainWindow(&form1);
    // The player window is their parent, so that they stay above it under a
    // window manager; they remain top-level windows.
    pladeno::TfrmInfoMessage frmInfoMessage(state, desktop, &form1);
    pladeno::TfrmGraphic frmGraphic(&form1);
    pladeno::TInstruction Instruction(&form1);
    form1.setInfoWindow(&frmInfoMessage);
    form1.setArrowWindow(&frmGraphic);
    frmInfoMessage.onBoundsSet = [&] { pladeno::guarded(desktop, [&] { form1.player().FormPaint(); }); };

    loader = std::make_unique<pladeno::AnnotationLoader>(
        state, desktop, frmInfoMessage, frmGraphic, form1, [&](QWidget* picture) { form1.addPictureWindow(picture); });
    interactionView = std::make_unique<pladeno::QtInteractionView>(
        &frmInfoMessage, &Instruction,
        [&](const QString& text, QPoint at, const QFont& font, QColor colour) {
            form1.drawOverlayText(text, at, font, colour);
        },
        [&] { form1.player().FormPaint(); });
    interaction = std::make_unique<pladeno::Interaction>(state, desktop, *interactionView);
    form1.keyUp = [&](int vk) { interaction->FormKeyUp(vk); };
    form1.mouseDown = [&] { interaction->FormMouseDown(); };
    frmInfoMessage.expectedKeyPress = [&](char key) { interaction->FormKeyPressInfo(key); };
    frmInfoMessage.keyUp = [&](int vk) { interaction->FormKeyUp(vk); };

    form1.show();
    return app.exec();
}

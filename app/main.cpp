// The program's main block: the application object, the windows, the
// session and the player, then the message loop.
#include "annotations/infowindow.h"
#include "app/commandline.h"
#include "app/session.h"
#include "base/errors.h"
#include "base/files.h"
#include "interaction/lessonresults.h"
#include "overlays/arrowwindow.h"
#include "overlays/hintwindow.h"
#include "platform/qtdesktop.h"
#include "platform/screenpixels.h"
#include "video/video.h"
#include "player/player.h"
#include "player/playerwindow.h"
#include "pointer/pointermover.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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
    // Read before the application object, which needs a display: help,
    // version and wrong usage work without one.
    const pladeno::CommandLine commandLine =
        pladeno::readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> status = pladeno::answerRequest(pladeno::playerOptions(), commandLine))
        return *status;

    const bool pointerMovable = preferX11();
    // A recording is pixels: the video, the windows' places and sizes and the
    // pointer stay in the screen's device pixels under any desktop scale
    // factor, and text in points keeps its 96-dpi pixel size, so that a
    // message still fits the pixel-sized window made for it.
    pladeno::ScreenPixels screenPixels;
    QApplication app(argc, argv);
    screenPixels.restore();
    QApplication::setApplicationName(QStringLiteral("Pladeno"));
    QApplication::setQuitOnLastWindowClosed(false);

    if (!pointerMovable) {
        QMessageBox::warning(nullptr, QStringLiteral("Pladeno"),
                             QStringLiteral("This desktop does not let programs move the mouse pointer and no X "
                                            "server is reachable. The demonstration plays without pointer motion."));
    }

    pladeno::PlayState state;
    state.mode = commandLine.mode;
    state.tries = commandLine.tries;
    pladeno::QtDesktop desktop;
    const std::string firstArgument =
        commandLine.demoFolder.empty()
            ? pladeno::folderWithoutArgument(desktop.programFolder(),
                                             [](const std::string& path) {
                                                 std::error_code error;
                                                 return std::filesystem::is_regular_file(path, error);
                                             })
            : commandLine.demoFolder;
    auto opener = pladeno::makeFfmpegVideoOpener();
    if (commandLine.startFrame > 0) {
        if (const std::optional<std::int64_t> frames =
                pladeno::videoFrameCount(*opener, pladeno::demoPrefix(firstArgument))) {
            if (const std::string problem = pladeno::startFrameProblem(commandLine.startFrame, *frames);
                !problem.empty())
                return *pladeno::answerRequest(pladeno::playerOptions(), {pladeno::Request::Wrong, problem});
        }
    }
    pladeno::PointerMover pointer(desktop);

    // The windows first. The player window is the others' parent, so that
    // they stay above it under a window manager; they remain top-level windows.
    pladeno::PlayerWindow playerWindow(desktop);
    desktop.setMainWindow(&playerWindow);
    pladeno::InfoWindow info(state, desktop, &playerWindow);
    pladeno::ArrowWindow arrow(&playerWindow);
    pladeno::HintWindow hint(&playerWindow);

    pladeno::Session session(state, desktop, playerWindow, info, arrow, hint);
    session.setPointerGlide([&pointer](pladeno::Point spot) { pointer.moveTo(spot); });
    pladeno::Player player(state, desktop, playerWindow, session, *opener, pointer, firstArgument);
    player.setFit(commandLine.fit);
    player.setStartFrame(commandLine.startFrame);
    player.setPace(commandLine.pace);
    playerWindow.setPlayer(&player);

    playerWindow.show();
    QElapsedTimer lessonTime;
    lessonTime.start();
    const int status = app.exec();
    // A lesson left with Escape ends the program at once; one played to its
    // end is judged here.
    if (status != 0 || !player.videoOpen() || player.frameIndex() < 1)
        return status;
    pladeno::LessonReport report;
    report.mode = state.mode;
    report.mastery = commandLine.mastery;
    report.steps = session.lessonResults();
    report.ms = lessonTime.elapsed();
    const std::filesystem::path folder = std::filesystem::path(player.demoFolder()).parent_path();
    report.activityId = QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toStdString();
    report.title = folder.filename().string();
    report.learner = qEnvironmentVariable("USER", QStringLiteral("learner")).toStdString();
    if (state.mode == pladeno::PlayMode::Test)
        QMessageBox::information(nullptr, QStringLiteral("Pladeno"), QString::fromStdString(pladeno::resultText(report)));
    if (!commandLine.report.empty()) {
        try {
            pladeno::writeFileSafely(commandLine.report, pladeno::reportJson(report));
        } catch (const std::exception& error) {
            const std::string message = "pladeno: cannot write the report " + commandLine.report + ": " + error.what();
            std::fprintf(stderr, "%s\n", message.c_str());
            QMessageBox::critical(nullptr, QStringLiteral("Pladeno"), QString::fromStdString(message));
            return 1;
        }
    }
    return status;
}

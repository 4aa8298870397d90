// pladeno-edit: the editor for demo folders; with --resave the rewrite of a
// folder's annotation files, with --snapshot a frame saved as the player
// shows it, from the command line.
#include "app/editcommandline.h"
#include "base/errors.h"
#include "edit/editorwindow.h"
#include "edit/framescene.h"
#include "edit/resave.h"
#include "platform/screenpixels.h"

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

int resave(const std::string& folder, int argc, char** argv)
{
    // The message reader lays out text, which needs the GUI side of Qt but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtMessages);
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication app(qtArgc, qtArgv);
    const pladeno::edit::ResaveResult result = pladeno::edit::resaveFolder(folder);
    for (const std::string& warning : result.warnings)
        std::fprintf(stderr, "pladeno-edit: warning: %s\n", warning.c_str());
    if (!result.error.empty()) {
        std::fprintf(stderr, "pladeno-edit: %s\n", result.error.c_str());
        return 1;
    }
    for (const std::string& path : result.written)
        std::printf("%s\n", path.c_str());
    return 0;
}

// Frame N of the folder as the player will show it, saved as a picture.
int snapshot(const pladeno::EditCommandLine& options, int argc, char** argv)
{
    // The player's pixels: no scaling, message text at 96 dpi.
    pladeno::ScreenPixels devicePixels;
    qInstallMessageHandler(dropQtMessages);
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication app(qtArgc, qtArgv);
    const QString folder = QString::fromStdString(options.folder);
    try {
        const QImage image = pladeno::edit::snapshotOf(folder, *options.snapshotFrame,
                                                       QSize(options.screenWidth, options.screenHeight));
        if (!image.save(QString::fromStdString(options.snapshotFile), "PNG")) {
            std::fprintf(stderr, "pladeno-edit: %s: the picture could not be written\n", options.snapshotFile.c_str());
            return 1;
        }
    } catch (const pladeno::Error& error) {
        std::fprintf(stderr, "pladeno-edit: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const pladeno::EditCommandLine options =
        pladeno::readEditCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> status = pladeno::answerRequest(pladeno::editOptions(), options))
        return *status;
    if (options.resave)
        return resave(options.folder, argc, argv);
    if (options.snapshotFrame)
        return snapshot(options, argc, argv);
    QApplication app(argc, argv);
    pladeno::edit::EditorWindow window(QSize(options.screenWidth, options.screenHeight));
    window.showOnDesktop();
    if (!options.folder.empty())
        window.openFolder(QString::fromStdString(options.folder));
    return app.exec();
}

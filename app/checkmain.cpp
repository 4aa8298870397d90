// pladeno-check: reads a demo folder as the player would and reports every
// error the player would stop on and every trap it would fall into, without
// a display and without playing anything (the video is decoded, not shown).
#include "app/checkcommandline.h"
#include "demo/demofolder.h"
#include "check/foldercheck.h"
#include "check/output.h"
#include "base/files.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    const pladeno::CheckCommandLine options =
        pladeno::readCheckCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> status = pladeno::answerRequest(pladeno::checkOptions(), options))
        return *status;

    // The message reader lays out text, which needs the GUI side of Qt; no
    // display is wanted, so the offscreen platform serves, and its notices
    // are not the author's business.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtMessages);
    // The decoder's own notices about a damaged file are not the report.
    av_log_set_level(AV_LOG_QUIET);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    pladeno::check::CheckOptions check;
    check.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    if (!options.screens.empty())
        check.screens = options.screens;
    check.messageTexts = options.walk;
    check.decode = options.decode;
    check.testMode = options.testMode;
    const std::string prefix =
        options.folderGiven ? pladeno::withFolderSeparator(options.folder) : check.programFolder;
    const pladeno::check::Report report = pladeno::check::checkFolder(prefix, check);

    if (options.json) {
        std::fputs(pladeno::check::reportJson(report, options.walk).c_str(), stdout);
    } else {
        for (const pladeno::Problem& problem : report.problems)
            std::printf("%s\n", pladeno::check::problemLine(problem).c_str());
        if (options.walk)
            std::printf("\n%s\n", pladeno::check::walkTable(report).c_str());
        std::printf("%s\n", pladeno::check::summaryLine(report).c_str());
    }
    if (report.hasErrors() || (options.strict && report.hasWarnings()))
        return 1;
    return 0;
}

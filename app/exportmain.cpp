// pladeno-export: turns a demo folder into a web package that the web player
// plays in a browser, read as the player reads it and refused whole when the
// player would stop on an error.
#include "app/exportcommandline.h"
#include "export/lmspackage.h"
#include "export/webexport.h"
#include "export/webpackage.h"
#include "base/errors.h"
#include "base/files.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <chrono>
#include <csignal>
#include <optional>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onSignal(int)
{
    interrupted = 1;
}

void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

std::string clock(double seconds)
{
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string megabytes(std::int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const pladeno::ExportCommandLine options =
        pladeno::readExportCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> status = pladeno::answerRequest(pladeno::exportOptions(), options))
        return *status;

    // Messages are laid out and pictures scaled by the GUI side of Qt; no
    // display is wanted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtMessages);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO);
    Clock::time_point lastShown;

    pladeno::web::ExportRequest request;
    request.demoPrefix = pladeno::withFolderSeparator(options.folder);
    request.out = options.out;
    request.singleFile = options.singleFile;
    request.screen = options.screen;
    request.pace = options.pace;
    request.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    request.playerFiles = pladeno::web::builtInPlayerFiles();
    request.settings = {options.title, options.mode, options.modes, options.tries, options.mastery};
    if (options.lms) {
        request.lms = *options.lms == "scorm12" ? pladeno::web::LmsFormat::Scorm12
            : *options.lms == "scorm2004"       ? pladeno::web::LmsFormat::Scorm2004
                                                : pladeno::web::LmsFormat::Cmi5;
        request.lmsFiles = pladeno::web::builtInLmsFiles();
    }
    request.progress = [&](std::int32_t done, std::int32_t total) {
        if (interrupted)
            return false;
        const Clock::time_point now = Clock::now();
        if (showProgress && (now - lastShown > std::chrono::milliseconds(200) || done == total)) {
            lastShown = now;
            const double spent = std::chrono::duration<double>(now - start).count();
            const double left = done > 0 ? spent * (total - done) / done : 0.0;
            std::fprintf(stderr, "\rpladeno-export: frame %d of %d, %s left ", done, total, clock(left).c_str());
            if (done == total)
                std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        return true;
    };

    pladeno::web::ExportResult result;
    try {
        result = pladeno::web::exportWeb(request);
    } catch (const pladeno::web::ExportRefused& refused) {
        for (const pladeno::Problem& p : refused.errors())
            std::fprintf(stderr, "%s\n", pladeno::check::problemLine(p).c_str());
        std::fprintf(stderr, "pladeno-export: %s would stop on %s; nothing written\n", options.folder.c_str(),
                     refused.errors().size() == 1 ? "this error" : "these errors");
        return 1;
    } catch (const pladeno::Error& e) {
        if (showProgress)
            std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pladeno-export: %s\n", e.what());
        return 1;
    }
    if (options.quiet)
        return 0;
    for (const pladeno::Problem& p : result.warnings)
        std::fprintf(stderr, "%s\n", pladeno::check::problemLine(p).c_str());
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    const pladeno::web::Lesson& lesson = result.lesson;
    const double playing = static_cast<double>(lesson.frames) * static_cast<double>(lesson.periodMs) / 1000.0;
    std::printf("%s: %d frames (%s at the player's pace), exported in %s\n", options.out.c_str(), lesson.frames,
                clock(playing).c_str(), clock(spent).c_str());
    std::printf("  source %s, %s\n", result.sourceVideo.c_str(), megabytes(result.sourceBytes).c_str());
    for (const pladeno::web::EncodedRendition& r : result.renditions)
        std::printf("  %s, %s\n", r.mimeType.c_str(), megabytes(r.bytes).c_str());
    if (options.lms)
        return 0; // a platform's package is launched by the platform, not embedded
    const std::string src = options.singleFile ? options.out : options.out + "/index.html";
    std::printf("Embed it with:\n%s\n", pladeno::web::iframeSnippet(lesson, src).c_str());
    return 0;
}

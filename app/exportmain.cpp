// pladeno-export: turns a demo folder into a web package that the web player
// plays in a browser, or into a video to watch, read as the player reads it
// and refused whole when the player would stop on an error.
#include "app/exportcommandline.h"
#include "demo/demofolder.h"
#include "export/videoexport.h"
#include "export/lmspackage.h"
#include "export/webexport.h"
#include "export/webpackage.h"
#include "base/errors.h"
#include "base/files.h"

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <optional>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A signal handler may portably write little else than a volatile sig_atomic_t. The flag is never
// cleared, so once it is set each later call of ExportRun::progress returns false.
volatile std::sig_atomic_t interrupted = 0;

// This replaces the default action, so a signal no longer ends the process. The export notices it
// at the next progress call and can leave in an orderly way.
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

// Decimal megabytes: 1500000 bytes print as "1.50 MB".
std::string megabytes(std::int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

void refused(const pladeno::web::ExportRefused& refusal, const std::string& folder)
{
    for (const pladeno::Problem& p : refusal.errors())
        std::fprintf(stderr, "%s\n", pladeno::check::problemLine(p).c_str());
    std::fprintf(stderr, "pladeno-export: %s would stop on %s; nothing written\n", folder.c_str(),
                 refusal.errors().size() == 1 ? "this error" : "these errors");
}

// What both forms share while they run: the progress on a terminal (only
// there, and not with --quiet), the time spent, and their failures printed
// the way every form prints them.
class ExportRun {
public:
    // The test is on standard error because the progress line goes there; redirecting standard
    // output leaves the progress visible.
    explicit ExportRun(bool quiet) : shown_(!quiet && ::isatty(STDERR_FILENO)) {}

    // Shows `done` of `total` (`unit`s) with the time left; false once a
    // signal asked the export to stop.
    bool progress(std::int64_t done, std::int64_t total, const char* unit)
    {
        // Tested before anything about the display, so that a signal also stops an export that
        // shows no progress.
        if (interrupted)
            return false;
        const Clock::time_point now = Clock::now();
        // At most one redraw in 200 ms, except that the last step always gets through, because it
        // is the one that erases the line.
        if (shown_ && (now - lastShown_ > std::chrono::milliseconds(200) || done == total)) {
            lastShown_ = now;
            const double spent = std::chrono::duration<double>(now - start_).count();
            // Assumes the rest goes at the average speed so far: 30 of 120 done after 10 s leaves
            // 10 * 90 / 30 = 30 s. With nothing done yet there is no speed to divide by, so it
            // shows 0.
            const double left = done > 0 ? spent * static_cast<double>(total - done) / static_cast<double>(done) : 0.0;
            // The carriage return makes each text overwrite the last one. The space at the end
            // covers the leftover character when the time gets shorter, as from 10:00 to 9:59.
            std::fprintf(stderr, "\rpladeno-export: %s %lld of %lld, %s left ", unit, static_cast<long long>(done),
                         static_cast<long long>(total), clock(left).c_str());
            if (done == total)
                std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        return true;
    }

    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    // Runs the export; the exit status when it failed, after saying why.
    template <typename Export>
    std::optional<int> attempt(const std::string& folder, Export&& run)
    {
        // Handlers are tried from the top, so the program's own two must stay above
        // std::exception. A refusal prints its whole list of problems, an Error its text as it
        // stands, and other exceptions get the program's name in front.
        try {
            run();
            // Empty means success. Callers test only whether a status is present and return it
            // unchanged.
            return std::nullopt;
        } catch (const pladeno::web::ExportRefused& refusal) {
            refused(refusal, folder);
        } catch (const pladeno::Error& e) {
            if (shown_)
                std::fputs("\r\033[K", stderr);
            std::fprintf(stderr, "%s\n", e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pladeno-export: %s\n", e.what());
        }
        return 1;
    }

private:
    using Clock = std::chrono::steady_clock;
    // Time counts from construction, so build the object just before the export it measures.
    const Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_;
    bool shown_;
};

// --video and --gif: the watched video, with progress on a terminal.
int exportVideo(const pladeno::ExportCommandLine& options)
{
    ExportRun run(options.quiet);
    const pladeno::VideoCommandLine& watch = options.watch;

    pladeno::web::VideoExportRequest request;
    request.demoPrefix = pladeno::withFolderSeparator(options.folder);
    request.out = options.out;
    // --gif wins over the file's ending. An ending from which movieFormatFor gets no format falls
    // back to MP4 with H.264.
    request.format = watch.gif ? pladeno::web::MovieFormat::Gif
                               : pladeno::web::movieFormatFor(options.out, watch.vp9).value_or(pladeno::web::MovieFormat::Mp4H264);
    // Without --screen the request keeps its own default; the 1024x768 of the command line is not
    // passed on.
    if (options.wholeScreen)
        request.screen = options.screen;
    request.size = watch.size;
    // The width limit applies to a GIF only; a movie gets 0 here, not the option's default of 640.
    request.maxWidth = watch.gif ? watch.maxWidth : 0;
    request.fps = watch.fps;
    request.wordsPerMinute = watch.wordsPerMinute;
    request.subtitles = watch.subtitles;
    request.highlightClicks = watch.highlightClicks;
    request.recordedPace = options.pace == "recorded";
    request.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    // The lambda refers to `run`, which is declared before the request and so outlives it.
    request.progress = [&](std::int64_t done, std::int64_t total) { return run.progress(done, total, "picture"); };

    pladeno::web::VideoExportResult result;
    // `result` is assigned only when the export returns normally. After an exception it is still
    // the empty value, hence the return before anything reads it.
    if (const std::optional<int> failed = run.attempt(options.folder, [&] { result = pladeno::web::exportVideo(request); }))
        return *failed;
    // --quiet drops the warnings as well as the summary; failures have already been printed by
    // attempt.
    if (options.quiet)
        return 0;
    for (const pladeno::Problem& p : result.warnings)
        std::fprintf(stderr, "%s\n", pladeno::check::problemLine(p).c_str());
    // Read once, so that the printed time and the speed factor agree: 90 s of video exported in 30
    // s is 3.0x. The rate is a fraction, so 30000/1001 prints as 29.97.
    const double spent = run.seconds();
    const double seconds = static_cast<double>(result.durationMs) / 1000.0;
    std::printf("%s: %dx%d, %lld pictures at %g a second, %s long (%d frames, %d messages), %s, "
                "exported in %s (%.1fx real time)\n",
                result.out.c_str(), result.size.width, result.size.height, static_cast<long long>(result.pictures),
                static_cast<double>(result.rateNumerator) / result.rateDenominator, clock(seconds).c_str(),
                result.sourceFrames, result.messages, megabytes(result.bytes).c_str(), clock(spent).c_str(),
                spent > 0 ? seconds / spent : 0.0);
    if (result.chapters > 0)
        std::printf("  %d chapters\n", result.chapters);
    if (!result.subtitles.empty())
        std::printf("  subtitles %s\n", result.subtitles.c_str());
    if (result.endsAtQuit)
        std::printf("  it ends at a frame that only quitting leaves\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const pladeno::ExportCommandLine options =
        pladeno::readExportCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Help, version and wrong usage end here with 0 or 2, before Qt is started.
    if (const std::optional<int> status = pladeno::answerRequest(pladeno::exportOptions(), options))
        return *status;

    // Messages are laid out and pictures scaled by the GUI side of Qt; no
    // display is wanted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application object, so that messages from Qt's own start are dropped
    // too.
    qInstallMessageHandler(dropQtMessages);
    // Qt sees only the program's name and cannot take an export option for one of its own.
    // QApplication keeps a reference to the count, so both variables must live as long as `app`.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // Widgets: a video shows the messages in the player's own windows.
    QApplication app(qtArgc, qtArgv);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    if (options.video)
        return exportVideo(options);

    ExportRun run(options.quiet);
    pladeno::web::ExportRequest request;
    request.demoPrefix = pladeno::withFolderSeparator(options.folder);
    request.out = options.out;
    request.singleFile = options.singleFile;
    // Unlike for a video, the size is passed even when --screen was not given; wholeScreen tells
    // the two cases apart.
    request.screen = options.screen;
    request.wholeScreen = options.wholeScreen;
    request.pace = options.pace;
    request.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    request.playerFiles = pladeno::web::builtInPlayerFiles();
    // Filled by position. Title and mode have the same type, as have tries and mastery, so a
    // swapped pair would still compile.
    request.settings = {options.title, options.mode, options.modes, options.tries, options.mastery};
    if (options.lms) {
        // The last branch takes every name but the first two, so this relies on `lms` holding one
        // of the three listed in ExportCommandLine.
        request.lms = *options.lms == "scorm12" ? pladeno::web::LmsFormat::Scorm12
            : *options.lms == "scorm2004"       ? pladeno::web::LmsFormat::Scorm2004
                                                : pladeno::web::LmsFormat::Cmi5;
        request.lmsFiles = pladeno::web::builtInLmsFiles();
    }
    request.progress = [&](std::int32_t done, std::int32_t total) { return run.progress(done, total, "frame"); };

    pladeno::web::ExportResult result;
    if (const std::optional<int> failed = run.attempt(options.folder, [&] { result = pladeno::web::exportWeb(request); }))
        return *failed;
    if (options.quiet)
        return 0;
    for (const pladeno::Problem& p : result.warnings)
        std::fprintf(stderr, "%s\n", pladeno::check::problemLine(p).c_str());
    const double spent = run.seconds();
    const pladeno::web::Lesson& lesson = result.lesson;
    // Frames times the period: 600 frames of 100 ms play for 60 s, printed as "1:00".
    const double playing = static_cast<double>(lesson.frames) * static_cast<double>(lesson.periodMs) / 1000.0;
    std::printf("%s: %d frames (%s at the player's pace), exported in %s\n", options.out.c_str(), lesson.frames,
                clock(playing).c_str(), clock(spent).c_str());
    std::printf("  source %s, %s\n", result.sourceVideo.c_str(), megabytes(result.sourceBytes).c_str());
    for (const pladeno::web::EncodedRendition& r : result.renditions)
        std::printf("  %s, %s\n", r.mimeType.c_str(), megabytes(r.bytes).c_str());
    if (options.lms)
        return 0; // a platform's package is launched by the platform, not embedded
    // A single file is itself the page to embed; otherwise it is the index page inside the folder,
    // so "lesson" gives "lesson/index.html".
    const std::string src = options.singleFile ? options.out : options.out + "/index.html";
    std::printf("Embed it with:\n%s\n", pladeno::web::iframeSnippet(lesson, src).c_str());
    return 0;
}

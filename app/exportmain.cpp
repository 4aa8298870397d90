// pladeno-export: turns a demo folder into a web package that the web player
// plays in a browser, read as the player reads it and refused whole when the
// player would stop on an error.
#include "export/webexport.h"
#include "export/webpackage.h"
#include "base/errors.h"
#include "base/files.h"
#include "check/placement.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    enum class Action { Export, Help, Version, Wrong };
    Action action = Action::Export;
    std::string problem;
    bool web = false;
    bool singleFile = false;
    bool quiet = false;
    pladeno::Size screen{1024, 768};
    std::string pace = "recorded";
    std::string folder;
    std::string out;
};

const char kUsage[] =
    "Usage: pladeno-export --web [OPTION]... DEMO-FOLDER OUT\n"
    "\n"
    "Writes a web package that plays the demonstration in a browser: the video\n"
    "re-encoded as AV1 (with H.264 for browsers without AV1), every message,\n"
    "arrow and picture where the player shows it, the keys and clicks it waits\n"
    "for, and the web player itself. OUT is a folder to put on a web server or\n"
    "open from the disk (index.html), or with --single-file one .html file that\n"
    "holds everything. The folder is read as the player reads it; when the player\n"
    "would stop on an error nothing is written and the errors are printed as\n"
    "pladeno-check prints them. An existing OUT is replaced only when it is a\n"
    "package. At the end a snippet to embed the package in another page is printed.\n"
    "\n"
    "Options:\n"
    "  --web               write a web package (the only form for now)\n"
    "  --single-file       write OUT as one .html file\n"
    "  --screen WxH        place the windows as the player does on this screen\n"
    "                      (default 1024x768)\n"
    "  --pace recorded|glide\n"
    "                      the pointer jumps to each recorded position, or glides\n"
    "                      between them (default recorded)\n"
    "  --quiet             print neither progress, warnings nor the snippet\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when the package was written, 1 when it was not (errors in\n"
    "the folder or a failure), 2 for wrong usage.\n";

Options readOptions(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> names;
    bool optionsEnded = false;
    const auto wrong = [&](std::string problem) {
        options.action = Options::Action::Wrong;
        options.problem = std::move(problem);
        return options;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&](const std::string& name, std::string& into) {
            if (argument == name) {
                if (i + 1 >= arguments.size())
                    return false;
                into = arguments[++i];
            } else {
                into = argument.substr(name.size() + 1);
            }
            return true;
        };
        const auto is = [&](const std::string& name) {
            return argument == name || argument.rfind(name + "=", 0) == 0;
        };
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            names.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.action = Options::Action::Help;
            return options;
        } else if (argument == "--version") {
            options.action = Options::Action::Version;
            return options;
        } else if (argument == "--web") {
            options.web = true;
        } else if (argument == "--single-file") {
            options.singleFile = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (is("--screen")) {
            std::string text;
            if (!value("--screen", text))
                return wrong("option '--screen' needs a size such as 1024x768");
            const std::optional<pladeno::Size> screen = pladeno::check::parseScreenSize(text);
            if (!screen)
                return wrong("'" + text + "' is not a screen size such as 1024x768");
            options.screen = *screen;
        } else if (is("--pace")) {
            if (!value("--pace", options.pace))
                return wrong("option '--pace' needs recorded or glide");
            if (options.pace != "recorded" && options.pace != "glide")
                return wrong("'" + options.pace + "' is not a pace: recorded or glide");
        } else {
            return wrong("unknown option '" + argument + "'");
        }
    }
    if (!options.web)
        return wrong("say which package to write: --web");
    if (names.size() != 2)
        return wrong("give the demo folder and where the package goes (DEMO-FOLDER OUT)");
    options.folder = names[0];
    options.out = names[1];
    if (options.folder.empty() || options.out.empty())
        return wrong("the demo folder and OUT must not be empty");
    return options;
}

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
    const Options options = readOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
    case Options::Action::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case Options::Action::Version:
        std::printf("pladeno-export %s\n", PLADENO_VERSION);
        return 0;
    case Options::Action::Wrong:
        std::fprintf(stderr, "pladeno-export: %s\nTry 'pladeno-export --help' for more information.\n",
                     options.problem.c_str());
        return 2;
    case Options::Action::Export:
        break;
    }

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
        for (const pladeno::web::Problem& p : refused.errors())
            std::fprintf(stderr, "%s\n", pladeno::web::problemLine(p).c_str());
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
    for (const pladeno::web::Problem& p : result.warnings)
        std::fprintf(stderr, "%s\n", pladeno::web::problemLine(p).c_str());
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    const pladeno::web::Lesson& lesson = result.lesson;
    const double playing = static_cast<double>(lesson.frames) * static_cast<double>(lesson.periodMs) / 1000.0;
    std::printf("%s: %d frames (%s at the player's pace), exported in %s\n", options.out.c_str(), lesson.frames,
                clock(playing).c_str(), clock(spent).c_str());
    std::printf("  source %s, %s\n", result.sourceVideo.c_str(), megabytes(result.sourceBytes).c_str());
    for (const pladeno::web::EncodedRendition& r : result.renditions)
        std::printf("  %s, %s\n", r.mimeType.c_str(), megabytes(r.bytes).c_str());
    const std::string src = options.singleFile ? options.out : options.out + "/index.html";
    std::printf("Embed it with:\n%s\n", pladeno::web::iframeSnippet(lesson, src).c_str());
    return 0;
}

// pladeno-check: reads a demo folder as the player would and reports every
// error the player would stop on and every trap it would fall into, without
// a display and without playing anything.
#include "check/foldercheck.h"
#include "check/output.h"
#include "check/placement.h"
#include "base/files.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Options {
    enum class Action { Check, Help, Version, Wrong };
    Action action = Action::Check;
    std::string problem;
    std::string folder;
    bool folderGiven = false;
    bool json = false;
    bool walk = false;
    bool strict = false;
    std::vector<pladeno::Size> screens;
};

const char kUsage[] =
    "Usage: pladeno-check [OPTION]... [DEMO-FOLDER]\n"
    "\n"
    "Reads a demonstration as the player would and reports, one line each as\n"
    "FILE:LINE: error|warning: CODE: text, every failure that would stop playback\n"
    "(with the player's own message and the frame it stops at) and every trap an\n"
    "author cannot see in the files: interactive mode left on, frames that only\n"
    "quitting leaves, click spots under a window, windows off the screen, pictures\n"
    "that will not show, keys no keyboard types, misnamed files. Without\n"
    "DEMO-FOLDER the program's own folder is checked. \"mydemo\" and \"mydemo/\" name\n"
    "the same folder; an argument that is not a folder is a prefix of the file\n"
    "names, as for pladeno. Pictures are looked for beside this program first (it\n"
    "is installed beside pladeno), then in the demo folder.\n"
    "\n"
    "Options:\n"
    "  --screen WxH    check window placement on this screen size (repeatable;\n"
    "                  default 1024x768, 1280x1024 and 1920x1080)\n"
    "  --walk          also print, frame by frame, what the viewer sees and must do\n"
    "  --json          print the findings as one JSON document\n"
    "  --strict        exit with status 1 on warnings too\n"
    "  -h, --help      show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 when nothing (or only warnings) was found, 1 when the player\n"
    "would stop on an error (or, with --strict, on any finding), 2 for wrong usage.\n"
    "\n"
    "Warning codes: interactive-persists, interactive-no-way-on, click-covered,\n"
    "off-screen, annotation-beyond-video, script-length, picture-missing,\n"
    "picture-folder, key-untypable, unused-file.\n";


Options readOptions(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> folders;
    bool optionsEnded = false;
    const auto wrong = [&](std::string problem) {
        options.action = Options::Action::Wrong;
        options.problem = std::move(problem);
        return options;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            folders.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.action = Options::Action::Help;
            return options;
        } else if (argument == "--version") {
            options.action = Options::Action::Version;
            return options;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--walk") {
            options.walk = true;
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (argument == "--screen" || argument.rfind("--screen=", 0) == 0) {
            std::string value;
            if (argument == "--screen") {
                if (i + 1 >= arguments.size())
                    return wrong("option '--screen' needs a size such as 1024x768");
                value = arguments[++i];
            } else {
                value = argument.substr(9);
            }
            const std::optional<pladeno::Size> screen = pladeno::check::parseScreenSize(value);
            if (!screen)
                return wrong("'" + value + "' is not a screen size such as 1024x768");
            options.screens.push_back(*screen);
        } else {
            return wrong("unknown option '" + argument + "'");
        }
    }
    if (folders.size() > 1)
        return wrong("only one demo folder can be checked at a time");
    if (!folders.empty()) {
        options.folder = folders.front();
        options.folderGiven = !options.folder.empty();
    }
    return options;
}

void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    const Options options = readOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
    case Options::Action::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case Options::Action::Version:
        std::printf("pladeno-check %s\n", PLADENO_VERSION);
        return 0;
    case Options::Action::Wrong:
        std::fprintf(stderr, "pladeno-check: %s\nTry 'pladeno-check --help' for more information.\n",
                     options.problem.c_str());
        return 2;
    case Options::Action::Check:
        break;
    }

    // The message reader lays out text, which needs the GUI side of Qt; no
    // display is wanted, so the offscreen platform serves, and its notices
    // are not the author's business.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtMessages);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    pladeno::check::CheckOptions check;
    check.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    if (!options.screens.empty())
        check.screens = options.screens;
    check.messageTexts = options.walk;
    const std::string prefix =
        options.folderGiven ? pladeno::withFolderSeparator(options.folder) : check.programFolder;
    const pladeno::check::Report report = pladeno::check::checkFolder(prefix, check);

    if (options.json) {
        std::fputs(pladeno::check::reportJson(report, options.walk).c_str(), stdout);
    } else {
        for (const pladeno::check::Problem& problem : report.problems)
            std::printf("%s\n", pladeno::check::problemLine(problem).c_str());
        if (options.walk)
            std::printf("\n%s\n", pladeno::check::walkTable(report).c_str());
        std::printf("%s\n", pladeno::check::summaryLine(report).c_str());
    }
    if (report.hasErrors() || (options.strict && report.hasWarnings()))
        return 1;
    return 0;
}

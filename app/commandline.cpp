/*
 * Sorts the arguments into one folder, a request for a text or a mistake, and finds the folder to
 * play when none was named. An argument is first reduced to its bare option name and held against
 * the two lists of toolkit options, which are skipped; only what remains is judged as the
 * program's own. Nothing here prints or ends the program: the caller gets the outcome as a value.
 * The functions share no state besides the constant lists.
 */
#include "app/commandline.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace pladeno {

namespace {

// The options the toolkit takes for itself (QGuiApplication, QApplication
// and the X11 platform), with one dash or two; they are not ours to refuse.
constexpr std::array<std::string_view, 16> kToolkitOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "title", "name", "visual",
    "qmljsdebugger"};
// The array sizes here and above must equal the number of names. A larger size would fill the rest
// with empty names, and since a folder argument has an empty option name, it would match and be
// passed over.
constexpr std::array<std::string_view, 6> kToolkitFlags{"reverse", "nograb", "dograb", "sync", "widgetcount",
                                                        "testability"};

// The option's name without its dashes and any "=value"; empty for a
// non-option.
std::string_view optionName(std::string_view argument)
{
    if (argument.size() < 2 || argument.front() != '-')
        return {};
    // "--style=fusion" and "-style" both give "style"; "--" gives an empty name, which is in
    // neither list.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

bool among(std::string_view name, const auto& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    std::vector<std::string> folders;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // After "--" the name is left empty, so that even "-style" reaches the folder branch.
        const std::string_view name = optionsEnded ? std::string_view{} : optionName(argument);
        if (among(name, kToolkitFlags))
            continue;
        if (among(name, kToolkitOptionsWithValue)) {
            // "-style fusion demo" skips two arguments and plays demo; "-style=fusion" carries its
            // value and skips one. With the value missing at the end, the index passes the size
            // and the loop just stops.
            if (argument.find('=') == std::string::npos)
                ++i;  // its value
            continue;
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (!optionsEnded && argument == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            line.action = CommandLine::Action::Wrong;
            line.problem = "unknown option '" + argument + "'";
            return line;
        } else {
            folders.push_back(argument);
        }
    }
    // Counted after the loop, so that --help, --version or an unknown option takes precedence over
    // a second folder.
    if (folders.size() > 1) {
        line.action = CommandLine::Action::Wrong;
        line.problem = "only one demo folder can be played at a time";
        return line;
    }
    if (!folders.empty())
        line.demoFolder = folders.front();
    return line;
}

std::string folderWithoutArgument(const std::string& programFolder,
                                  const std::function<bool(const std::string&)>& fileExists)
{
    if (fileExists(programFolder + "1.avi"))
        return programFolder;
    // Normalised so that messages name /usr/share/..., not /usr/bin/../share/...
    const std::string sample =
        std::filesystem::path(programFolder + "../share/pladeno/sample/").lexically_normal().string();
    // From "/usr/bin/" the path becomes "/usr/share/pladeno/sample/". Normalising works on the
    // text alone and keeps the trailing slash, so the file name can follow directly.
    if (fileExists(sample + "1.avi"))
        return sample;
    return programFolder;
}

std::string usageText()
{
    // The sample path and the order of the folders named here repeat what folderWithoutArgument
    // does; change both together.
    return "Usage: pladeno [DEMO-FOLDER]\n"
           "\n"
           "Plays a recorded demonstration full screen: the screen recording \"1.avi\",\n"
           "the frame script \"1.dat\" with the recorded pointer positions and keys, and\n"
           "the annotations \"N.rtf\" of DEMO-FOLDER. Without DEMO-FOLDER the program's own\n"
           "folder is played, or, when it holds no \"1.avi\", the sample demonstration\n"
           "installed with the program (../share/pladeno/sample/ from its folder).\n"
           "\"mydemo\" and \"mydemo/\" name the same folder; an argument\n"
           "that is not a folder is a prefix of the file names (\"demos/intro-\" plays\n"
           "\"demos/intro-1.avi\").\n"
           "\n"
           "Keys:\n"
           "  Return, Space   at the start prompt: play\n"
           "  Escape          at the start prompt: quit; while playing: ask whether to quit\n"
           "  Space           while playing: close the message and go on\n"
           "\n"
           "Options:\n"
           "  -h, --help      show this text and exit\n"
           "  --version       show the version and exit\n"
           "\n"
           "Environment:\n"
           "  PLADENO_LAUNCHER  the program started on most ways out (default\n"
           "                    c:\\temp\\vexo\\vexo.exe, skipped when it does not exist)\n";
}

std::string versionText()
{
    return std::string("pladeno ") + PLADENO_VERSION + "\n";
}

} // namespace pladeno

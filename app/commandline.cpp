#include "app/commandline.h"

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
constexpr std::array<std::string_view, 6> kToolkitFlags{"reverse", "nograb", "dograb", "sync", "widgetcount",
                                                        "testability"};

constexpr std::string_view kUsageStart =
    "Usage: pladeno [DEMO-FOLDER]\n"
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
    "\n";

constexpr std::string_view kUsageEnd =
    "\n"
    "Environment:\n"
    "  PLADENO_LAUNCHER  the program started on most ways out (default\n"
    "                    c:\\temp\\vexo\\vexo.exe, skipped when it does not exist)\n";

} // namespace

const ProgramOptions& playerOptions()
{
    static const ProgramOptions program{
        .program = "pladeno",
        .usageStart = kUsageStart,
        .options = {},
        .usageEnd = kUsageEnd,
        .foreignFlags = kToolkitFlags,
        .foreignWithValue = kToolkitOptionsWithValue,
    };
    return program;
}

CommandLine readCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    std::vector<std::string> folders;
    static_cast<OptionsRead&>(line) = readOptions(
        playerOptions(), arguments, [](std::string_view, const std::string&) { return std::string(); },
        [&](const std::string& argument) {
            folders.push_back(argument);
            return std::string();
        });
    if (line.request != Request::Run)
        return line;
    if (folders.size() > 1) {
        line.request = Request::Wrong;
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
    if (fileExists(sample + "1.avi"))
        return sample;
    return programFolder;
}

} // namespace pladeno

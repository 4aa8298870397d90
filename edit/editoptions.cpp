/*
 * Turns the command line into an EditOptions value and holds the usage text. Help and version end
 * the reading at once, while --resave is just noted until the loop is over, because its folder may
 * stand before or after it. Wrong usage is returned as an action with a problem text and is not
 * printed here.
 */
#include "edit/editoptions.h"

#include "check/placement.h"

#include <optional>

namespace pladeno::edit {

const char kEditUsage[] =
    "Usage: pladeno-edit [OPTION]... [DEMO-FOLDER]\n"
    "       pladeno-edit --resave DEMO-FOLDER\n"
    "\n"
    "Edits the annotations of a demonstration while looking at its frames: the\n"
    "information window is placed, sized and worded where the player will show\n"
    "it, and saving writes the frame's N.rtf as the player reads it.\n"
    "\n"
    "Options:\n"
    "  --screen WxH    show the frames as the player shows them on this screen\n"
    "                  size (default 1024x768)\n"
    "  --resave        rewrite every annotation file of DEMO-FOLDER through the\n"
    "                  editor's reader and writer, changing nothing the player\n"
    "                  shows, and exit; no window is opened\n"
    "  -h, --help      show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written (the\n"
    "message names it; with --resave no file is changed then), 2 for wrong usage.\n";

EditOptions readEditOptions(const std::vector<std::string>& arguments)
{
    EditOptions options;
    std::vector<std::string> folders;
    bool resave = false;
    bool optionsEnded = false;
    // Fills in the problem and hands back a copy of the options, so a caller can return it
    // directly.
    const auto wrong = [&](std::string problem) {
        options.action = EditOptions::Action::Wrong;
        options.problem = std::move(problem);
        return options;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument, a lone "-" and whatever follows "--" count as folders, so "-- -x"
        // names the folder "-x". The size test comes before front(), which needs a non-empty
        // string.
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            folders.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Arguments after this one are not looked at: "--help --bogus" shows the help, while
            // "--bogus --help" is wrong usage.
            options.action = EditOptions::Action::Help;
            return options;
        } else if (argument == "--version") {
            options.action = EditOptions::Action::Version;
            return options;
        } else if (argument == "--resave") {
            resave = true;
        } else if (argument == "--screen" || argument.rfind("--screen=", 0) == 0) {
            std::string value;
            if (argument == "--screen") {
                if (i + 1 >= arguments.size())
                    return wrong("option '--screen' needs a size such as 1024x768");
                // Steps over the value so that the loop does not take it for a folder.
                value = arguments[++i];
            } else {
                // Nine is the length of "--screen=". When the option is repeated, the last size
                // counts.
                value = argument.substr(9);
            }
            const std::optional<Size> screen = check::parseScreenSize(value);
            if (!screen)
                return wrong("'" + value + "' is not a screen size such as 1024x768");
            options.screenWidth = screen->width;
            options.screenHeight = screen->height;
        } else {
            return wrong("unknown option '" + argument + "'");
        }
    }
    // Counted after the loop, so a wrong option is reported ahead of a surplus folder.
    if (folders.size() > 1)
        return wrong("only one demo folder can be edited at a time");
    if (!folders.empty())
        options.folder = folders.front();
    if (resave) {
        if (options.folder.empty())
            return wrong("option '--resave' needs a demo folder");
        options.action = EditOptions::Action::Resave;
    }
    return options;
}

} // namespace pladeno::edit

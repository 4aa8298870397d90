/*
 * Walks a command line once from left to right, matches it against a program's option table, and
 * leaves the meaning of each value to the caller's handlers. A handler's non-empty answer ends the
 * walk and becomes a Wrong request, which answerRequest later turns into a message and an exit
 * status. Nothing is kept between calls: the table goes in and the outcome comes back by value. A
 * program calls readOptions first, then answerRequest, and goes on only when that returns no
 * status.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>

namespace pladeno {

namespace {

// Searched and listed after the program's own table. readOptions compares these two long names
// literally, so a renamed entry must be changed there too.
constexpr std::array<Option, 2> kHelpOptions{{
    {"--help", "-h", "", "show this text and exit"},
    {"--version", "", "", "show the version and exit"},
}};

// A lone "-" is an ordinary argument, while a negative number such as "-5" counts as an option.
bool isOption(const std::string& argument)
{
    return argument.size() >= 2 && argument.front() == '-';
}

// The name without its dashes and any "=value".
std::string_view bareName(std::string_view argument)
{
    // Needs an argument that isOption accepted, since a prefix is removed unchecked. "--style=x"
    // and "-style" both give "style"; without "=" the search yields npos and the rest is taken
    // whole.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

bool among(std::string_view name, std::span<const std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Compares the full spelling, dashes included. The result points into the option table, so it is
// valid as long as that table is.
const Option* findOption(const ProgramOptions& program, std::string_view name)
{
    for (std::span<const Option> table : {program.options, std::span<const Option>(kHelpOptions)}) {
        for (const Option& option : table) {
            if (name == option.name || (!option.shortName.empty() && name == option.shortName))
                return &option;
        }
    }
    return nullptr;
}

OptionsRead wrong(std::string problem)
{
    return {Request::Wrong, std::move(problem)};
}

} // namespace

OptionsRead readOptions(const ProgramOptions& program, const std::vector<std::string>& arguments,
                        const OptionHandler& onOption, const ArgumentHandler& onArgument)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || !isOption(argument)) {
            if (std::string problem = onArgument(argument); !problem.empty())
                return wrong(std::move(problem));
            continue;
        }
        const std::string_view bare = bareName(argument);
        // Foreign names are tested before the table, so one that equals an option of the program
        // would hide it.
        if (among(bare, program.foreignFlags))
            continue;
        if (among(bare, program.foreignWithValue)) {
            // "-style fusion" uses up two arguments, "-style=fusion" one. If the name comes last,
            // the index passes the end and the loop simply stops.
            if (argument.find('=') == std::string::npos)
                ++i;  // its value
            continue;
        }

        std::string name = argument;
        std::optional<std::string> attached;
        // Only long options are split at "=". Where attached values are not allowed everywhere, a
        // flag such as "--quiet=1" stays whole and is reported as unknown under that full text.
        if (const std::size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            const Option* option = findOption(program, std::string_view(argument).substr(0, equals));
            if (program.attachedValueAnywhere || (option && !option->value.empty())) {
                name = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        }
        if (name == "--") {
            optionsEnded = true;
            continue;
        }
        const Option* option = findOption(program, name);
        if (!option)
            return wrong("unknown option '" + name + "'");
        // Returns at once, so "--help --bad" shows the help, and options before it have already
        // reached the handler.
        if (option->name == "--help")
            return {Request::Help, {}};
        if (option->name == "--version")
            return {Request::Version, {}};

        std::string value;
        if (!option->value.empty()) {
            // An attached value may be empty: "--title=" passes "" and does not take the next
            // argument.
            if (attached) {
                value = *attached;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return wrong(option->missingValue.empty() ? std::string(option->name) + " needs a value"
                                                          : std::string(option->missingValue));
            }
        }
        if (std::string problem = onOption(option->name, value); !problem.empty())
            return wrong(std::move(problem));
    }
    return {};
}

std::string helpText(const ProgramOptions& program)
{
    std::string text(program.usageStart);
    text += "Options:\n";
    for (std::span<const Option> table : {program.options, std::span<const Option>(kHelpOptions)}) {
        for (const Option& option : table) {
            std::string item = "  ";
            if (!option.shortName.empty())
                item.append(option.shortName).append(", ");
            item += option.name;
            if (!option.value.empty())
                item.append(" ").append(option.value);
            // Two spaces at least, or the manual and completion tools would
            // read the text as part of the option.
            assert(item.size() + 2 <= program.helpColumn);
            // Pads the item to the column: "  --fps N" has 9 characters and grows to 20 for a
            // column of 20. Resizing would also cut a longer item, which is why the length is
            // asserted first.
            item.resize(program.helpColumn, ' ');
            std::string_view lines = option.help;
            // The test of `first` prints the option's name even when its help is empty. Later
            // lines are indented by the full column.
            for (bool first = true; !lines.empty() || first; first = false) {
                const std::size_t end = std::min(lines.find('\n'), lines.size());
                text += first ? item : std::string(program.helpColumn, ' ');
                text.append(lines.substr(0, end)).append("\n");
                lines.remove_prefix(std::min(end + 1, lines.size()));
            }
        }
    }
    text += program.usageEnd;
    return text;
}

std::string versionText(const ProgramOptions& program)
{
    return std::string(program.program) + " " + PLADENO_VERSION + "\n";
}

std::optional<int> answerRequest(const ProgramOptions& program, const OptionsRead& read)
{
    switch (read.request) {
    case Request::Help:
        std::fputs(helpText(program).c_str(), stdout);
        return 0;
    case Request::Version:
        std::fputs(versionText(program).c_str(), stdout);
        return 0;
    case Request::Wrong: {
        // Copied because a string_view need not end in a zero byte, which "%s" requires.
        const std::string name(program.program);
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name.c_str(), read.problem.c_str(),
                     name.c_str());
        return 2;
    }
    case Request::Run:
        break;
    }
    // No status means the caller should go on with its work.
    return std::nullopt;
}

} // namespace pladeno

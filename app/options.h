// The one command-line parser of the Pladeno programs. Each program declares
// its options as a table; the parser reads them, answers --help, --version
// and "--" the same way for all, and writes the options part of the help
// text from the same table, so that what --help lists is what is accepted.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

struct Option {
    std::string_view name;       // "--screen"
    std::string_view shortName;  // "-q", or empty
    std::string_view value;      // the value's name in the help ("WxH"); empty for a flag
    std::string_view help;       // its lines in the help text, '\n' between them
    // The message when the value is missing; empty for "NAME needs a value".
    std::string_view missingValue = {};
};

struct ProgramOptions {
    std::string_view program;      // "pladeno-check": messages and the version line
    std::string_view usageStart;   // the help text before "Options:\n"
    std::span<const Option> options;  // the program's own; --help and --version follow them
    std::string_view usageEnd;     // the help text after the options
    std::size_t helpColumn = 18;   // where option texts start in the help
    // When set, "--name=VALUE" is read as "--name" with VALUE for every long
    // option: a flag ignores the value and an unknown option is named without
    // it. Otherwise only an option that takes a value takes one after "=".
    bool attachedValueAnywhere = false;
    // Options that belong to somebody else (the toolkit takes them from the
    // same command line), with one dash or two and with or without a value:
    // passed over unread.
    std::span<const std::string_view> foreignFlags = {};
    std::span<const std::string_view> foreignWithValue = {};
};

enum class Request { Run, Help, Version, Wrong };

struct OptionsRead {
    Request request = Request::Run;
    std::string problem;  // for Request::Wrong
};

// Both return what is wrong with the option or argument, or "" when nothing is.
using OptionHandler = std::function<std::string(std::string_view name, const std::string& value)>;
using ArgumentHandler = std::function<std::string(const std::string& argument)>;

// Reads `arguments` (without the program name) in order. An argument of two
// characters or more that starts with '-' is an option, anything else goes to
// `onArgument`, and everything after "--" does. An option is handed to
// `onOption` under its long name, with its value ("" for a flag): attached
// after "=" or the next argument, whatever it looks like. Stops at the first
// of --help (-h), --version, an unknown option, a missing value or a problem
// a handler returns.
OptionsRead readOptions(const ProgramOptions& program, const std::vector<std::string>& arguments,
                        const OptionHandler& onOption, const ArgumentHandler& onArgument);

// The usage text: usageStart, "Options:" with one item per option (the help
// options last), usageEnd.
std::string helpText(const ProgramOptions& program);
// "PROGRAM VERSION\n".
std::string versionText(const ProgramOptions& program);

// Answers a request other than Run as every program does: the help or the
// version on standard output (status 0), or the problem on standard error
// with a pointer to --help (status 2). Nothing is printed for Run.
std::optional<int> answerRequest(const ProgramOptions& program, const OptionsRead& read);

} // namespace pladeno

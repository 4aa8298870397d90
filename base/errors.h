// Errors that reach the viewer. Each carries the exact text the error box shows
// (without the closing full stop, which the report adds).
#pragma once

#include <stdexcept>
#include <string>

namespace pladeno {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The runtime's input/output error: a file that exists but cannot be read,
// a folder that cannot be made current.
class IoError : public Error {
public:
    explicit IoError(const std::string& message) : Error(message) {}
    // "I/O error %d" for an errno value, or the named forms the runtime uses.
    static IoError fromErrno(int errnoValue);
};

// A file beyond the size the program reads.
class FileTooLarge : public IoError {
public:
    FileTooLarge() : IoError("File too large") {}
};

// Thrown by a scripted desktop when the program ends at once, so that a test
// unwinds out of the nested loops. It is deliberately not a std::exception:
// no error guard of the player may swallow it.
struct ProgramEnded {};

} // namespace pladeno

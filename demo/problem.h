// What a playthrough or a check finds in a demo folder: errors that stop the
// player, with its exact message, and warnings with a stable code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pladeno {

enum class Severity { Error, Warning };

struct Problem {
    std::string file;                  // the path as the player forms it
    int line = 0;                      // 1-based; 0 when no line applies
    std::optional<std::int32_t> frame; // none for the set-up and for files no frame reads
    Severity severity = Severity::Warning;
    std::string code;                  // "video", "number", ... for errors; the warning's code
    // For an error the player's message exactly as its error box shows it,
    // without the full stop the box adds; for a warning a sentence for the author.
    std::string message;

    friend bool operator==(const Problem&, const Problem&) = default;
};

} // namespace pladeno

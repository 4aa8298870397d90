// A lesson's results as values: each interactive step's outcome in test mode,
// the score, a message's reading time in watch mode, and the report file with
// its xAPI statements (the same statements the web player sends).
#pragma once

#include "player/playstate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

enum class StepKind { Key, Click };
// First: passed without a miss; Later: passed after misses; Failed: the tries
// ran out and the answer was shown.
enum class StepOutcome { First, Later, Failed };

struct StepRecord {
    std::int32_t frame = 0;
    StepKind kind = StepKind::Key;
    StepOutcome outcome = StepOutcome::First;
    // Attempts made: misses plus the hit, or the tries for a failed step.
    std::int32_t tries = 1;
    std::int64_t ms = 0;
};

struct LessonScore {
    std::int32_t total = 0;
    std::int32_t first = 0;
    std::int32_t later = 0;
    std::int32_t failed = 0;
    // first / total; 1 for a lesson without interactive steps.
    double scaled = 1.0;
    bool passed = true;
};

// `mastery` is the percentage needed to pass, compared in whole hundredths
// of a percent so that 4 of 5 passes at 80.
LessonScore scoreOf(const std::vector<StepRecord>& steps, std::int32_t mastery);

// How long a message stays in watch mode: about 180 words a minute of its
// plain text, never less than 2.5 s.
std::int64_t readingTimeMs(std::string_view plainText);

// An ISO 8601 duration to the hundredth of a second: PT1H2M3.4S.
std::string isoDuration(std::int64_t ms);

const char* modeName(PlayMode mode);

struct LessonReport {
    PlayMode mode = PlayMode::Test;
    std::int32_t mastery = 80;
    std::vector<StepRecord> steps;
    // The whole lesson's time.
    std::int64_t ms = 0;
    // The lesson's IRI and title for the xAPI statements, and the learner's name.
    std::string activityId;
    std::string title;
    std::string learner;
};

// The report as JSON: {mode, score, passed, mastery, steps: [{frame, kind,
// result, tries, ms}], xapi: [statements]}.
std::string reportJson(const LessonReport& report);
// The result as the message box at the end says it.
std::string resultText(const LessonReport& report);

} // namespace pladeno

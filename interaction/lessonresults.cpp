/*
 * Turns the step records of a finished lesson into a score, a JSON report with xAPI statements,
 * and a plain-text summary. Both report builders run the same scoring over the report's steps, so
 * their figures agree, and share the word tables for step kinds and outcomes. The JSON builder
 * also hands its score to the statement builder, which writes one statement per step and a closing
 * one for the lesson. Nothing is kept between calls, but the statements take the clock and fresh
 * ids, so the same report gives different JSON each time.
 */
#include "interaction/lessonresults.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pladeno {

namespace {

const char* kindName(StepKind kind)
{
    return kind == StepKind::Key ? "key" : "click";
}

// The words go into both the JSON and the text summary. A value outside the enumerators reads as
// failed, which is also how scoreOf counts it.
const char* outcomeName(StepOutcome outcome)
{
    switch (outcome) {
    case StepOutcome::First:
        return "first";
    case StepOutcome::Later:
        return "later";
    case StepOutcome::Failed:
        return "failed";
    }
    return "failed";
}

// The name serves as both the last part of the verb's id and its display text, so it must be
// spelled as the ADL vocabulary has it.
QJsonObject verb(const char* name)
{
    return {{"id", QString("http://adlnet.gov/expapi/verbs/") + name}, {"display", QJsonObject{{"en-US", name}}}};
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonArray xapiStatements(const LessonReport& report, const LessonScore& score)
{
    // Taken once, so that all statements of a report carry the same time: that of the report, not
    // of the single steps. UTC makes the text end in Z.
    const QString timestamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString activity = QString::fromStdString(report.activityId);
    const QJsonObject actor{{"objectType", "Agent"},
                            {"account", QJsonObject{{"homePage", "urn:pladeno:desktop"},
                                                    {"name", QString::fromStdString(report.learner)}}}};
    QJsonArray out;
    // The step's id comes from its place in the list, counted from 1, not from its frame, so two
    // steps on one frame stay distinct activities.
    for (std::size_t i = 0; i < report.steps.size(); ++i) {
        const StepRecord& step = report.steps[i];
        const QString caption = QString("Frame %1 %2").arg(step.frame).arg(kindName(step.kind));
        // Success means the first try only: a step passed later is reported as unsuccessful, just
        // like a failed one, yet still as completed.
        out.append(QJsonObject{
            {"id", newId()},
            {"actor", actor},
            {"verb", verb("answered")},
            {"timestamp", timestamp},
            {"object", QJsonObject{{"objectType", "Activity"},
                                   {"id", activity + "/step-" + QString::number(i + 1)},
                                   {"definition", QJsonObject{{"name", QJsonObject{{"en-US", caption}}},
                                                              {"type", "http://adlnet.gov/expapi/activities/cmi.interaction"},
                                                              {"interactionType", "other"}}}}},
            {"result", QJsonObject{{"success", step.outcome == StepOutcome::First},
                                   {"completion", true},
                                   {"duration", QString::fromStdString(isoDuration(step.ms))}}},
            {"context", QJsonObject{{"contextActivities",
                                     QJsonObject{{"parent", QJsonArray{QJsonObject{{"objectType", "Activity"},
                                                                                   {"id", activity}}}}}}}},
        });
    }
    QJsonObject result{{"completion", true}, {"duration", QString::fromStdString(isoDuration(report.ms))}};
    const bool tested = report.mode == PlayMode::Test;
    // Outside test mode the lesson statement has neither success nor score, and its verb below is
    // "completed" whatever the score says.
    if (tested) {
        result["success"] = score.passed;
        result["score"] = QJsonObject{{"scaled", score.scaled}, {"raw", score.first}, {"min", 0}, {"max", score.total}};
    }
    const QJsonObject lesson{{"objectType", "Activity"},
                             {"id", activity},
                             {"definition", QJsonObject{{"name", QJsonObject{{"en-US", QString::fromStdString(report.title)}}},
                                                        {"type", "http://adlnet.gov/expapi/activities/lesson"}}}};
    out.append(QJsonObject{{"id", newId()},
                           {"actor", actor},
                           {"verb", verb(tested ? (score.passed ? "passed" : "failed") : "completed")},
                           {"object", lesson},
                           {"result", result},
                           {"timestamp", timestamp}});
    return out;
}

} // namespace

LessonScore scoreOf(const std::vector<StepRecord>& steps, std::int32_t mastery)
{
    LessonScore score;
    for (const StepRecord& step : steps) {
        ++score.total;
        if (step.outcome == StepOutcome::First)
            ++score.first;
        else if (step.outcome == StepOutcome::Later)
            ++score.later;
        else
            ++score.failed;
    }
    // A lesson without steps counts as fully scored, which also avoids dividing by zero.
    score.scaled = score.total == 0 ? 1.0 : static_cast<double>(score.first) / score.total;
    // Compared in whole hundredths of a percent, so that binary rounding of the quotient cannot
    // fail an exact match. With 2 of 3 steps the left side is 6667: enough for a mastery of 66
    // (6600), not for 67 (6700).
    score.passed = std::llround(score.scaled * 10000) >= static_cast<long long>(mastery) * 100;
    return score;
}

// Counts the changes from white space to anything else and allows 180 words a minute, but at least
// 2.5 seconds: 7 words would give 2333 ms and get 2500, while 9 words get 3000.
std::int64_t readingTimeMs(std::string_view plainText)
{
    std::int64_t words = 0;
    bool inWord = false;
    for (const char c : plainText) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return std::max<std::int64_t>(2500, std::llround(static_cast<double>(words) * 60000.0 / 180.0));
}

std::string isoDuration(std::int64_t ms)
{
    // Rounding to hundredths comes before the split, so a carry reaches the larger units: 59999 ms
    // becomes 6000 hundredths and gives PT1M, not 60 seconds. Negative times count as zero.
    const std::int64_t cs = std::max<std::int64_t>(0, std::llround(static_cast<double>(ms) / 10.0));
    const std::int64_t h = cs / 360000;
    const std::int64_t m = cs / 6000 % 60;
    const std::int64_t scs = cs % 6000;
    std::string out = "PT";
    if (h)
        out += std::to_string(h) + "H";
    if (m)
        out += std::to_string(m) + "M";
    // Zero parts are left out, but at least one must follow "PT", so a zero duration gives PT0S.
    if (scs || !(h || m)) {
        out += std::to_string(scs / 100);
        if (scs % 100) {
            char fraction[4];
            // The leading zero keeps 5 hundredths as .05. Trailing zeros then go, so 90500 ms ends
            // as PT1M30.5S; the loop stops because the fraction is not zero here.
            std::snprintf(fraction, sizeof fraction, "%02d", static_cast<int>(scs % 100));
            std::string digits = fraction;
            while (digits.back() == '0')
                digits.pop_back();
            out += "." + digits;
        }
        out += "S";
    }
    return out;
}

const char* modeName(PlayMode mode)
{
    switch (mode) {
    case PlayMode::Watch:
        return "watch";
    case PlayMode::Practice:
        return "practice";
    case PlayMode::Test:
        return "test";
    }
    return "practice";
}

std::string reportJson(const LessonReport& report)
{
    const LessonScore score = scoreOf(report.steps, report.mastery);
    QJsonArray steps;
    for (const StepRecord& step : report.steps) {
        steps.append(QJsonObject{{"frame", step.frame},
                                 {"kind", kindName(step.kind)},
                                 {"result", outcomeName(step.outcome)},
                                 {"tries", step.tries},
                                 {"ms", static_cast<qint64>(step.ms)}});
    }
    // Score and pass mark stand here in every mode, unlike in the xAPI lesson statement.
    const QJsonObject root{{"mode", modeName(report.mode)},
                           {"score", score.scaled},
                           {"passed", score.passed},
                           {"mastery", report.mastery},
                           {"steps", steps},
                           {"xapi", xapiStatements(report, score)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

std::string resultText(const LessonReport& report)
{
    const LessonScore score = scoreOf(report.steps, report.mastery);
    // The percentage is rounded for display only; the verdict beside it comes from the finer
    // comparison in scoreOf.
    std::string text = std::string(score.passed ? "Passed" : "Not passed") + ": "
        + std::to_string(std::llround(score.scaled * 100)) + " % (" + std::to_string(report.mastery) + " % needed)\n"
        + "Steps passed on the first try: " + std::to_string(score.first) + " of " + std::to_string(score.total)
        + "\nPassed later: " + std::to_string(score.later) + "\nFailed: " + std::to_string(score.failed) + "\n";
    for (const StepRecord& step : report.steps) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(step.ms) / 1000.0);
        text += "\nFrame " + std::to_string(step.frame) + " (" + kindName(step.kind) + "): " + outcomeName(step.outcome)
            + ", " + seconds;
    }
    return text;
}

} // namespace pladeno

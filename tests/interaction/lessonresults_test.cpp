// A lesson's results as values: the score against the mastery, the reading
// time, the durations and the report file with its xAPI statements, read
// back as JSON.
#include "interaction/lessonresults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace pladeno {
namespace {

// Builds one step per outcome, in the order given, on consecutive frames from 10. Later and Failed
// steps get the same kind, tries and time, so the score tests can tell these two apart only by
// their outcome.
std::vector<StepRecord> outcomes(std::initializer_list<StepOutcome> list)
{
    std::vector<StepRecord> steps;
    std::int32_t frame = 10;
    for (const StepOutcome outcome : list)
        steps.push_back({frame++, StepKind::Click, outcome, outcome == StepOutcome::First ? 1 : 3, 1500});
    return steps;
}

TEST(LessonScore, FirstTryStepsOverAllAgainstTheMasteryInWholePercent)
{
    using O = StepOutcome;
    // Four of five is 80 %, exactly the mastery: reaching it is enough, it need not be exceeded.
    const LessonScore four = scoreOf(outcomes({O::First, O::First, O::First, O::First, O::Later}), 80);
    EXPECT_DOUBLE_EQ(four.scaled, 0.8);
    EXPECT_TRUE(four.passed);
    // Only the first-try step counts towards the score. Were the Later one counted too, two of
    // three would pass at 34.
    const LessonScore mixed = scoreOf(outcomes({O::First, O::Later, O::Failed}), 34);
    EXPECT_EQ(mixed.total, 3);
    EXPECT_EQ(mixed.first, 1);
    EXPECT_EQ(mixed.later, 1);
    EXPECT_EQ(mixed.failed, 1);
    EXPECT_FALSE(mixed.passed);  // 33.33 %
    EXPECT_TRUE(scoreOf(outcomes({O::First, O::Later, O::Failed}), 33).passed);
    // Without steps there is nothing to divide by; the score is then full and passes even a
    // mastery of 100.
    const LessonScore none = scoreOf({}, 100);
    EXPECT_DOUBLE_EQ(none.scaled, 1.0);
    EXPECT_TRUE(none.passed);
}

TEST(ReadingTime, AboutOneHundredEightyWordsAMinuteAndAtLeastTwoAndAHalfSeconds)
{
    EXPECT_EQ(readingTimeMs(""), 2500);
    // Four words at three a second would take about 1333 ms, so the minimum applies.
    EXPECT_EQ(readingTimeMs("Click the OK button."), 2500);
    // Each word is followed by a space and a newline, which have to count as one gap: 30 words at
    // 180 a minute are 10000 ms, well above the minimum.
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "word\n ";
    EXPECT_EQ(readingTimeMs(text), 10000);
}

TEST(IsoDuration, AsXapiTakesIt)
{
    // Parts that are zero are left out, as in PT1M, but a zero duration still needs one part to be
    // valid.
    EXPECT_EQ(isoDuration(0), "PT0S");
    EXPECT_EQ(isoDuration(3400), "PT3.4S");
    // Seconds are rounded to hundredths, and 3.4 above shows that no trailing zero is written.
    EXPECT_EQ(isoDuration(3456), "PT3.46S");
    EXPECT_EQ(isoDuration(60000), "PT1M");
    EXPECT_EQ(isoDuration(3723400), "PT1H2M3.4S");
}

TEST(LessonReportFile, StepsScoreAndTheStatementsOfTheWebPlayer)
{
    LessonReport report;
    report.mode = PlayMode::Test;
    report.mastery = 50;
    report.steps = {{3, StepKind::Key, StepOutcome::First, 1, 1200},
                    {7, StepKind::Click, StepOutcome::Failed, 3, 9000}};
    // The lesson's own time, not the sum of its steps (10200 ms); the closing statement has to
    // report this one.
    report.ms = 20000;
    report.activityId = "file:///lessons/intro";
    report.title = "intro";
    report.learner = "ann";
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(reportJson(report))).object();
    EXPECT_EQ(root["mode"].toString(), "test");
    EXPECT_DOUBLE_EQ(root["score"].toDouble(), 0.5);
    EXPECT_TRUE(root["passed"].toBool());
    EXPECT_EQ(root["mastery"].toInt(), 50);
    const QJsonArray steps = root["steps"].toArray();
    // Stops the test here on a wrong count, since the indexing below relies on it.
    ASSERT_EQ(steps.size(), 2);
    // Whole objects are compared, so an extra or missing field fails as well as a wrong value.
    EXPECT_EQ(steps[1].toObject(), (QJsonObject{{"frame", 7}, {"kind", "click"}, {"result", "failed"},
                                                {"tries", 3}, {"ms", 9000}}));
    const QJsonArray xapi = root["xapi"].toArray();
    ASSERT_EQ(xapi.size(), 3);  // one answered per step, then passed
    const QJsonObject answered = xapi[1].toObject();
    EXPECT_EQ(answered["verb"].toObject()["id"].toString(), "http://adlnet.gov/expapi/verbs/answered");
    // The step's number in the id counts from one in list order; it is not the frame, which is 7
    // here.
    EXPECT_EQ(answered["object"].toObject()["id"].toString(), "file:///lessons/intro/step-2");
    EXPECT_EQ(answered["result"].toObject(),
              (QJsonObject{{"success", false}, {"completion", true}, {"duration", "PT9S"}}));
    EXPECT_EQ(answered["context"].toObject()["contextActivities"].toObject()["parent"].toArray()[0].toObject()["id"],
              "file:///lessons/intro");
    // Statements need ids of their own, even within one report.
    EXPECT_NE(answered["id"].toString(), xapi[0].toObject()["id"].toString());
    const QJsonObject last = xapi[2].toObject();
    EXPECT_EQ(last["verb"].toObject()["display"].toObject()["en-US"].toString(), "passed");
    EXPECT_EQ(last["object"].toObject()["definition"].toObject()["name"].toObject()["en-US"].toString(), "intro");
    // The raw score is the number of first-try steps out of all: 1 of 2, hence 0.5 scaled.
    EXPECT_EQ(last["result"].toObject()["score"].toObject(),
              (QJsonObject{{"scaled", 0.5}, {"raw", 1}, {"min", 0}, {"max", 2}}));
    EXPECT_EQ(last["result"].toObject()["duration"].toString(), "PT20S");
}

TEST(LessonReportFile, WatchAndPracticeEndWithCompletedAndNoScore)
{
    // No steps are added, so the closing statement has to be there even when no step was answered.
    LessonReport report;
    report.mode = PlayMode::Watch;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(reportJson(report))).object();
    const QJsonObject last = root["xapi"].toArray().last().toObject();
    EXPECT_EQ(last["verb"].toObject()["display"].toObject()["en-US"].toString(), "completed");
    EXPECT_FALSE(last["result"].toObject().contains("score"));
}

} // namespace
} // namespace pladeno

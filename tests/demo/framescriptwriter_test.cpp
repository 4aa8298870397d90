// The frame script writer: each line it writes reads back through the
// player's own reader with its position and key, in its own slot.
#include "demo/framescript.h"
#include "demo/framescriptwriter.h"

#include <gtest/gtest.h>

using namespace pladeno;

namespace {

struct LineCase {
    const char* name;
    Point written;
    int key;
    std::string line;
    Point read;
    std::optional<int> readKey;
};

class ScriptLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLine, ReadsBackThroughThePlayersReader)
{
    const LineCase& c = GetParam();
    const std::string line = frameScriptLine(c.written, c.key);
    EXPECT_EQ(line, c.line + "\r\n");
    // Three frames: the lines must keep their slots and their fields.
    const FrameScript script = FrameScript::fromBytes(frameScriptLine({1, 2}) + line + frameScriptLine({3, 4}, 9));
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script.positionAt(1), std::optional<Point>(c.read));
    EXPECT_EQ(script.keyAt(1), c.readKey);
    EXPECT_EQ(script.positionAt(2), std::optional<Point>(Point{3, 4}));
    EXPECT_EQ(script.keyAt(2), std::optional<int>(9));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLine,
    ::testing::Values(LineCase{"Plain", {412, 318}, 0, "Mouse X=0412 Y=0318", {412, 318}, std::nullopt},
                      LineCase{"Origin", {0, 0}, 0, "Mouse X=0000 Y=0000", {0, 0}, std::nullopt},
                      LineCase{"WithKey", {5, 6}, 65, "Mouse X=0005 Y=0006 KeyCode=65", {5, 6}, 65},
                      LineCase{"ThreeDigitKey", {5, 6}, 222, "Mouse X=0005 Y=0006 KeyCode=222", {5, 6}, 222},
                      LineCase{"NegativeKeepsFourCharacters", {-12, -999}, 0, "Mouse X=-012 Y=-999", {-12, -999},
                               std::nullopt},
                      LineCase{"ClampedToTheFieldWidth", {-5000, 12345}, 300, "Mouse X=-999 Y=9999 KeyCode=255",
                               {-999, 9999}, 255}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

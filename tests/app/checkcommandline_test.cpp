// pladeno-check's command line: the folder, the report's form and the
// screens, and what it refuses.
#include "app/checkcommandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pladeno {
namespace {

// Hands lists of words to readCheckCommandLine and compares the CheckCommandLine that comes back,
// without starting a program. The accepted lines are checked field by field; the refused ones go
// through a table that pins both the Request and the exact text of the problem, so a change of
// wording in the reader has to be made here too.
TEST(CheckCommandLine, ReadsTheFolderAndTheReportsForm)
{
    const CheckCommandLine line =
        readCheckCommandLine({"--json", "--screen", "800x600", "--walk", "--screen=640x480", "--strict", "demo"});
    ASSERT_EQ(line.request, Request::Run) << line.problem;
    EXPECT_TRUE(line.json && line.walk && line.strict);
    // This must be an ASSERT: the next lines index screens[0] and screens[1], which would read
    // past the end of a shorter list. Screens keep the order typed, whichever way the size is
    // attached.
    ASSERT_EQ(line.screens.size(), 2u);
    EXPECT_EQ(line.screens[0].width, 800);
    EXPECT_EQ(line.screens[1].height, 480);
    EXPECT_EQ(line.folder, "demo");
    EXPECT_TRUE(line.folderGiven);

    EXPECT_FALSE(line.testMode);
    EXPECT_TRUE(readCheckCommandLine({"--mode", "test", "demo"}).testMode);
    EXPECT_FALSE(readCheckCommandLine({"--mode=watch", "demo"}).testMode);

    // An empty word leaves the folder not given, while after "--" even "--json" is a folder's
    // name.
    EXPECT_FALSE(readCheckCommandLine({""}).folderGiven);
    EXPECT_EQ(readCheckCommandLine({"--", "--json"}).folder, "--json");
}

TEST(CheckCommandLine, RefusesWithTheExactProblem)
{
    struct Case {
        std::vector<std::string> arguments;
        Request request;
        std::string problem;
    } cases[] = {
        {{"--screen"}, Request::Wrong, "option '--screen' needs a size such as 1024x768"},
        {{"--screen", "--json"}, Request::Wrong, "'--json' is not a screen size such as 1024x768"},
        {{"--screen="}, Request::Wrong, "'' is not a screen size such as 1024x768"},
        {{"--json=1"}, Request::Wrong, "unknown option '--json=1'"},
        {{"a", "b"}, Request::Wrong, "only one demo folder can be checked at a time"},
        {{"--mode", "exam"}, Request::Wrong, "'exam' is not a mode (watch, practice, test)"},
        // The first word that decides wins, the folder count last.
        {{"a", "b", "--help"}, Request::Help, ""},
        {{"--screen", "bad", "--help"}, Request::Wrong, "'bad' is not a screen size such as 1024x768"},
        {{"--help", "--screen", "bad"}, Request::Help, ""},
    };
    // "--screen" takes the next word whatever it looks like, so "--screen --json" complains about
    // "--json" as a size; the value counts as missing only at the end of the list.
    for (const Case& c : cases) {
        const CheckCommandLine line = readCheckCommandLine(c.arguments);
        EXPECT_EQ(line.request, c.request) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(line.problem, c.problem) << ::testing::PrintToString(c.arguments);
    }
}

} // namespace
} // namespace pladeno

// A demo folder's file names: the paths formed from a prefix, the one rule
// for annotation file names, and the near misses the checker and the
// recorder look out for.
#include "demo/demofolder.h"

#include <gtest/gtest.h>

using namespace pladeno;

namespace {

TEST(DemoFolderPaths, FileNamesFollowThePrefixAsGiven)
{
    // The prefix is put before the file name with no separator added, so "demos/intro-" gives
    // "demos/intro-1.avi". folder() is the prefix up to and including its last slash, stem() what
    // follows it.
    const DemoFolder folder("demos/intro-");
    EXPECT_EQ(folder.video(), "demos/intro-1.avi");
    EXPECT_EQ(folder.script(), "demos/intro-1.dat");
    EXPECT_EQ(folder.annotation(12), "demos/intro-12.rtf");
    EXPECT_EQ(folder.folder(), "demos/");
    EXPECT_EQ(folder.stem(), "intro-");

    // A prefix that ends in a slash leaves an empty stem, so the files in that folder bear bare
    // names such as 0.rtf.
    const DemoFolder plain("/x/intro/");
    EXPECT_EQ(plain.annotation(0), "/x/intro/0.rtf");
    EXPECT_EQ(plain.folder(), "/x/intro/");
    EXPECT_EQ(plain.stem(), "");

    const DemoFolder current("");
    EXPECT_EQ(current.video(), "1.avi");
    EXPECT_EQ(current.folder(), "");

    // ofFolder adds the closing slash only where it is missing. Without it, "/x/intro" would mean
    // the folder "/x/" with the stem "intro".
    EXPECT_EQ(DemoFolder::ofFolder("/x/intro").prefix(), "/x/intro/");
    EXPECT_EQ(DemoFolder::ofFolder("/x/intro/").prefix(), "/x/intro/");
    EXPECT_EQ(DemoFolder::ofFolder("/").prefix(), "/");
}

// Only what std::to_string(frame) + ".rtf" can give counts.
TEST(AnnotationFileNames, OnlyTheNamesThePlayerForms)
{
    const struct {
        const char* name;
        std::optional<std::int32_t> frame;
        // True for the right names as well as the near ones: digits alone before ".rtf" in any
        // letter case, whatever their range or leading zeros.
        bool nearMiss;  // what the recorder refuses a folder for
    } table[] = {
        {"12.rtf", 12, true},
        {"0.rtf", 0, true},
        {"2147483647.rtf", 2147483647, true},
        {"2147483648.rtf", std::nullopt, true},
        {"99999999999.rtf", std::nullopt, true},
        {"012.rtf", std::nullopt, true},
        {"00.rtf", std::nullopt, true},
        {"12.RTF", std::nullopt, true},
        {"5.Rtf", std::nullopt, true},
        {"-1.rtf", std::nullopt, false},
        {"+1.rtf", std::nullopt, false},
        {" 1.rtf", std::nullopt, false},
        {".rtf", std::nullopt, false},
        {"1.rtf.bak", std::nullopt, false},
        {"1a.rtf", std::nullopt, false},
        {"1.avi", std::nullopt, false},
        {"1.txt", std::nullopt, false},
    };
    // The three functions must agree on each row. "012.rtf" has no frame because frame 12 is
    // written "12.rtf", and 2147483648 is one past the largest 32-bit frame number.
    for (const auto& row : table) {
        EXPECT_EQ(annotationFrameOf(row.name), row.frame) << row.name;
        EXPECT_EQ(isAnnotationFileName(row.name), row.frame.has_value()) << row.name;
        EXPECT_EQ(namesAnnotationOrNearMiss(row.name), row.nearMiss) << row.name;
    }
    for (const std::int32_t frame : {0, 7, 12, 2147483647})
        EXPECT_EQ(annotationFrameOf(annotationFileName(frame)), frame);
}

TEST(AnnotationFileNames, AFolderEntryBeginsWithTheStem)
{
    EXPECT_EQ(DemoFolder("demos/x-").annotationFrame("x-3.rtf"), 3);
    // The stem has to be there in the same letter case before the number is read: "x-3.rtf" leaves
    // "3.rtf", while a bare "3.rtf" does not belong to this prefix.
    EXPECT_EQ(DemoFolder("demos/x-").annotationFrame("3.rtf"), std::nullopt);
    EXPECT_EQ(DemoFolder("demos/x-").annotationFrame("X-3.rtf"), std::nullopt);
    EXPECT_EQ(DemoFolder("demos/").annotationFrame("3.rtf"), 3);
}

TEST(MisnamedFiles, NamesWhatThePlayerReadsInstead)
{
    // Results keep the order of the names given. The stem is matched here without regard to case,
    // or "INTRO-1.avi" would go unnoticed. "intro-2.dat" is left out because the script's number
    // is 1 alone.
    const std::vector<Misnamed> found =
        misnamedFiles({"intro-01.rtf", "INTRO-1.avi", "intro-1.avi", "intro-12.rtf", "other-1.rtf", "intro-2.dat",
                       "intro-1.dat.txt", "intro-12345678901.rtf"},
                      "intro-");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].name, "intro-01.rtf");
    EXPECT_EQ(found[0].meant, "intro-1.rtf");
    EXPECT_EQ(found[1].name, "INTRO-1.avi");
    EXPECT_EQ(found[1].meant, "intro-1.avi");
    EXPECT_EQ(found[2].name, "intro-1.dat.txt");
    EXPECT_EQ(found[2].meant, "intro-1.dat");
    EXPECT_EQ(found[3].name, "intro-12345678901.rtf");
    // An empty meant says the name looks like an annotation's but its number, 12345678901, fits no
    // frame.
    EXPECT_EQ(found[3].meant, "");
}

// Any way of writing a frame's number that is not the player's own is a near
// miss; a number no frame has names no file the player reads.
TEST(MisnamedFiles, NumbersWrittenAnotherWay)
{
    // The number's value decides: 0x32 is 3 * 16 + 2 = 50, and "50.000" has a zero fraction, while
    // "50.5" is no whole number. "0x2.avi" is a number too, but the video is number 1 only.
    const struct {
        const char* name;
        const char* meant;  // nullptr: not a demo file's name at all
    } cases[] = {
        {"+50.rtf", "50.rtf"},      {"50.0.rtf", "50.rtf"},  {"50.000.rtf", "50.rtf"}, {"0x32.rtf", "50.rtf"},
        {"0X32.RTF", "50.rtf"},     {"-0.rtf", "0.rtf"},     {"+1.avi", "1.avi"},      {"1.0.dat", "1.dat"},
        {"2147483648.rtf", ""},     {"0x80000000.rtf", ""},  {"-3.rtf", ""},           {"99999999999999999999.rtf", ""},
        {"50.5.rtf", nullptr},      {"0x.rtf", nullptr},     {"+.rtf", nullptr},       {"5x.rtf", nullptr},
        {"2147483647.rtf", nullptr}, {"50.rtf", nullptr},    {"0x2.avi", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Misnamed> found = misnamedFiles({c.name}, "");
        if (!c.meant) {
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(found.empty()) << found.front().meant;
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].meant, c.meant);
    }
    // The recorder's guard stays with plain digits.
    EXPECT_TRUE(namesAnnotationOrNearMiss("0050.RTF"));
    // misnamedFiles reports this name and the next; this narrower check must not.
    EXPECT_FALSE(namesAnnotationOrNearMiss("+50.rtf"));
    EXPECT_FALSE(namesAnnotationOrNearMiss("0x32.rtf"));
}

} // namespace

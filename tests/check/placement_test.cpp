// Windows placed on the screens checked: the video is centred, so the same
// annotation reaches outside one screen and not another, and a click spot
// lies under a window on one screen size only.
#include "check/placement.h"

#include <gtest/gtest.h>

using namespace pladeno;
using namespace pladeno::check;

namespace {

// Answers resource lookups without touching any files. Each arrow name gets the same shape, which
// is empty until a test sets it, and each picture gets default facts.
class NoResources : public Resources {
public:
    std::optional<ArrowShape> arrow(const std::string&) override { return shape; }
    PictureFacts picture(const std::string&) override { return {}; }
    std::optional<ArrowShape> shape;
};

// The true beside left and top marks them as measured from the video's corner, where false means
// screen coordinates. The file is "3.rtf" whatever the frame, so a problem that takes its file
// from the place names 3.rtf.
WindowPlace relative(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, int line = 5)
{
    return WindowPlace{{left, true}, {top, true}, width, height, "3.rtf", line};
}

// The viewer leaves this frame with the space bar, so there is no click spot to check, and the
// window's place is the one thing a test varies.
FrameVisit message(std::int32_t frame, WindowPlace info)
{
    FrameVisit visit;
    visit.frame = frame;
    visit.annotationFile = std::to_string(frame) + ".rtf";
    visit.info = std::move(info);
    visit.action = ViewerAction::Space;
    return visit;
}

// Centring gives these corners: (1024-640)/2 = 192 and (768-480)/2 = 144, and likewise for
// 1280x1024 and 1920x1080.
const Size kVideo{640, 480};  // at (192, 144), (320, 272) and (640, 300)

// Shortens each problem to "code@frame", so one comparison checks number, order, kind and frame. A
// problem without a frame shows as @-1.
std::vector<std::string> codes(const std::vector<Problem>& problems)
{
    std::vector<std::string> out;
    for (const Problem& p : problems)
        out.push_back(p.code + "@" + std::to_string(p.frame.value_or(-1)));
    return out;
}

TEST(OffScreen, WindowInsideEveryScreenIsFine)
{
    Playthrough run;
    run.visits.push_back(message(3, relative(10, 10, 200, 100)));
    NoResources resources;
    EXPECT_TRUE(placementProblems(run, kVideo, defaultScreens(), resources).empty());
}

TEST(OffScreen, NamesTheScreensItReachesOutsideOf)
{
    Playthrough run;
    // The left edge lands at 900+192 = 1092, past 1024. On the next screen the window runs from
    // 1220 to 1439, past 1280. On the widest it ends at 1540+219 = 1759, inside 1920.
    run.visits.push_back(message(3, relative(900, 10, 219, 117)));
    NoResources resources;
    const std::vector<Problem> problems = placementProblems(run, kVideo, defaultScreens(), resources);
    // ASSERT stops the test here if the list is not as expected, so problems[0] below is not read
    // from an empty vector.
    ASSERT_EQ(codes(problems), (std::vector<std::string>{"off-screen@3"}));
    EXPECT_EQ(problems[0].file, "3.rtf");
    EXPECT_EQ(problems[0].line, 5);
    EXPECT_NE(problems[0].message.find("1024x768 at (1092, 154) 219x117"), std::string::npos);
    EXPECT_NE(problems[0].message.find("1280x1024"), std::string::npos);
    EXPECT_EQ(problems[0].message.find("1920x1080"), std::string::npos);
}

TEST(OffScreen, PicturesStandInScreenCoordinates)
{
    Playthrough run;
    FrameVisit visit = message(4, relative(0, 0, 100, 100));
    // The right edge is at 1000+100 = 1100, outside 1024 but inside 1280. Were the video's corner
    // added, it would reach 1420 on the 1280 screen, and the last expectation would fail.
    visit.pictures.push_back(ShownPicture{"a.bmp", WindowPlace{{1000, false}, {10, false}, 100, 100, "4.rtf", 13}});
    run.visits.push_back(visit);
    NoResources resources;
    const std::vector<Problem> problems = placementProblems(run, kVideo, defaultScreens(), resources);
    ASSERT_EQ(codes(problems), (std::vector<std::string>{"off-screen@4"}));
    EXPECT_NE(problems[0].message.find("\"a.bmp\""), std::string::npos);
    EXPECT_NE(problems[0].message.find("1024x768 at (1000, 10)"), std::string::npos);
    EXPECT_EQ(problems[0].message.find("1280x1024"), std::string::npos);
}

TEST(OffScreen, AWindowLeftWhereItWasIsReportedOnce)
{
    Playthrough run;
    run.visits.push_back(message(3, relative(900, 10, 219, 117)));
    // Same place at a later frame: the one problem keeps the frame where the window first stood
    // there.
    run.visits.push_back(message(7, relative(900, 10, 219, 117)));
    NoResources resources;
    EXPECT_EQ(codes(placementProblems(run, kVideo, defaultScreens(), resources)),
              (std::vector<std::string>{"off-screen@3"}));
}

// The spot is measured from the video's corner, like the window. The action must be set after
// message(), which sets it to Space.
FrameVisit clickAt(Point spot, WindowPlace info)
{
    FrameVisit visit = message(6, std::move(info));
    visit.action = ViewerAction::Click;
    visit.spot = spot;
    return visit;
}

TEST(ClickCovered, SpotUnderTheMessageWithNothingLeftToClick)
{
    Playthrough run;
    // Window and spot move together with the video, so the window covers the spot on each screen,
    // and still a single problem is expected.
    run.visits.push_back(clickAt({100, 100}, relative(0, 0, 300, 300)));
    NoResources resources;
    const std::vector<Problem> problems = placementProblems(run, kVideo, defaultScreens(), resources);
    ASSERT_EQ(codes(problems), (std::vector<std::string>{"click-covered@6"}));
    EXPECT_NE(problems[0].message.find("nothing around it can be clicked"), std::string::npos);
}

TEST(ClickCovered, PartlyCoveredBoxLeavesItsOpenPixels)
{
    Playthrough run;
    // The window's right edge runs through the spot's column: the box's 24
    // columns to the right stay open, 29 pixels each.
    run.visits.push_back(clickAt({100, 100}, relative(0, 0, 101, 300)));
    NoResources resources;
    const std::vector<Problem> problems = placementProblems(run, kVideo, {{1024, 768}}, resources);
    ASSERT_EQ(codes(problems), (std::vector<std::string>{"click-covered@6"}));
    // The box is 24+1+24 = 49 columns of 29 pixels, 1421 in all. The window covers columns 0 to
    // 100, which leaves 24*29 = 696.
    EXPECT_NE(problems[0].message.find("696 of the 1421 pixels"), std::string::npos);
}

TEST(ClickCovered, SpotBesideTheWindowsIsFine)
{
    Playthrough run;
    run.visits.push_back(clickAt({400, 400}, relative(0, 0, 300, 300)));
    NoResources resources;
    EXPECT_TRUE(placementProblems(run, kVideo, defaultScreens(), resources).empty());
}

TEST(ClickCovered, ArrowsAndPicturesLetClicksThrough)
{
    // An arrow points at the spot, its tip on it; a picture lies over it
    // (the spot is at (592, 544) on the screen).
    Playthrough run;
    FrameVisit visit = clickAt({400, 400}, relative(0, 0, 10, 10));
    visit.arrow = relative(399, 399, 2, 2);
    visit.arrowName = "ARR";
    visit.pictures.push_back(ShownPicture{"a.bmp", WindowPlace{{550, false}, {500, false}, 100, 100, "6.rtf", 13}});
    run.visits.push_back(visit);
    NoResources resources;
    resources.shape = ArrowShape{Size{2, 2}, {true, true, true, true}};
    // One screen is enough, and it has to be this one: the picture stays put while the spot moves
    // with the video, so on a larger screen the picture would no longer lie over it.
    EXPECT_TRUE(placementProblems(run, kVideo, {{1024, 768}}, resources).empty());
}

} // namespace

namespace {

TEST(VideoSize, WarnsForEachScreenSmallerThanTheVideoAndNamesFit)
{
    // The screen of exactly the video's size draws no warning, and neither does the larger one.
    const std::vector<Size> screens{{1366, 768}, {1920, 1080}, {1280, 1024}, {2560, 1440}};
    const std::vector<Problem> problems = videoSizeProblems("/d/1.avi", {1920, 1080}, screens);
    ASSERT_EQ(problems.size(), 2u);  // 1366x768 too small both ways, 1280x1024 too narrow
    for (const Problem& p : problems) {
        EXPECT_EQ(p.code, "video-larger-than-screen");
        EXPECT_EQ(p.file, "/d/1.avi");
        EXPECT_EQ(p.severity, Severity::Warning);
        EXPECT_NE(p.message.find("--fit"), std::string::npos) << p.message;
    }
    // Problems follow the order of the screens passed in.
    EXPECT_NE(problems[0].message.find("1366x768"), std::string::npos) << problems[0].message;
    EXPECT_NE(problems[1].message.find("1280x1024"), std::string::npos) << problems[1].message;
    EXPECT_TRUE(videoSizeProblems("/d/1.avi", kVideo, defaultScreens()).empty());
}

} // namespace

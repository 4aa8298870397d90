// Where the stage stands: by default it holds the video and every window,
// arrow and picture as the player places them (pictures by their screen
// coordinates on the player's screen), with --screen it is that whole
// screen; and the keys a browser keeps for itself.
#include "export/lesson.h"
#include "export/webexport.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace pladeno;
using namespace pladeno::web;

namespace pladeno::web {

void PrintTo(const LessonRect& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

} // namespace pladeno::web

namespace {

Placed placed(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height)
{
    return Placed{LessonRect{left, top, width, height}, "media/x.png", ""};
}

WindowPlace place(std::int64_t left, bool leftVideo, std::int64_t top, bool topVideo, std::int64_t width,
                  std::int64_t height)
{
    return WindowPlace{Coord{left, leftVideo}, Coord{top, topVideo}, width, height, "x.rtf", 1};
}

} // namespace

TEST(Stage, HoldsTheVideoAndEveryWindowArrowAndPicture)
{
    Lesson lesson;
    lesson.video = {320, 240};
    EXPECT_EQ(stageAround(lesson), (LessonRect{0, 0, 320, 240})) << "nothing around the video";

    Visit inside;
    inside.window = LessonRect{10, 10, 100, 50};
    lesson.visits.push_back(inside);
    EXPECT_EQ(stageAround(lesson), (LessonRect{0, 0, 320, 240})) << "a window on the video adds nothing";

    Visit beside;
    beside.window = LessonRect{300, -30, 200, 90};        // past the right and the top
    beside.arrow = placed(-40, 100, 32, 32);               // left of the video
    beside.pictures = {placed(100, 230, 16, 30), placed(-500, -500, 0, 0)}; // below; an empty one
    lesson.visits.push_back(beside);
    EXPECT_EQ(stageAround(lesson), (LessonRect{-40, -30, 540, 290}));
}

TEST(Stage, OfAWholeScreenHoldsTheScreenAndTheVideoWhereItIsLarger)
{
    EXPECT_EQ(screenStage({1024, 768}, {352, 264}, {320, 240}), (LessonRect{-352, -264, 1024, 768}));
    EXPECT_EQ(screenStage({1024, 768}, {0, 0}, {1280, 720}), (LessonRect{0, 0, 1280, 768}));
}

// The exporter's own stage: windows and arrows relative to the video, a
// picture (and the window's first place) in screen coordinates of the
// player's screen, the video centred on it.
TEST(Stage, OfAnExportFollowsThePlayersPlaces)
{
    FrameVisit message;
    message.frame = 2;
    message.annotationFile = "demo/2.rtf";
    message.info = place(330, true, 10, true, 200, 90);
    message.infoFrame = 2;
    FrameVisit first;       // the window at its first place, 648, 364 on the screen
    first.frame = 3;
    first.annotationFile = "demo/3.rtf";
    first.info = place(648, false, 364, false, 219, 117);
    FrameVisit picture;
    picture.frame = 4;
    picture.annotationFile = "demo/4.rtf";
    picture.info = place(0, true, 0, true, 100, 50);
    picture.infoFrame = 4;
    picture.pictures = {ShownPicture{"p.png", place(10, false, 700, false, 32, 32)}};

    struct Case {
        const char* name;
        Size screen;
        bool wholeScreen;
        Size video;
        LessonRect stage;
    };
    const Case cases[] = {
        // 320 x 240 on 1024 x 768 stands at 352, 264: the first window at
        // 296, 100 (its designed outer size 225 x 141), the picture at -342, 436.
        {"default", {1024, 768}, false, {320, 240}, {-342, 0, 872, 468}},
        {"whole screen", {1024, 768}, true, {320, 240}, {-352, -264, 1024, 768}},
        // A video larger than the screen fills it: screen coordinates are video pixels.
        {"video larger than the screen", {1024, 768}, false, {1280, 1024}, {0, 0, 1280, 1024}},
        {"another screen", {800, 600}, true, {320, 240}, {-240, -180, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LessonSource source;
        source.video = c.video;
        source.encoded = c.video;
        source.timing.frames = 10;
        source.timing.rate = 10;
        source.timing.scale = 1;
        source.screen = c.screen;
        source.wholeScreen = c.wholeScreen;
        source.annotationBytes = [](const std::string&) { return std::string("Hello"); };
        source.picture = [](const std::string&) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            return image;
        };
        std::map<std::string, QByteArray> media;
        const Lesson lesson = lessonFromVisits({message, first, picture}, source, media);
        ASSERT_EQ(lesson.visits.size(), 3u);
        ASSERT_EQ(lesson.visits[2].pictures.size(), 1u);
        EXPECT_EQ(lesson.stage, c.stage);
    }
}


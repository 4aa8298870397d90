// Applying a parameter block's settings to what the playthrough carries:
// each setting changes exactly its own part, the loading settings ask for
// the load, and a setting that does not convert changes nothing and fails
// with the player's message.
#include "demo/carriedsettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pladeno;

namespace {

using Change = std::function<void(CarriedSettings&)>;

AnnotationSetting setting(SettingKind kind, std::int64_t number, std::string text = {})
{
    return AnnotationSetting{kind, 7, number, std::move(text), std::nullopt};
}

struct ApplyCase {
    const char* name;
    AnnotationSetting setting;
    CarriedStep::Action action;
    Change expected;  // from the first settings to what the setting leaves
    Change before = [](CarriedSettings&) {};
};

class Apply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(Apply, ChangesOnlyItsOwnPart)
{
    const ApplyCase& c = GetParam();
    CarriedSettings carried;
    c.before(carried);
    CarriedSettings expected = carried;
    c.expected(expected);
    const CarriedStep step = carried.apply(c.setting);
    EXPECT_EQ(step.action, c.action);
    EXPECT_EQ(step.message, "");
    EXPECT_EQ(carried, expected);
}

using K = SettingKind;
using A = CarriedStep::Action;

INSTANTIATE_TEST_SUITE_P(
    Table, Apply,
    ::testing::Values(
        ApplyCase{"Colour", setting(K::EditorColor, 0xFF), A::None, [](auto& s) { s.color = 0xFF; }},
        ApplyCase{"CaptionAsWritten", setting(K::Caption, 0, " Step\xe9 "), A::None,
                  [](auto& s) { s.caption = " Step\xe9 "; }},
        // The window's place is relative to the video once a block gives it.
        ApplyCase{"TopRelative", setting(K::Top, -10), A::None, [](auto& s) { s.infoTop = {-10, true}; }},
        ApplyCase{"LeftRelative", setting(K::Left, 20), A::None, [](auto& s) { s.infoLeft = {20, true}; }},
        ApplyCase{"Height", setting(K::Height, 50), A::None, [](auto& s) { s.infoHeight = 50; }},
        ApplyCase{"Width", setting(K::Width, 60), A::None, [](auto& s) { s.infoWidth = 60; }},
        ApplyCase{"ArrowName", setting(K::GraphicName, 0, "ANW"), A::None, [](auto& s) { s.graphicName = "ANW"; }},
        ApplyCase{"ArrowLeftRelative", setting(K::GraphicLeft, 3), A::None,
                  [](auto& s) { s.graphicLeft = {3, true}; }},
        ApplyCase{"ArrowTopRelative", setting(K::GraphicTop, 4), A::None, [](auto& s) { s.graphicTop = {4, true}; }},
        ApplyCase{"ArrowColour", setting(K::GraphicColor, 0, "R"), A::None, [](auto& s) { s.graphicColor = "R"; }},
        // An empty colour loads nothing and hides the arrow from here on.
        ApplyCase{"EmptyArrowColour", setting(K::GraphicColor, 0, ""), A::None,
                  [](auto& s) { s.graphicColor = ""; }, [](auto& s) { s.graphicColor = "R"; }},
        ApplyCase{"LoadArrow", setting(K::LoadArrow, 0), A::LoadArrow, [](auto&) {}},
        ApplyCase{"InteractiveOn", setting(K::Interactive, 1), A::None, [](auto& s) { s.interactive = true; }},
        ApplyCase{"InteractiveOff", setting(K::Interactive, 0), A::None, [](auto& s) { s.interactive = false; },
                  [](auto& s) { s.interactive = true; }},
        ApplyCase{"PictureName", setting(K::PictureFile, 0, "p.bmp"), A::None,
                  [](auto& s) { s.pictureName = "p.bmp"; }},
        // A picture's place is on the screen, not on the video.
        ApplyCase{"PictureLeft", setting(K::PictureLeft, -3), A::None, [](auto& s) { s.pictureLeft = -3; }},
        ApplyCase{"PictureTop", setting(K::PictureTop, 5), A::None, [](auto& s) { s.pictureTop = 5; }},
        ApplyCase{"PictureWidth", setting(K::PictureWidth, 32), A::None, [](auto& s) { s.pictureWidth = 32; }},
        ApplyCase{"PictureHeight", setting(K::PictureHeight, 16), A::None, [](auto& s) { s.pictureHeight = 16; }},
        ApplyCase{"PictureTransparent", setting(K::PictureTransparent, 1), A::None,
                  [](auto& s) { s.pictureTransparent = true; }},
        ApplyCase{"LoadPicture", setting(K::LoadPicture, 0), A::LoadPicture, [](auto&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CarriedSettingsTest, StartsAsThePlayersWindowsDo)
{
    const CarriedSettings first;
    EXPECT_EQ(first.caption, "Information");
    EXPECT_EQ(first.color, 0x80000005u);
    EXPECT_EQ(first.infoLeft, (Coord{648, false}));
    EXPECT_EQ(first.infoTop, (Coord{364, false}));
    EXPECT_EQ(first.infoWidth, std::nullopt);
    EXPECT_EQ(first.infoHeight, std::nullopt);
    // An arrow loaded before any block places it stands at the screen's corner.
    EXPECT_EQ(first.graphicLeft, (Coord{0, false}));
    EXPECT_FALSE(first.arrowWanted());
    EXPECT_FALSE(first.interactive);
}

TEST(CarriedSettingsTest, ASettingThatDoesNotConvertFailsAndChangesNothing)
{
    for (const SettingKind kind : {K::EditorColor, K::Top, K::Interactive, K::PictureWidth}) {
        CarriedSettings carried;
        AnnotationSetting bad = setting(kind, 99);
        bad.error = "'x9' is not a valid integer value";
        EXPECT_EQ(carried.apply(bad), (CarriedStep{A::Fail, "'x9' is not a valid integer value"}));
        EXPECT_EQ(carried, CarriedSettings());
    }
}

// The settings of a read file in order: the one that fails is the last, and
// all before it stay applied.
TEST(CarriedSettingsTest, AFileAppliesUpToItsFailingSetting)
{
    const AnnotationFile file = readAnnotationFile(
        "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nA\r\nTOP\r\n5\r\nLEFT\r\nfive\r\nHEIGHT\r\n9\r\n");
    ASSERT_NE(file.failure(), nullptr);
    CarriedSettings carried;
    CarriedStep last;
    for (const AnnotationSetting& s : file.settings)
        last = carried.apply(s);
    EXPECT_EQ(last, (CarriedStep{A::Fail, "'five' is not a valid integer value"}));
    EXPECT_EQ(carried.color, 0x000000FFu);
    EXPECT_EQ(carried.caption, "A");
    EXPECT_EQ(carried.infoTop, (Coord{5, true}));
    EXPECT_EQ(carried.infoLeft, (Coord{648, false}));
    EXPECT_EQ(carried.infoHeight, std::nullopt);
}

TEST(CoordTest, VideoRelativeValuesWrapRoundIn32Bits)
{
    EXPECT_EQ((Coord{-5, true}).onScreen(100), 95);
    EXPECT_EQ((Coord{5, false}).onScreen(100), 5);
    EXPECT_EQ((Coord{2147483647, true}).onScreen(1), -2147483647 - 1);
    EXPECT_EQ((Coord{-2147483648LL, false}).onScreen(7), -2147483647 - 1);
}

} // namespace

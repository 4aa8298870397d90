// The annotation file reader and colour text, as tables over annotation file
// texts: every setting the reader gives, in order, with the line it came
// from, and the setting that fails with its exact message.
#include "demo/annotationfile.h"
#include "demo/colortext.h"
#include "base/errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace pladeno;

namespace {

// "<line>: <kind> <value>", or "<line>: <kind> fails" for a setting with an error.
std::string describe(const AnnotationSetting& setting)
{
    // The lambdas read the setting by reference, and flags share the number field with integers:
    // zero is off, anything else is on.
    auto flag = [&](const char* name) { return std::string(name) + (setting.number ? " on" : " off"); };
    auto number = [&](const char* name) { return std::string(name) + " " + std::to_string(setting.number); };
    auto text = [&](const char* name) { return std::string(name) + " '" + setting.text + "'"; };
    auto what = [&]() -> std::string {
        switch (setting.kind) {
        // Colours print as eight hex digits to match the form of the expected strings. With the
        // dollar sign and the closing zero byte that takes ten of the sixteen bytes, and snprintf
        // would cut a longer value short instead of writing past the buffer.
        case SettingKind::EditorColor: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "$%08llX", static_cast<unsigned long long>(setting.number));
            return std::string("EditorColor ") + hex;
        }
        case SettingKind::Caption: return text("Caption");
        case SettingKind::Top: return number("Top");
        case SettingKind::Left: return number("Left");
        case SettingKind::Height: return number("Height");
        case SettingKind::Width: return number("Width");
        case SettingKind::GraphicName: return text("GraphicName");
        case SettingKind::GraphicLeft: return number("GraphicLeft");
        case SettingKind::GraphicTop: return number("GraphicTop");
        case SettingKind::GraphicColor: return text("GraphicColor");
        // LoadArrow and LoadPicture carry no value. They mark the point where the settings before
        // them take effect, so the tables check their position.
        case SettingKind::LoadArrow: return "LoadArrow";
        case SettingKind::Interactive: return flag("Interactive");
        case SettingKind::PictureFile: return text("PictureFile");
        case SettingKind::PictureLeft: return number("PictureLeft");
        case SettingKind::PictureTop: return number("PictureTop");
        case SettingKind::PictureWidth: return number("PictureWidth");
        case SettingKind::PictureHeight: return number("PictureHeight");
        case SettingKind::PictureTransparent: return flag("PictureTransparent");
        case SettingKind::LoadPicture: return "LoadPicture";
        }
        // Reached for a kind that matches no case. With no default label above, a compiler can
        // still warn when a new SettingKind is not handled here.
        return "?";
    };
    std::string kind = what();
    // A failed setting has no usable value, so the text is cut at its first space and the value
    // dropped: "Top 0" becomes "Top fails". A kind without a space is kept whole, because find
    // then gives npos.
    if (setting.error)
        kind = kind.substr(0, kind.find(' ')) + " fails";
    return std::to_string(setting.line) + ": " + kind;
}

std::string crlf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// nothing but letters, digits and underscores.
struct ReadCase {
    const char* name;
    std::string file;
    // Every setting in order; a failing one (only ever the last) as "fails".
    std::vector<std::string> settings;
    // Must be set exactly when the last entry of settings ends in "fails", since the test decides
    // from this field whether a failure is expected.
    std::string error;  // the failing setting's message; empty: none fails
};

// GoogleTest finds this by the argument's type and uses it to print the parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kNoSettings;

std::vector<ReadCase> readCases()
{
    // After the nine slots comes the IM line. If it contains IM, Interactive is on and the picture
    // name is looked for on the next line; if not, Interactive is off and the same line is tried
    // as the picture name. A name that passes is followed by left, top, width, height and a line
    // for Trans. Lines past the end of the file read as empty: an absent slot accepts that, a
    // number or colour fails on it. To add a row, count lines from 1 and expect nothing after a
    // failure.
    return {
        {"EveryParameterGiven",
         crlf({"EDCOLOR", "clSkyBlue", "EDTITLE", " Hello there ", "TOP", "10", "LEFT", "-20", "HEIGHT", "200",
               "WIDTH", "$12C", "GraphicName", "AU", "GraphicLeft", "5", "GraphicTop", "6", "GraphicColor",
               "\t R \t", "IM", "photo.bmp", "1", "2", "30", "40", "Trans"}),
         {"2: EditorColor $00FFFBF0", "4: Caption ' Hello there '", "6: Top 10", "8: Left -20", "10: Height 200",
          "12: Width 300", "14: GraphicName 'AU'", "16: GraphicLeft 5", "18: GraphicTop 6", "20: GraphicColor 'R'",
          "20: LoadArrow", "21: Interactive on", "22: PictureFile 'photo.bmp'", "23: PictureLeft 1",
          "24: PictureTop 2", "25: PictureWidth 30", "26: PictureHeight 40", "27: PictureTransparent on",
          "27: LoadPicture"},
         ""},
        {"AbsentParametersWithFillerLines",
         crlf({"EDCOLOR", "0", "", "TOP", "7", "", "", "", "", "", "", "", "x.bmp", "1", "2", "3", "4", ""}),
         {"2: EditorColor $00000000", "5: Top 7", "13: Interactive off", "13: PictureFile 'x.bmp'",
          "14: PictureLeft 1", "15: PictureTop 2", "16: PictureWidth 3", "17: PictureHeight 4",
          "18: PictureTransparent off", "18: LoadPicture"},
         ""},
        // TOP left out without a filler: LEFT's name line is used up as an
        // absent TOP, its value line as an absent LEFT; HEIGHT reads right again.
        {"AbsentParameterWithoutFillerShiftsOneSlot",
         crlf({"EDCOLOR", "clRed", "", "LEFT", "20", "HEIGHT", "99", "", "", "", "", "", "no picture"}),
         {"2: EditorColor $000000FF", "7: Height 99", "13: Interactive off"}, ""},
        // The file ends with line 13; the IM slot reads the empty line 14 past it.
        {"NameInsideALongerWordCounts",
         crlf({"EDCOLOR", "clRed", "", "STOP", "15", "CLEFT:", "16", "", "", "", "", "", ""}),
         {"2: EditorColor $000000FF", "5: Top 15", "7: Left 16", "14: Interactive off"}, ""},
        {"NameInOtherLetterCaseIsAbsent",
         crlf({"EDCOLOR", "clRed", "EdTitle", "Top", "15", "", "", "graphicname", "AU", "", "graphiccolor",
               "im", "photo.bmp", "1"}),
         {"2: EditorColor $000000FF", "12: Interactive off"}, ""},
        {"FileEndsInsideABlockAtATextSlot", "EDCOLOR\r\nclRed\r\nEDTITLE\r\nT",
         {"2: EditorColor $000000FF", "4: Caption 'T'", "13: Interactive off"}, ""},
        {"FileEndsAfterANumberName", "EDCOLOR\r\nclRed\r\n\r\nTOP", {"2: EditorColor $000000FF", "5: Top fails"},
         "'' is not a valid integer value"},
        {"FileEndsAtTheColourLine", "text\r\nEDCOLOR", {"3: EditorColor fails"}, "'' is not a valid integer value"},
        {"LineFeedsAloneMakeOneLine", "EDCOLOR\nclRed\nEDTITLE\nT\n", {"2: EditorColor fails"},
         "'' is not a valid integer value"},
        {"CtrlZEndsTheText", "EDCOLOR\r\nclRed\r\nEDTITLE\r\nT\x1a\r\nTOP\r\n5\r\n",
         {"2: EditorColor $000000FF", "4: Caption 'T'", "13: Interactive off"}, ""},
        // The IM line holds no picture name: the next line is the picture line.
        {"ImInsideAPictureNameTurnsInteractiveOn",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "ANIM.BMP", "photo.bmp", "1", "2", "3", "4",
               ""}),
         {"2: EditorColor $000000FF", "12: Interactive on", "13: PictureFile 'photo.bmp'", "14: PictureLeft 1",
          "15: PictureTop 2", "16: PictureWidth 3", "17: PictureHeight 4", "18: PictureTransparent off",
          "18: LoadPicture"},
         ""},
        {"ImInsideAPictureNameThenNoPicture",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "ANIM.BMP", "1", "2"}),
         {"2: EditorColor $000000FF", "12: Interactive on"}, ""},
        {"PictureLineWithASuffixPasses",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "x.bmp.txt", "1", "2", "3", "4", "Trans"}),
         {"2: EditorColor $000000FF", "12: Interactive off", "12: PictureFile 'x.bmp.txt'", "13: PictureLeft 1",
          "14: PictureTop 2", "15: PictureWidth 3", "16: PictureHeight 4", "17: PictureTransparent on",
          "17: LoadPicture"},
         ""},
        // The picture line that fails is used up; the lines after it are
        // ordinary lines, so the next EDCOLOR starts a second block.
        {"PictureLineThatFailsEndsTheBlock",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "x.gif", "EDCOLOR", "clBlue", "", "", "", "",
               "", "", "", "", "", "IM", "x.jpeg"}),
         {"2: EditorColor $000000FF", "12: Interactive off", "14: EditorColor $00FF0000", "24: Interactive on"},
         ""},
        {"FailedPictureLineIsNotABlockStart",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "EDCOLOR", "clBlue", "", "", ""}),
         {"2: EditorColor $000000FF", "12: Interactive off"}, ""},
        {"FolderOfAPictureLineIsDropped",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "D:\\pics\\a.bmp", "1", "2", "3", "4", "",
               "EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "../../etc/B.Png", "1", "2", "3", "4", "",
               "EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "C:clip.wmf ", "1", "2", "3", "4", ""}),
         {"2: EditorColor $000000FF", "12: Interactive off", "12: PictureFile 'a.bmp'", "13: PictureLeft 1",
          "14: PictureTop 2", "15: PictureWidth 3", "16: PictureHeight 4", "17: PictureTransparent off",
          "17: LoadPicture",
          "19: EditorColor $000000FF", "29: Interactive off", "29: PictureFile 'B.Png'", "30: PictureLeft 1",
          "31: PictureTop 2", "32: PictureWidth 3", "33: PictureHeight 4", "34: PictureTransparent off",
          "34: LoadPicture",
          "36: EditorColor $000000FF", "46: Interactive off", "46: PictureFile 'clip.wmf '", "47: PictureLeft 1",
          "48: PictureTop 2", "49: PictureWidth 3", "50: PictureHeight 4", "51: PictureTransparent off",
          "51: LoadPicture"},
         ""},
        {"PictureNumberThatIsNotAnInteger",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "photo.emf", "1", "2", "30 ", "4", "Trans"}),
         {"2: EditorColor $000000FF", "12: Interactive off", "12: PictureFile 'photo.emf'", "13: PictureLeft 1",
          "14: PictureTop 2", "15: PictureWidth fails"},
         "'30 ' is not a valid integer value"},
        // The arrow comes before the IM slot: an error further on leaves it
        // among the settings read.
        {"ArrowLoadsBeforeTheRestOfTheBlockFails",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "GraphicColor", "Y", "x.JPG", "left"}),
         {"2: EditorColor $000000FF", "12: GraphicColor 'Y'", "12: LoadArrow", "13: Interactive off",
          "13: PictureFile 'x.JPG'", "14: PictureLeft fails"},
         "'left' is not a valid integer value"},
        {"BlankGraphicColorLoadsNoArrow",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "GraphicName", "AU ", "", "", "GraphicColor", "   ", ""}),
         {"2: EditorColor $000000FF", "9: GraphicName 'AU '", "13: GraphicColor ''", "14: Interactive off"}, ""},
        // The second block's IM slot takes line 30; its picture line is the
        // empty line 31 past the end.
        {"TwoBlocksInFileOrder",
         crlf({"{\\rtf1 Hello}", "EDCOLOR", "clRed", "EDTITLE", "First", "TOP", "1", "", "", "", "", "", "", "",
               "", "between", "text EDCOLOR text", "clLime", "EDTITLE", "Second", "", "LEFT", "2", "", "", "", "",
               "", "", "IM"}),
         {"3: EditorColor $000000FF", "5: Caption 'First'", "7: Top 1", "15: Interactive off",
          "18: EditorColor $0000FF00", "20: Caption 'Second'", "23: Left 2", "30: Interactive on"},
         ""},
        {"NoBlock", crlf({"{\\rtf1 Hello}", "EDCOLO R", "clRed"}), kNoSettings, ""},
        {"EmptyFile", "", kNoSettings, ""},
        {"InvalidColourStopsAtOnce", crlf({"EDCOLOR", "clRed ", "EDTITLE", "T"}), {"2: EditorColor fails"},
         "'clRed ' is not a valid integer value"},
        // Nothing of a later block is read once a setting has failed.
        {"NumberWithATrailingSpace", crlf({"EDCOLOR", "clRed", "EDTITLE", "T", "TOP", "12 ", "EDCOLOR", "clBlue"}),
         {"2: EditorColor $000000FF", "4: Caption 'T'", "6: Top fails"}, "'12 ' is not a valid integer value"},
        {"EmptyValueLine", crlf({"EDCOLOR", "clRed", "", "", "", "HEIGHT", ""}),
         {"2: EditorColor $000000FF", "7: Height fails"}, "'' is not a valid integer value"},
    };
}

// The fixture holds no state. It exists so that TEST_P can run its body once for each ReadCase.
class AnnotationFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(AnnotationFileRead, SettingsInOrderThenTheFailure)
{
    const ReadCase& c = GetParam();
    const AnnotationFile file = readAnnotationFile(c.file);
    // The file keeps its input unchanged, including whatever follows a Ctrl-Z, although no
    // settings are read from there.
    EXPECT_EQ(file.bytes, c.file);
    std::vector<std::string> settings;
    for (const AnnotationSetting& setting : file.settings)
        settings.push_back(describe(setting));
    // Comparing whole lists of text checks order, line numbers and values in one step, and a
    // mismatch prints both lists in readable form.
    EXPECT_EQ(settings, c.settings);
    if (c.error.empty()) {
        EXPECT_EQ(file.failure(), nullptr);
    } else {
        // ASSERT is needed because the lines below dereference the pointer, and a null one would
        // crash the whole test program.
        ASSERT_NE(file.failure(), nullptr);
        // Compares addresses, not contents: failure() must point at the last element of settings
        // itself. The pointer is therefore good only as long as that vector lives and is not
        // changed.
        EXPECT_EQ(file.failure(), &file.settings.back());
        EXPECT_EQ(file.failure()->error, c.error);
    }
}

// Names each test after its row instead of its index, so a row can be added or moved without
// renaming the others, and one row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, AnnotationFileRead, ::testing::ValuesIn(readCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What counts is the part after the last slash, backslash or colon, whichever system the path was
// written for. A path that ends in a separator gives an empty name, and spaces at either end stay
// part of the name.
TEST(AnnotationFile, PictureFileNamePart)
{
    EXPECT_EQ(pictureFileName("photo.bmp"), "photo.bmp");
    EXPECT_EQ(pictureFileName("D:\\pics\\a.bmp"), "a.bmp");
    EXPECT_EQ(pictureFileName("C:a.bmp"), "a.bmp");
    EXPECT_EQ(pictureFileName("../../etc/x.bmp"), "x.bmp");
    EXPECT_EQ(pictureFileName("/abs/x.bmp\\"), "");
    EXPECT_EQ(pictureFileName(" spaced name.bmp "), " spaced name.bmp ");
}

// An empty value means the text must be refused, which keeps refusal apart from zero, a valid
// colour.
struct ColorCase {
    const char* text;
    std::optional<std::uint32_t> value;
};

TEST(ColorText, NamesThenIntegerText)
{
    // Values hold blue, green and red from the high byte down, so clRed is 0x000000FF and clNavy
    // 0x00800000. System colours have the top bit set, with their index in the low byte. Names
    // match in either letter case but must be the whole text, without spaces around them. Other
    // text is read as an integer, where $ and 0x mean hex, a leading space is allowed and a
    // trailing one is not, and -1 wraps to 0xFFFFFFFF.
    const ColorCase cases[] = {
        {"clskyblue", 0x00FFFBF0u},
        {"CLCREAM", 0x00A6CAF0u},
        {"clMoneyGreen", 0x00C0DCC0u},
        {"clRed", 0x000000FFu},
        {"clAqua", 0x00FFFF00u},
        {"clNavy", 0x00800000u},
        {"CLINFOBK", 0x80000018u},
        {"clScrollBar", 0x80000000u},
        {"clWindow", 0x80000005u},
        {"clBtnFace", 0x8000000Fu},
        {"cl3ddkshadow", 0x80000015u},
        {"$00FF0000", 0x00FF0000u},
        {"$80000005", 0x80000005u},
        {" 255", 0x000000FFu},
        {"-1", 0xFFFFFFFFu},
        {"0x00ff00", 0x0000FF00u},
        {"clRed ", std::nullopt},
        {" clRed", std::nullopt},
        {"clGrey", std::nullopt},
        {"clNone", std::nullopt},
        {"", std::nullopt},
        {"255 ", std::nullopt},
        // Only a to z fold: a Latin-1 capital is another letter.
        {"cl\xC4qua", std::nullopt},
    };
    for (const ColorCase& c : cases) {
        // Adds the text to the message of any failure in this round, since the expectations below
        // do not say which row they belong to.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tryParseColorText(c.text), c.value);
        if (c.value) {
            // Both functions must agree on each row: where one gives a value the other returns the
            // same, and where one gives nothing the other throws.
            EXPECT_EQ(parseColorText(c.text), *c.value);
        } else {
            try {
                parseColorText(c.text);
                // Reached when parseColorText returns instead of throwing. It records a failure
                // without leaving the loop, so the remaining rows still run.
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                // The message quotes the text exactly as given, so a trailing space, as in 'clRed
                // ', stays visible.
                EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
    }
}

} // namespace

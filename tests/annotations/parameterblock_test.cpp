// The parameter block scan and colour text, as tables over annotation file
// texts: every step the scan hands on, in order, and the error that stops it.
#include "annotations/colortext.h"
#include "annotations/parameterblock.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace pladeno;

namespace {

// The scan puts this folder straight before the picture's name, so it needs its closing slash. The
// PictureFile steps in the tables spell the same path out, so change both together.
constexpr const char* kProgramFolder = "/opt/pladeno/";

// Turns one step into a line of text, so that a whole scan compares as a list of strings and a
// failed test prints readable steps. The step alone decides whether the action's number or its
// text is shown.
std::string describe(const BlockAction& action)
{
    // Zero reads as off and any other number as on.
    auto flag = [&](const char* name) { return std::string(name) + (action.number ? " on" : " off"); };
    auto number = [&](const char* name) { return std::string(name) + " " + std::to_string(action.number); };
    // The quotes make spaces at either end visible: 'AU ' and 'AU' are different results.
    auto text = [&](const char* name) { return std::string(name) + " '" + action.text + "'"; };
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a step is added.
    switch (action.step) {
    case BlockStep::EditorColor: {
        char hex[16];
        // Padding to eight digits gives each colour one spelling: clRed, 0xFF, becomes $000000FF.
        // The cast matches the llX conversion whatever integer type the number has.
        std::snprintf(hex, sizeof hex, "$%08llX", static_cast<unsigned long long>(action.number));
        return std::string("EditorColor ") + hex;
    }
    case BlockStep::Caption: return text("Caption");
    case BlockStep::Top: return number("Top");
    case BlockStep::Left: return number("Left");
    case BlockStep::Height: return number("Height");
    case BlockStep::Width: return number("Width");
    case BlockStep::GraphicName: return text("GraphicName");
    case BlockStep::GraphicLeft: return number("GraphicLeft");
    case BlockStep::GraphicTop: return number("GraphicTop");
    case BlockStep::GraphicColor: return text("GraphicColor");
    // This step and LoadPicture print their name alone, so the tables check only that they come,
    // and where in the order.
    case BlockStep::LoadArrow: return "LoadArrow";
    case BlockStep::Interactive: return flag("Interactive");
    case BlockStep::PictureFile: return text("PictureFile");
    case BlockStep::PictureLeft: return number("PictureLeft");
    case BlockStep::PictureTop: return number("PictureTop");
    case BlockStep::PictureWidth: return number("PictureWidth");
    case BlockStep::PictureHeight: return number("PictureHeight");
    case BlockStep::PictureTransparent: return flag("PictureTransparent");
    case BlockStep::LoadPicture: return "LoadPicture";
    }
    // Reached only by a value that is none of the cases above.
    return "?";
}

// Stands in for the real receiver of the steps: it keeps each one as text and can be told to fail
// at a chosen step.
class Recorder : public BlockApplier {
public:
    void apply(const BlockAction& action) override
    {
        // Recorded before the possible throw, so the step that fails is the last one in the list.
        steps.push_back(describe(action));
        if (failAt && action.step == *failAt)
            throw Error("Resource AUX not found");
    }
    std::vector<std::string> steps;
    // While this is empty, apply never throws; otherwise it throws whenever that step arrives.
    std::optional<BlockStep> failAt;
};

// Every line gets CR LF, the last one too, so a final "" adds an empty line. Rows about a file
// that stops in mid-line, or about other line ends, write their bytes out instead.
std::string crlf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// One row of the scan table. The steps must match in full and in order, and they are expected even
// when an error follows, because steps applied before it stay applied.
struct ScanCase {
    const char* name;
    std::string file;
    std::vector<std::string> steps;
    std::string error;  // empty: the scan ends without one
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ScanCase. Without
// it a failure would print the struct's raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// For rows where nothing is applied: either no block starts, or the colour line, which is read
// first, does not parse.
const std::vector<std::string> kNoSteps;

// After EDCOLOR and its colour come nine slots, EDTITLE to GraphicColor, in fixed order. A slot
// takes two lines if the first contains its name, otherwise one, which is lost. The IM slot
// differs: a line without IM is not used up but read again as the picture line. In
// AbsentParametersWithFillerLines, "" is the absent EDTITLE, TOP and 7 give Top 7, seven empty
// lines pass LEFT to GraphicColor, and x.bmp gives both Interactive off and the picture file.
std::vector<ScanCase> scanCases()
{
    // Lines past the end of the file read as empty. A name slot then counts as absent, but a
    // number still due fails with '' in the message, which is why a file ending after EDTITLE and
    // T passes and one ending after TOP does not. When adding a row, count the filler lines: one
    // too few shifts every later slot.
    return {
        {"EveryParameterGiven",
         crlf({"EDCOLOR", "clSkyBlue", "EDTITLE", " Hello there ", "TOP", "10", "LEFT", "-20", "HEIGHT", "200",
               "WIDTH", "$12C", "GraphicName", "AU", "GraphicLeft", "5", "GraphicTop", "6", "GraphicColor",
               "\t R \t", "IM", "photo.bmp", "1", "2", "30", "40", "Trans"}),
         {"EditorColor $00FFFBF0", "Caption ' Hello there '", "Top 10", "Left -20", "Height 200", "Width 300",
          "GraphicName 'AU'", "GraphicLeft 5", "GraphicTop 6", "GraphicColor 'R'", "LoadArrow", "Interactive on",
          "PictureFile '/opt/pladeno/photo.bmp'", "PictureLeft 1", "PictureTop 2", "PictureWidth 30",
          "PictureHeight 40", "PictureTransparent on", "LoadPicture"},
         ""},
        {"AbsentParametersWithFillerLines",
         crlf({"EDCOLOR", "0", "", "TOP", "7", "", "", "", "", "", "", "", "x.bmp", "1", "2", "3", "4", ""}),
         {"EditorColor $00000000", "Top 7", "Interactive off", "PictureFile '/opt/pladeno/x.bmp'", "PictureLeft 1",
          "PictureTop 2", "PictureWidth 3", "PictureHeight 4", "PictureTransparent off", "LoadPicture"},
         ""},
        // TOP left out without a filler: LEFT's name line is used up as an
        // absent TOP, its value line as an absent LEFT; HEIGHT reads right again.
        {"AbsentParameterWithoutFillerShiftsOneSlot",
         crlf({"EDCOLOR", "clRed", "", "LEFT", "20", "HEIGHT", "99", "", "", "", "", "", "no picture"}),
         {"EditorColor $000000FF", "Height 99", "Interactive off"}, ""},
        {"NameInsideALongerWordCounts",
         crlf({"EDCOLOR", "clRed", "", "STOP", "15", "CLEFT:", "16", "", "", "", "", "", ""}),
         {"EditorColor $000000FF", "Top 15", "Left 16", "Interactive off"}, ""},
        {"NameInOtherLetterCaseIsAbsent",
         crlf({"EDCOLOR", "clRed", "EdTitle", "Top", "15", "", "", "graphicname", "AU", "", "graphiccolor",
               "im", "photo.bmp", "1"}),
         {"EditorColor $000000FF", "Interactive off"}, ""},
        {"FileEndsInsideABlockAtATextSlot", "EDCOLOR\r\nclRed\r\nEDTITLE\r\nT",
         {"EditorColor $000000FF", "Caption 'T'", "Interactive off"}, ""},
        {"FileEndsAfterANumberName", "EDCOLOR\r\nclRed\r\n\r\nTOP", {"EditorColor $000000FF"},
         "'' is not a valid integer value"},
        {"FileEndsAtTheColourLine", "text\r\nEDCOLOR", kNoSteps, "'' is not a valid integer value"},
        {"LineFeedsAloneMakeOneLine", "EDCOLOR\nclRed\nEDTITLE\nT\n", kNoSteps, "'' is not a valid integer value"},
        {"CtrlZEndsTheText", "EDCOLOR\r\nclRed\r\nEDTITLE\r\nT\x1a\r\nTOP\r\n5\r\n",
         {"EditorColor $000000FF", "Caption 'T'", "Interactive off"}, ""},
        {"ImInsideAPictureNameTurnsInteractiveOn",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "ANIM.BMP", "photo.bmp", "1", "2", "3", "4",
               ""}),
         {"EditorColor $000000FF", "Interactive on", "PictureFile '/opt/pladeno/photo.bmp'", "PictureLeft 1",
          "PictureTop 2", "PictureWidth 3", "PictureHeight 4", "PictureTransparent off", "LoadPicture"},
         ""},
        {"ImInsideAPictureNameThenNoPicture",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "ANIM.BMP", "1", "2"}),
         {"EditorColor $000000FF", "Interactive on"}, ""},
        {"PictureLineWithASuffixPasses",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "x.bmp.txt", "1", "2", "3", "4", "Trans"}),
         {"EditorColor $000000FF", "Interactive off", "PictureFile '/opt/pladeno/x.bmp.txt'", "PictureLeft 1",
          "PictureTop 2", "PictureWidth 3", "PictureHeight 4", "PictureTransparent on", "LoadPicture"},
         ""},
        // The picture line that fails is used up; the lines after it are
        // ordinary lines, so the next EDCOLOR starts a second block.
        {"PictureLineThatFailsEndsTheBlock",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "x.gif", "EDCOLOR", "clBlue", "", "", "", "",
               "", "", "", "", "", "IM", "x.jpeg"}),
         {"EditorColor $000000FF", "Interactive off", "EditorColor $00FF0000", "Interactive on"}, ""},
        {"FailedPictureLineIsNotABlockStart",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "EDCOLOR", "clBlue", "", "", ""}),
         {"EditorColor $000000FF", "Interactive off"}, ""},
        {"FolderOfAPictureLineIsDropped",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "D:\\pics\\a.bmp", "1", "2", "3", "4", "",
               "EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "../../etc/B.Png", "1", "2", "3", "4", "",
               "EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "C:clip.wmf ", "1", "2", "3", "4", ""}),
         {"EditorColor $000000FF", "Interactive off", "PictureFile '/opt/pladeno/a.bmp'", "PictureLeft 1",
          "PictureTop 2", "PictureWidth 3", "PictureHeight 4", "PictureTransparent off", "LoadPicture",
          "EditorColor $000000FF", "Interactive off", "PictureFile '/opt/pladeno/B.Png'", "PictureLeft 1",
          "PictureTop 2", "PictureWidth 3", "PictureHeight 4", "PictureTransparent off", "LoadPicture",
          "EditorColor $000000FF", "Interactive off", "PictureFile '/opt/pladeno/clip.wmf '", "PictureLeft 1",
          "PictureTop 2", "PictureWidth 3", "PictureHeight 4", "PictureTransparent off", "LoadPicture"},
         ""},
        {"PictureNumberThatIsNotAnInteger",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "", "photo.emf", "1", "2", "30 ", "4", "Trans"}),
         {"EditorColor $000000FF", "Interactive off", "PictureFile '/opt/pladeno/photo.emf'", "PictureLeft 1",
          "PictureTop 2"},
         "'30 ' is not a valid integer value"},
        // The arrow is loaded before the IM slot is read: an error further on
        // leaves it loaded.
        {"ArrowLoadsBeforeTheRestOfTheBlockFails",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "", "", "", "GraphicColor", "Y", "x.JPG", "left"}),
         {"EditorColor $000000FF", "GraphicColor 'Y'", "LoadArrow", "Interactive off",
          "PictureFile '/opt/pladeno/x.JPG'"},
         "'left' is not a valid integer value"},
        {"BlankGraphicColorLoadsNoArrow",
         crlf({"EDCOLOR", "clRed", "", "", "", "", "", "GraphicName", "AU ", "", "", "GraphicColor", "   ", ""}),
         {"EditorColor $000000FF", "GraphicName 'AU '", "GraphicColor ''", "Interactive off"}, ""},
        {"TwoBlocksApplyInFileOrder",
         crlf({"{\\rtf1 Hello}", "EDCOLOR", "clRed", "EDTITLE", "First", "TOP", "1", "", "", "", "", "", "", "",
               "", "between", "text EDCOLOR text", "clLime", "EDTITLE", "Second", "", "LEFT", "2", "", "", "", "",
               "", "", "IM"}),
         {"EditorColor $000000FF", "Caption 'First'", "Top 1", "Interactive off", "EditorColor $0000FF00",
          "Caption 'Second'", "Left 2", "Interactive on"},
         ""},
        {"NoBlock", crlf({"{\\rtf1 Hello}", "EDCOLO R", "clRed"}), kNoSteps, ""},
        {"EmptyFile", "", kNoSteps, ""},
        {"InvalidColourStopsAtOnce", crlf({"EDCOLOR", "clRed ", "EDTITLE", "T"}), kNoSteps,
         "'clRed ' is not a valid integer value"},
        {"NumberWithATrailingSpace", crlf({"EDCOLOR", "clRed", "EDTITLE", "T", "TOP", "10 "}),
         {"EditorColor $000000FF", "Caption 'T'"}, "'10 ' is not a valid integer value"},
        {"EmptyValueLine", crlf({"EDCOLOR", "clRed", "", "", "", "HEIGHT", ""}), {"EditorColor $000000FF"},
         "'' is not a valid integer value"},
    };
}

// The body is empty because the fixture only carries the row type to TEST_P.
class ParameterBlockScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ParameterBlockScan, StepsInOrderThenError)
{
    const ScanCase& c = GetParam();
    // Declared outside the try block, so the steps recorded before an error can still be compared
    // after it.
    Recorder recorder;
    // Stays empty when the scan ends normally, which is how the rows mark that outcome.
    std::string error;
    try {
        ScanParameterBlocks(c.file, kProgramFolder, recorder);
    } catch (const Error& e) {
        error = e.what();
    }
    // Both checks are EXPECT, so a wrong step list does not hide a wrong error message.
    EXPECT_EQ(recorder.steps, c.steps);
    EXPECT_EQ(error, c.error);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Table, ParameterBlockScan, ::testing::ValuesIn(scanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterBlock, AnApplierErrorEndsTheScanThere)
{
    Recorder recorder;
    // The error comes from the applier here, not from the text, and must pass through the scan to
    // its caller.
    recorder.failAt = BlockStep::LoadArrow;
    // Five empty lines pass EDTITLE to WIDTH, two pass GraphicLeft and GraphicTop, and the X after
    // GraphicColor leads to LoadArrow. The IM line and the second block would add steps if the
    // scan went on.
    const std::string file = crlf({"EDCOLOR", "clRed", "", "", "", "", "", "GraphicName", "AU", "", "", "GraphicColor",
                                   "X", "IM", "EDCOLOR", "clBlue"});
    EXPECT_THROW(ScanParameterBlocks(file, kProgramFolder, recorder), Error);
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"EditorColor $000000FF", "GraphicName 'AU'",
                                                        "GraphicColor 'X'", "LoadArrow"}));
}

// What follows the last slash, backslash or colon is the name, whichever system's path style the
// file uses. A path ending in a separator gives an empty name, and spaces are kept.
TEST(ParameterBlock, PictureFileNamePart)
{
    EXPECT_EQ(PictureFileName("photo.bmp"), "photo.bmp");
    EXPECT_EQ(PictureFileName("D:\\pics\\a.bmp"), "a.bmp");
    EXPECT_EQ(PictureFileName("C:a.bmp"), "a.bmp");
    EXPECT_EQ(PictureFileName("../../etc/x.bmp"), "x.bmp");
    EXPECT_EQ(PictureFileName("/abs/x.bmp\\"), "");
    EXPECT_EQ(PictureFileName(" spaced name.bmp "), " spaced name.bmp ");
}

struct ColorCase {
    const char* text;
    // Empty when the text is neither a colour name nor an integer.
    std::optional<std::uint32_t> value;
};

TEST(ColorText, NamesThenIntegerText)
{
    // Red is the low byte and blue the third, so clRed is 0xFF and $00FF0000 is blue. System
    // colours have the top bit set above an index. Names match in either case but allow no space
    // around them, while integer text allows a leading space, not a trailing one. A negative
    // number wraps to 32 bits: -1 gives 0xFFFFFFFF.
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
        // Adds the row's text to any failure in this pass of the loop, since the rows share one
        // test.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tryParseColorText(c.text), c.value);
        // Both functions must agree on each row: where one returns a value the other returns the
        // same, and where one returns nothing the other throws.
        if (c.value) {
            EXPECT_EQ(parseColorText(c.text), *c.value);
        } else {
            // Written out instead of using EXPECT_THROW because the message is checked too.
            try {
                parseColorText(c.text);
                // Reached only if the call above returned. It records a failure for this row and
                // the loop goes on.
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                // The message quotes the text unchanged, spaces included, and speaks of an integer
                // even when the text looks like a colour name.
                EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
    }
}

} // namespace

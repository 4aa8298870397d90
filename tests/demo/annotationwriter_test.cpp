// The annotation file writer against the reader: blocks written slot by slot
// read back as the same settings, for blocks made here and for every
// annotation file the repository carries.
#include "demo/annotationfile.h"
#include "demo/annotationwriter.h"
#include "demo/colortext.h"
#include "base/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace pladeno;

namespace {

// The settings without the lines they were read from.
std::vector<AnnotationSetting> withoutLines(std::vector<AnnotationSetting> settings)
{
    // Lines are cleared because a rewritten block follows a message of another length and so sits
    // on other lines. The parameter is a copy, so the caller's settings keep theirs.
    for (AnnotationSetting& s : settings)
        s.line = 0;
    return settings;
}

// Ends in CR LF so that the EDCOLOR after it starts a line of its own, and does not contain that
// word itself, so it opens no block.
const std::string kMessage = "{\\rtf1\\ansi Hello}\r\n";

TEST(AnnotationWriter, WritesTheSlotsInTheReadersOrderWithCrLf)
{
    ParameterBlock block;
    block.editorColor = 0x00A6CAF0;
    block.caption = "Step 1";
    block.top = 10;
    block.left = -5;
    block.height = 120;
    block.width = 240;
    block.graphicName = "AUL";
    block.graphicLeft = 30;
    block.graphicTop = 40;
    block.graphicColor = "R";
    // Interactive puts an IM line before the picture name. Without it the name would stand in the
    // IM slot itself.
    block.interactive = true;
    block.picture = BlockPicture{"star.bmp", 1, 2, 3, 4, true};
    EXPECT_EQ(writeParameterBlock(block),
              "EDCOLOR\r\nclCream\r\nEDTITLE\r\nStep 1\r\nTOP\r\n10\r\nLEFT\r\n-5\r\nHEIGHT\r\n120\r\nWIDTH\r\n240\r\n"
              "GraphicName\r\nAUL\r\nGraphicLeft\r\n30\r\nGraphicTop\r\n40\r\nGraphicColor\r\nR\r\nIM\r\n"
              "star.bmp\r\n1\r\n2\r\n3\r\n4\r\nTrans\r\n");
}

// A value without a name is written as a dollar sign and eight hex digits, and either form must
// parse back to the same number.
TEST(AnnotationWriter, ColoursAreNamedWhereANameMatches)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x000000FF, "clRed"}, {0x80000018, "clInfoBk"}, {0x00FFFBF0, "clSkyBlue"},
        {0x00123456, "$00123456"}, {0xFFFFFFFF, "$FFFFFFFF"}, {0x80000005, "clWindow"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(colorText(value), text);
        EXPECT_EQ(parseColorText(colorText(value)), value) << text;
    }
}

// Blocks that read back as themselves, values left out among them.
TEST(AnnotationWriter, BlocksReadBackAsWritten)
{
    ParameterBlock empty;
    ParameterBlock placed;
    // Zero is a value, not an absent one: TOP must be written and read back as 0.
    placed.top = 0;
    placed.width = 300;
    ParameterBlock noArrow;
    // Blank but present: the slot is written and read back as an empty colour, which loads no
    // arrow.
    noArrow.graphicColor = "";
    noArrow.caption = "  spaced  ";
    ParameterBlock picture;
    picture.picture = BlockPicture{"photo.PNG", -10, 20, 30, 40, false};
    ParameterBlock interactivePicture = picture;
    interactivePicture.interactive = true;
    // The name contains IM, which the reader would take for the IM line. It can be written here
    // because interactive is on and a real IM line comes first.
    interactivePicture.picture->file = "ANIM.BMP";
    const std::vector<std::vector<ParameterBlock>> cases = {
        {}, {empty}, {placed}, {noArrow}, {picture}, {interactivePicture}, {placed, picture, noArrow},
    };
    for (const auto& blocks : cases) {
        const std::string bytes = writeAnnotationFile(kMessage, blocks);
        const AnnotationFile read = readAnnotationFile(bytes);
        // Stops at a failed read, after which comparing blocks would say little.
        ASSERT_EQ(read.failure(), nullptr) << bytes;
        EXPECT_EQ(parameterBlocks(read.settings), blocks) << bytes;
        EXPECT_EQ(bytes.substr(0, kMessage.size()), kMessage);
    }
}

// Each block has one value the reader would not give back: it trims " R" to "R", does not take
// .gif as a picture, drops the folder "pics/", and reads IMAGE.BMP as an IM line because
// interactive is off.
TEST(AnnotationWriter, RefusesBlocksThatWouldReadBackOtherwise)
{
    ParameterBlock caption;
    caption.caption = "two\rlines";
    ParameterBlock arrow;
    arrow.graphicColor = " R";
    ParameterBlock notPicture;
    notPicture.picture = BlockPicture{"photo.gif"};
    ParameterBlock folder;
    folder.picture = BlockPicture{"pics/a.bmp"};
    ParameterBlock interactiveName;
    interactiveName.picture = BlockPicture{"IMAGE.BMP"};
    for (const ParameterBlock& block : {caption, arrow, notPicture, folder, interactiveName}) {
        EXPECT_TRUE(unwritableBlock(block));
        EXPECT_THROW(writeParameterBlock(block), Error);
    }
}

std::vector<std::filesystem::path> annotationFiles()
{
    std::vector<std::filesystem::path> files;
    const char* source = std::getenv("PLADENO_SOURCE_DIR");
    std::vector<std::filesystem::path> roots;
    if (source) {
        roots.push_back(std::filesystem::path(source) / "samples");
        roots.push_back(std::filesystem::path(source) / "tests");
    }
    // Files written by other programs, where a folder of them is named.
    if (const char* extra = std::getenv("PLADENO_RTF_FIXTURES"))
        roots.push_back(extra);
    for (const auto& root : roots) {
        // A missing folder is skipped, because the directory iterator would throw on it.
        if (!std::filesystem::is_directory(root))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().extension() == ".rtf")
                files.push_back(entry.path());
    }
    return files;
}

TEST(AnnotationWriter, TheRepositorysAnnotationFilesReadBackWithTheSameSettings)
{
    const auto files = annotationFiles();
    // Without this an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(files.empty()) << "PLADENO_SOURCE_DIR names the source folder";
    bool sawBlock = false;
    for (const auto& path : files) {
        // Binary mode keeps CR LF and Ctrl-Z as they are in the file on Windows too.
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const AnnotationFile original = readAnnotationFile(bytes.str());
        // A file whose reading fails has an incomplete last block, so there is nothing whole to
        // write back.
        if (original.failure())
            continue;
        sawBlock = sawBlock || !original.settings.empty();
        const std::vector<ParameterBlock> blocks = parameterBlocks(original.settings);
        bool writable = true;
        for (const ParameterBlock& block : blocks)
            writable = writable && !unwritableBlock(block);
        // Blocks the writer refuses would make writeAnnotationFile throw, so the file is passed
        // over.
        if (!writable)
            continue;
        // kMessage stands in for the file's own text, since settings alone are compared.
        const AnnotationFile again = readAnnotationFile(writeAnnotationFile(kMessage, blocks));
        EXPECT_EQ(withoutLines(again.settings), withoutLines(original.settings)) << path;
    }
    EXPECT_TRUE(sawBlock);
}

} // namespace

// The parameter block of an annotation file: plain text lines, found by a line
// holding "EDCOLOR" and read strictly by position from there, that colour,
// title, place and size the information window, choose the arrow, switch
// interactive mode and name a picture. The scan only reads; each value goes
// to an applier the moment it has been read, so a value that fails later in
// the file leaves everything before it applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pladeno {

// The steps of a block in the order the scan reaches them.
enum class BlockStep {
    EditorColor,         // number: the colour value
    Caption,             // text: the value line as it stands
    Top,                 // number: as written; the applier adds VideoTop
    Left,                // number: as written; the applier adds VideoLeft
    Height,              // number: the window's outer height
    Width,               // number: the window's outer width
    GraphicName,         // text: the value line as it stands
    GraphicLeft,         // number: as written; the applier adds VideoLeft
    GraphicTop,          // number: as written; the applier adds VideoTop
    GraphicColor,        // text: the value line without leading and trailing codes 0 to 32
    LoadArrow,           // the GraphicColor just given is not empty: load the arrow now
    Interactive,         // number: 1 on, 0 off
    PictureFile,         // text: the program folder followed by the line's file-name part
    PictureLeft,         // number: screen coordinate
    PictureTop,          // number: screen coordinate
    PictureWidth,        // number
    PictureHeight,       // number
    PictureTransparent,  // number: 1 on, 0 off
    LoadPicture,         // the picture's lines are complete: load it if the file exists
};

struct BlockAction {
    BlockStep step;
    std::int64_t number = 0;  // integers as read, colours as their 32-bit value, flags 0 or 1
    std::string text;
};

class BlockApplier {
public:
    virtual ~BlockApplier() = default;
    // Applies one step at once. An error thrown here ends the scan.
    virtual void apply(const BlockAction& action) = 0;
};

// Reads the annotation file's text line by line and hands every value of
// every block, in file order, to `applier`. `programFolder` ends with its
// separator. Throws Error("'<line>' is not a valid integer value") where a
// number or colour line is not valid; whatever was applied before stays.
void ScanParameterBlocks(std::string_view fileBytes, std::string_view programFolder, BlockApplier& applier);

// The file-name part of a picture line: the text after its last backslash,
// colon or slash, or the whole line. No folder the line names survives.
std::string_view PictureFileName(std::string_view line);

} // namespace pladeno

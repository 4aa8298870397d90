// An annotation file "N.rtf" as values: the message (the file's bytes, which
// the information window reads as rich text) and the settings of its
// parameter blocks. A block is found by a line holding "EDCOLOR" and read
// strictly by position from there; it colours, titles, places and sizes the
// information window, chooses the arrow, switches interactive mode and names
// a picture. Reading only reads: applying the settings is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

// The most bytes of an annotation file that are read.
inline constexpr std::size_t kMaxAnnotationBytes = std::size_t{64} << 20;

// The settings of a block in the order a reader reaches them.
enum class SettingKind {
    EditorColor,         // number: the colour value
    Caption,             // text: the value line as it stands
    Top,                 // number: as written, relative to the video's top
    Left,                // number: as written, relative to the video's left
    Height,              // number: the window's outer height
    Width,               // number: the window's outer width
    GraphicName,         // text: the value line as it stands
    GraphicLeft,         // number: as written, relative to the video's left
    GraphicTop,          // number: as written, relative to the video's top
    GraphicColor,        // text: the value line without leading and trailing codes 0 to 32
    LoadArrow,           // the GraphicColor just given is not empty: load the arrow now
    Interactive,         // number: 1 on, 0 off
    PictureFile,         // text: the line's file-name part (no folder)
    PictureLeft,         // number: screen coordinate
    PictureTop,          // number: screen coordinate
    PictureWidth,        // number
    PictureHeight,       // number
    PictureTransparent,  // number: 1 on, 0 off
    LoadPicture,         // the picture's lines are complete: load it if the file exists
};

struct AnnotationSetting {
    SettingKind kind;
    int line = 0;              // 1-based line of the value in the file
    std::int64_t number = 0;   // integers as read, colours as their 32-bit value, flags 0 or 1
    std::string text;
    // Set on a setting whose line does not convert: the exact message the
    // player shows. Such a setting is the last one read.
    std::optional<std::string> error;

    friend bool operator==(const AnnotationSetting&, const AnnotationSetting&) = default;
};

struct AnnotationFile {
    std::string bytes;  // the whole file: the message
    // Every setting of every block in file order, up to and including the
    // first that fails.
    std::vector<AnnotationSetting> settings;

    // The failing setting, if any.
    const AnnotationSetting* failure() const;
};

// Reads an annotation file's bytes.
AnnotationFile readAnnotationFile(std::string bytes);

// Some editors save RTF with a UTF-8 byte-order mark before "{\rtf", which
// would make the whole message show as plain text, code and all. Every
// program drops the mark as it reads the file from disk.
bool startsWithMarkedRtf(std::string_view bytes);
// The bytes without such a mark; anything else as it is.
std::string withoutByteOrderMark(std::string bytes);

// True when the line names a picture: upper-cased, it holds one of the five
// picture extensions.
bool isPictureLine(std::string_view line);

// The file-name part of a picture line: the text after its last backslash,
// colon or slash, or the whole line. No folder the line names survives.
std::string_view pictureFileName(std::string_view line);

// Whether the block that named a picture on `pictureLine` asks for its key
// colour to be cut out (PictureTransparent 1); false for no such picture.
bool pictureTransparent(const AnnotationFile& file, int pictureLine);

} // namespace pladeno

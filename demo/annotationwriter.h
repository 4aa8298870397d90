// Writing an annotation file "N.rtf": the message's RTF, then parameter
// blocks laid out slot by slot as the annotation-file reader reads them, with
// CR LF line ends. A value left out is written as an empty name line, so
// every later slot still finds its own line.
#pragma once

#include "demo/annotationfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

struct BlockPicture {
    std::string file;  // file name only: the player looks for it beside itself
    std::int32_t left = 0;  // screen coordinates
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool transparent = false;

    friend bool operator==(const BlockPicture&, const BlockPicture&) = default;
};

// One parameter block; an empty optional leaves the player's value as an
// earlier block set it.
struct ParameterBlock {
    std::uint32_t editorColor = 0x80000005u;  // clWindow
    std::optional<std::string> caption;
    std::optional<std::int32_t> top, left, height, width;  // relative to the video; outer size
    std::optional<std::string> graphicName;
    std::optional<std::int32_t> graphicLeft, graphicTop;
    std::optional<std::string> graphicColor;  // empty: no arrow from here on
    bool interactive = false;
    std::optional<BlockPicture> picture;

    friend bool operator==(const ParameterBlock&, const ParameterBlock&) = default;
};

// The blocks that the settings of a read file came from. The settings must
// not end in a failure (AnnotationFile::failure()).
std::vector<ParameterBlock> parameterBlocks(const std::vector<AnnotationSetting>& settings);

// Why the block cannot be written so that it reads back the same (a text
// with a line end, a picture name the reader would not take for one), or
// nothing when it can.
std::optional<std::string> unwritableBlock(const ParameterBlock& block);

// The block's lines, each ended by CR LF. Throws Error when unwritableBlock
// names a reason.
std::string writeParameterBlock(const ParameterBlock& block);

// A whole annotation file: `message` (RTF whose outermost group closes
// before any parameter block; a line end is added when it lacks one), then
// the blocks.
std::string writeAnnotationFile(std::string_view message, const std::vector<ParameterBlock>& blocks);

} // namespace pladeno

/*
 * Folds a flat list of settings into parameter blocks and writes blocks as lines that the
 * annotation reader can take in again. writeParameterBlock first asks unwritableBlock whether the
 * texts would survive the round trip, then builds the lines through BlockLines. Because the reader
 * goes by position, the order of the writes must match its order of slots.
 */
#include "demo/annotationwriter.h"

#include "demo/colortext.h"
#include "base/errors.h"

namespace pladeno {

namespace {

bool hasLineEnd(std::string_view text)
{
    // A CR ends a line, Ctrl-Z ends the text; an LF alone is part of the line.
    return text.find_first_of(std::string_view("\r\x1a", 2)) != std::string_view::npos;
}

class BlockLines {
public:
    void line(std::string_view text)
    {
        out_ += text;
        out_ += "\r\n";
    }

    // An absent value takes one line and a present one two, just as the reader consumes them. An
    // empty value still writes its name, which keeps it distinct from an absent one.
    void named(std::string_view name, const std::optional<std::string>& value)
    {
        if (!value) {
            line("");
            return;
        }
        line(name);
        line(*value);
    }

    void named(std::string_view name, std::optional<std::int32_t> value)
    {
        named(name, value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt);
    }

    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

} // namespace

// Relies on the reader's order: EditorColor opens a block, and PictureFile creates the picture
// that the settings after it dereference. Settings before the first EditorColor are dropped. The
// error field is not consulted, so a failed number would pass as 0; hence the precondition on
// failures.
std::vector<ParameterBlock> parameterBlocks(const std::vector<AnnotationSetting>& settings)
{
    std::vector<ParameterBlock> blocks;
    for (const AnnotationSetting& s : settings) {
        if (s.kind == SettingKind::EditorColor) {
            blocks.emplace_back().editorColor = static_cast<std::uint32_t>(s.number);
            continue;
        }
        if (blocks.empty())
            continue;
        ParameterBlock& b = blocks.back();
        const auto number = static_cast<std::int32_t>(s.number);
        switch (s.kind) {
        case SettingKind::EditorColor: break;
        case SettingKind::Caption: b.caption = s.text; break;
        case SettingKind::Top: b.top = number; break;
        case SettingKind::Left: b.left = number; break;
        case SettingKind::Height: b.height = number; break;
        case SettingKind::Width: b.width = number; break;
        case SettingKind::GraphicName: b.graphicName = s.text; break;
        case SettingKind::GraphicLeft: b.graphicLeft = number; break;
        case SettingKind::GraphicTop: b.graphicTop = number; break;
        case SettingKind::GraphicColor: b.graphicColor = s.text; break;
        case SettingKind::LoadArrow: break;
        case SettingKind::Interactive: b.interactive = s.number != 0; break;
        case SettingKind::PictureFile: b.picture = BlockPicture{s.text}; break;
        case SettingKind::PictureLeft: b.picture->left = number; break;
        case SettingKind::PictureTop: b.picture->top = number; break;
        case SettingKind::PictureWidth: b.picture->width = number; break;
        case SettingKind::PictureHeight: b.picture->height = number; break;
        case SettingKind::PictureTransparent: b.picture->transparent = s.number != 0; break;
        case SettingKind::LoadPicture: break;
        }
    }
    return blocks;
}

std::optional<std::string> unwritableBlock(const ParameterBlock& block)
{
    for (const auto* text : {&block.caption, &block.graphicName, &block.graphicColor})
        if (*text && hasLineEnd(**text))
            return "a caption or arrow name holds a line end";
    if (block.graphicColor) {
        const std::string& color = *block.graphicColor;
        // The reader trims codes 0 to 32 from both ends, so such an edge would be lost. The
        // unsigned cast keeps bytes like 0xE9 from comparing as negative where char is signed.
        if (!color.empty() && (static_cast<unsigned char>(color.front()) <= 32
                               || static_cast<unsigned char>(color.back()) <= 32))
            return "the arrow colour begins or ends with a space";
    }
    if (block.picture) {
        const std::string& file = block.picture->file;
        // The reader keeps only the part after the last separator, so "pics/a.bmp" would come back
        // as "a.bmp" and is refused.
        if (hasLineEnd(file) || !isPictureLine(file) || pictureFileName(file) != file)
            return "the picture name \"" + file + "\" is not a file name with a picture's extension";
        // Without an IM line the reader tests the picture line itself for IM, so "IMAGE.BMP" would
        // be consumed as the switch and the next line tried as the picture.
        if (!block.interactive && file.find("IM") != std::string::npos)
            return "the picture name \"" + file + "\" holds IM, which would make the step interactive";
    }
    return std::nullopt;
}

// A block with only top set to 10 gives 13 lines: EDCOLOR, the colour, an empty caption slot, TOP,
// 10, seven empty slots and the closing empty line.
std::string writeParameterBlock(const ParameterBlock& block)
{
    if (const auto reason = unwritableBlock(block))
        throw Error(*reason);
    BlockLines lines;
    lines.line("EDCOLOR");
    lines.line(colorText(block.editorColor));
    lines.named("EDTITLE", block.caption);
    lines.named("TOP", block.top);
    lines.named("LEFT", block.left);
    lines.named("HEIGHT", block.height);
    lines.named("WIDTH", block.width);
    lines.named("GraphicName", block.graphicName);
    lines.named("GraphicLeft", block.graphicLeft);
    lines.named("GraphicTop", block.graphicTop);
    lines.named("GraphicColor", block.graphicColor);
    if (block.interactive)
        lines.line("IM");
    // The reader consumes a line here in any case; without the empty one it would swallow the next
    // block's EDCOLOR and miss that block.
    if (!block.picture) {
        // Not a picture line: the block ends here.
        lines.line("");
        return lines.take();
    }
    const BlockPicture& p = *block.picture;
    lines.line(p.file);
    lines.line(std::to_string(p.left));
    lines.line(std::to_string(p.top));
    lines.line(std::to_string(p.width));
    lines.line(std::to_string(p.height));
    // Written even when empty, because the reader takes this line unconditionally.
    lines.line(p.transparent ? "Trans" : "");
    return lines.take();
}

std::string writeAnnotationFile(std::string_view message, const std::vector<ParameterBlock>& blocks)
{
    std::string out(message);
    // An empty message gets no line end, so the file then begins with the first block's EDCOLOR.
    if (!out.empty() && out.back() != '\n' && out.back() != '\r')
        out += "\r\n";
    for (const ParameterBlock& block : blocks)
        out += writeParameterBlock(block);
    return out;
}

} // namespace pladeno

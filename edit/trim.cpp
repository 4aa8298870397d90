/*
 * Plans a change of a recording's length and carries it out. A TrimPlan is a never falling list of
 * original frame numbers, one for each frame of the result; writeTrimmed re-encodes the video,
 * picks the script's lines and renames the annotation copies by it. That output goes to a separate
 * folder while the demo files are only read. swapDemoFiles then exchanges the two sets by renaming
 * and moves files back when a rename fails.
 */
#include "edit/trim.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/textlines.h"
#include "demo/framescript.h"
#include "edit/scriptlines.h"
#include "record/aviwriter.h"
#include "video/aviheader.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pladeno::edit {

namespace {

namespace fs = std::filesystem;

// The folder's demo files by name: the video, the frame script and the
// annotation files the player forms names for.
std::vector<std::string> demoFileNames(const std::string& folder)
{
    // Callers get the full list before they move or copy anything, so no directory changes while
    // it is walked. A folder that cannot be opened gives no names instead of an exception.
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error))
            continue;
        if (name == kVideoFileName || name == kScriptFileName || isAnnotationFileName(name))
            names.push_back(name);
    }
    return names;
}

// Turns a failed rename into Error; swapDemoFiles rolls back only on Error, so a filesystem_error
// from here would leave a half-made swap.
void move(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        throw Error(from.string() + ": cannot be moved to " + to.string() + ": " + error.message());
}

void writeBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test because the last buffered bytes may be written only now, and that can
    // fail too.
    out.close();
    if (!out)
        throw Error(path + ": cannot be written");
}

std::string trimmedScript(const std::string& bytes, const TrimPlan& plan)
{
    const FrameScript script = FrameScript::fromBytes(bytes);
    std::string out;
    // The lines before the first frame's take no frame: kept as they were.
    const std::vector<std::string> all = splitTextLines(bytes);
    // File lines count from 1, hence line - 1 below. Without frame lines, first is one past the
    // last line and the loop copies the whole file.
    const int first = script.size() == 0 ? static_cast<int>(all.size()) + 1 : script.fileLine(0);
    for (int line = 1; line < first && line <= static_cast<int>(all.size()); ++line)
        out += all[static_cast<std::size_t>(line - 1)] + "\r\n";
    const auto lines = static_cast<std::int32_t>(script.size());
    for (std::int32_t frame = 0; frame < plan.frames(); ++frame) {
        const std::int32_t source = plan.sources()[static_cast<std::size_t>(frame)];
        // The script may be shorter than the video. Sources never fall, so once one lies past the
        // script the later ones do too.
        if (source >= lines)
            break;
        // With sources 0, 1, 1, 1, 2 the first 1 keeps its line and the next two get it with key
        // 0.
        out += (plan.repeats(frame) ? lineWithKey(script, source, 0) : *script.line(source)) + "\r\n";
    }
    // Lines past the video's end play no frame; they stay past it.
    for (std::int32_t frame = plan.originalFrames(); frame < lines; ++frame)
        out += *script.line(frame) + "\r\n";
    return out;
}

void writeVideo(const std::string& from, const std::string& to, const TrimPlan& plan, VideoOpener& opener,
                const TrimProgress& progress)
{
    const std::optional<AviFileHeader> header = readAviHeader(from);
    if (!header || !header->video)
        throw Error(from + ": Failed to get AVI stream info");
    const AviStreamHeader& strh = header->video->strh;
    const std::unique_ptr<VideoStream> video = opener.open(from);
    StreamInfoRecord info;
    if (!video->streamInfo(info))
        throw Error(from + ": Failed to get AVI stream info");
    if (!video->openDecompressor())
        throw Error(from + ": Failed to start AVI decompression");
    const int width = static_cast<int>(info.rcFrame.right);
    const int height = static_cast<int>(info.rcFrame.bottom);
    const bool rateKnown = strh.dwRate != 0 && strh.dwScale != 0;
    AviWriter writer(to, width, height, rateKnown ? static_cast<int>(strh.dwRate) : 10,
                     rateKnown ? static_cast<int>(strh.dwScale) : 1, trimCodec(strh.fccHandler));
    QImage picture;
    std::int32_t decoded = -1;
    for (std::int32_t frame = 0; frame < plan.frames(); ++frame) {
        const std::int32_t source = plan.sources()[static_cast<std::size_t>(frame)];
        // A held frame comes as equal neighbouring sources, so it is decoded once and written
        // again from `picture`. The start value -1 matches no source, so the first frame is
        // decoded.
        if (source != decoded) {
            const QImage* image = video->frame(source);
            if (!image)
                throw Error(from + ": Failed to decompress AVI frame " + std::to_string(source));
            picture = image->convertToFormat(QImage::Format_RGB32);
            decoded = source;
        }
        writer.writeFrame(picture.constBits(), static_cast<int>(picture.bytesPerLine()), frame);
        if (progress)
            progress(frame + 1, plan.frames());
    }
    writer.finish();
}

} // namespace

TrimPlan TrimPlan::cut(std::int32_t frames, std::int32_t first, std::int32_t last)
{
    TrimPlan plan;
    plan.original_ = std::max(0, frames);
    // Example: 10 frames with 3 to 5 cut leave 0, 1, 2, 6, 7, 8, 9. A last below first becomes
    // first - 1, an empty range that cuts nothing. Clamping first before last keeps the second
    // clamp's lower bound from exceeding its upper one.
    first = std::clamp(first, 0, plan.original_);
    last = std::clamp(last, first - 1, plan.original_ - 1);
    for (std::int32_t frame = 0; frame < plan.original_; ++frame)
        if (frame < first || frame > last)
            plan.sources_.push_back(frame);
    return plan;
}

TrimPlan TrimPlan::hold(std::int32_t frames, std::int32_t frame, std::int32_t extra)
{
    TrimPlan plan;
    plan.original_ = std::max(0, frames);
    // Example: 4 frames with frame 1 held 2 more times give 0, 1, 1, 1, 2, 3. A negative extra
    // adds nothing, and a frame outside the video leaves the plan one to one.
    for (std::int32_t original = 0; original < plan.original_; ++original) {
        plan.sources_.push_back(original);
        if (original == frame)
            plan.sources_.insert(plan.sources_.end(), static_cast<std::size_t>(std::max(0, extra)), original);
    }
    return plan;
}

std::optional<std::int32_t> TrimPlan::frameOf(std::int32_t original) const
{
    // After 3 of 10 frames are cut, original 12 goes to 12 + 7 - 10 = 9.
    if (original >= original_)
        return original + frames() - original_;
    // The binary search needs sources_ sorted, as cut and hold both fill it, and lands on the
    // first of repeated frames.
    const auto at = std::lower_bound(sources_.begin(), sources_.end(), original);
    if (at == sources_.end() || *at != original)
        return std::nullopt;
    return static_cast<std::int32_t>(at - sources_.begin());
}

std::string trimCodec(std::uint32_t handler)
{
    // Letter case varies between writers ("MSVC", "msvc", "CRAM").
    std::string code;
    // The code's first letter sits in the lowest byte: 0x4356534D reads M, S, V, C and is lowered
    // to "msvc".
    for (int shift = 0; shift < 32; shift += 8)
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(handler >> shift)));
    if (code == "msvc" || code == "cram" || code == "wham")
        return "msvideo1";
    if (handler == 0 || code == "dib " || code == "raw ")
        return "rawvideo";
    return "zmbv";
}

void writeTrimmed(const DemoFolder& folder, const TrimPlan& plan, const std::string& target, VideoOpener& opener,
                  const TrimProgress& progress)
{
    const fs::path into(target);
    writeVideo(folder.video(), (into / std::string(kVideoFileName)).string(), plan, opener, progress);
    if (fileExists(folder.script()))
        writeBytes((into / std::string(kScriptFileName)).string(),
                   trimmedScript(readFileBytes(folder.script(), kMaxFrameScriptBytes), plan));
    for (const std::string& name : demoFileNames(folder.folder().empty() ? "." : folder.folder())) {
        const std::optional<std::int32_t> frame = annotationFrameOf(name);
        if (!frame)
            continue;
        // Different kept frames get different new numbers, and writing into `target` keeps a
        // renumbered copy off an original that is still to be read.
        const std::optional<std::int32_t> moved = plan.frameOf(*frame);
        if (!moved)
            continue;
        std::error_code error;
        const fs::path to = into / annotationFileName(*moved);
        fs::copy_file(fs::path(folder.annotation(*frame)), to, fs::copy_options::overwrite_existing, error);
        if (error)
            throw Error(to.string() + ": cannot be written: " + error.message());
    }
}

void swapDemoFiles(const std::string& folder, const std::string& incoming, const std::string& aside)
{
    const fs::path here(folder), in(incoming), out(aside);
    std::vector<std::string> movedOut, movedIn;
    try {
        // The old files leave first, so that their names are free for the new ones. A name is
        // noted only after its move succeeded, so the roll-back touches nothing that stayed in
        // place.
        for (const std::string& name : demoFileNames(folder)) {
            move(here / name, out / name);
            movedOut.push_back(name);
        }
        for (const std::string& name : demoFileNames(incoming)) {
            move(in / name, here / name);
            movedIn.push_back(name);
        }
    } catch (const Error&) {
        // Back as it was, as far as the file system lets us.
        std::error_code ignored;
        // The new files must give up the names before the old ones return. Errors are ignored so
        // that the remaining files still get their turn and the first error is the one rethrown.
        for (const std::string& name : movedIn)
            fs::rename(here / name, in / name, ignored);
        for (const std::string& name : movedOut)
            fs::rename(out / name, here / name, ignored);
        throw;
    }
}

} // namespace pladeno::edit

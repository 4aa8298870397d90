/*
 * Builds the list of errors and warnings for one demo folder by taking the player's steps without
 * a window: frame script, video, then the annotations of the frames. checkFolder gathers what it
 * reads into a DemoValues, hands that to playThrough, and adds the checks that need the visits or
 * the video's size. Problems stay in separate lists until the end, because their place in the
 * report depends on whether they stop the set-up, belong to a frame or concern a file alone. One
 * FolderResources serves the play-through and the placement check, so both share the arrows and
 * pictures it remembers.
 */
#include "check/foldercheck.h"

#include "check/browserkeys.h"
#include "check/messagetext.h"
#include "demo/annotationfile.h"
#include "demo/demofolder.h"
#include "demo/framescript.h"
#include "overlays/builtinbitmaps.h"
#include "base/errors.h"
#include "base/files.h"
#include "platform/picturefile.h"
#include "base/textlines.h"
#include "video/video.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pladeno::check {

namespace {

// The built-in arrows and the picture files, each looked at once.
class FolderResources : public Resources {
public:
    FolderResources(std::string programFolder, std::string demoPrefix)
        : programFolder_(std::move(programFolder)), demoPrefix_(std::move(demoPrefix))
    {
    }

    // Turns the bitmap into one flag per pixel, row by row, so that pixel (x, y) stands at y *
    // width + x: in a bitmap 16 wide, (3, 2) is flag 35. None means that the bitmap could not be
    // loaded.
    std::optional<ArrowShape> arrow(const std::string& name) override
    {
        // Names that differ only in letter case share one entry; the loader still gets the name as
        // the first caller wrote it.
        const std::string key = lowerAscii(name);
        if (const auto known = arrows_.find(key); known != arrows_.end())
            return known->second;
        std::optional<ArrowShape> shape;
        try {
            const QImage bitmap = loadBuiltinBitmap(name);
            ArrowShape s;
            s.size = Size{bitmap.width(), bitmap.height()};
            // The shaped window leaves out the colour of its top left pixel.
            const QRgb transparent = bitmap.isNull() ? 0 : bitmap.pixel(0, 0);
            // Both factors are widened first, so the product is not worked out in int.
            s.opaque.reserve(static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height()));
            // Comparing channel by channel leaves alpha out: a pixel with the corner's red, green
            // and blue is transparent whatever its alpha.
            for (int y = 0; y < bitmap.height(); ++y)
                for (int x = 0; x < bitmap.width(); ++x)
                    s.opaque.push_back(qRed(bitmap.pixel(x, y)) != qRed(transparent)
                                       || qGreen(bitmap.pixel(x, y)) != qGreen(transparent)
                                       || qBlue(bitmap.pixel(x, y)) != qBlue(transparent));
            shape = std::move(s);
        } catch (const Error&) {
        }
        // A failed load is stored too, as none, so the next request for the name does not try
        // again.
        arrows_.emplace(key, shape);
        return shape;
    }

    // Tells apart a picture that was not found, one that loads and one that is refused or broken.
    // With an empty path the facts keep their initial state; otherwise the outcome of loading
    // decides between Found and Invalid.
    PictureFacts picture(const std::string& fileName) override
    {
        if (const auto known = pictures_.find(fileName); known != pictures_.end())
            return known->second;
        PictureFacts facts;
        if (const AnnotationPicture found = findAnnotationPicture(programFolder_, demoPrefix_, fileName);
            !found.path.empty()) {
            facts.path = found.path;
            try {
                // Thrown inside the try so that a refusal ends in the same handler as a failed
                // load, and the file is not opened.
                if (!found.refusal.empty())
                    throw Error(found.refusal);
                // The loaded picture is dropped: only whether loading throws matters here.
                loadPictureFile(found.path);
                facts.state = PictureFacts::State::Found;
            } catch (const Error& e) {
                facts.state = PictureFacts::State::Invalid;
                facts.error = e.what();
            }
        }
        pictures_.emplace(fileName, facts);
        return facts;
    }

private:
    std::string programFolder_;
    std::string demoPrefix_;
    std::map<std::string, std::optional<ArrowShape>> arrows_;
    // Keyed by the name exactly as written, unlike arrows_, since two spellings can be two files
    // where letter case counts.
    std::map<std::string, PictureFacts> pictures_;
};

Problem setUpError(std::string file, std::string code, std::string message)
{
    return Problem{std::move(file), 0, std::nullopt, Severity::Error, std::move(code), std::move(message)};
}

// A warning given a frame belongs in framedFiles, to be sorted into the play-through; one without
// a frame goes to the list at the report's end.
Problem fileWarning(std::string file, int line, std::optional<std::int32_t> frame, std::string code,
                    std::string message)
{
    return Problem{std::move(file), line, frame, Severity::Warning, std::move(code), std::move(message)};
}

// The line of each block's arrow position that shows nothing: the player
// moves the arrow only when a block loads one (a GraphicColor that is not
// empty), so a block that gives GraphicLeft or GraphicTop without loading an
// arrow leaves the arrow shown where it was.
std::vector<int> unloadedArrowPlaces(const std::vector<AnnotationSetting>& settings)
{
    std::vector<int> lines;
    int placed = 0;
    for (const AnnotationSetting& setting : settings) {
        if (setting.kind == SettingKind::EditorColor || setting.kind == SettingKind::Interactive) {
            if (placed > 0)
                lines.push_back(placed);
            placed = 0;
        } else if ((setting.kind == SettingKind::GraphicLeft || setting.kind == SettingKind::GraphicTop) && placed == 0) {
            placed = setting.line;
        } else if (setting.kind == SettingKind::LoadArrow
                   || (setting.kind == SettingKind::GraphicColor && setting.text.empty())) {
            // Loaded, the arrow goes where the block puts it; with no colour
            // there is no arrow from here on, and its place does not matter.
            placed = 0;
        }
    }
    // The last block has no following block to close it, so its waiting position is added here.
    if (placed > 0)
        lines.push_back(placed);
    return lines;
}

// The set-up makes the demo folder the current one when a frame script
// exists; the message the player would show when that fails.
std::optional<std::string> currentFolderProblem(const std::string& prefix)
{
    struct stat st {};
    // errno is copied right after the call that set it, before another call can change it. ENOTDIR
    // is set by hand because stat itself succeeded. Making a folder the current one takes execute
    // permission, not read permission, hence X_OK.
    int error = 0;
    if (::stat(prefix.c_str(), &st) != 0)
        error = errno;
    else if (!S_ISDIR(st.st_mode))
        error = ENOTDIR;
    else if (::access(prefix.c_str(), X_OK) != 0)
        error = errno;
    if (error == 0)
        return std::nullopt;
    return IoError::fromErrno(error).what();
}

// The folder's entries, or none when it cannot be listed.
std::optional<std::vector<std::string>> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
    // None says that the folder could not be opened; an empty list says that it was listed and
    // holds nothing. checkFolder warns only about the first.
    if (error)
        return std::nullopt;
    // The error-code form of increment does not throw; if it fails midway, the names found so far
    // are kept.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
        names.push_back(it->path().filename().string());
    // A directory is listed in no particular order; sorting makes the report the same from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

// Where a misnamed file stands among the others: by the number of the name
// the player reads instead (none: last), so that "0128.rtf" comes before
// "01000.rtf".
std::pair<std::uint64_t, std::string_view> misnamedOrder(const Misnamed& m, std::size_t stemSize)
{
    // from_chars leaves the number alone when it finds no digits or the value does not fit, so
    // such names keep the maximum and sort last. It stops at the first character that is no digit,
    // so "128.rtf" gives 128.
    std::uint64_t number = std::numeric_limits<std::uint64_t>::max();
    if (!m.meant.empty()) {
        // A non-empty meant name must be at least stemSize long, or substr throws.
        const std::string_view meant = std::string_view(m.meant).substr(stemSize);
        std::from_chars(meant.data(), meant.data() + meant.size(), number);
    }
    // Equal numbers are ordered by name. The view points into m, so the pair must not outlive it.
    return {number, m.name};
}

// Looking for each frame's annotation by name costs a file-system look-up a
// frame; past this many frames (a header counting billions, unchecked by
// decoding) the listing alone finds the rest.
constexpr std::int32_t kMostFramesProbed = 1 << 20;

// Shared by frame 0 in the set-up and by later frames in the loop; only errorFrame tells the two
// cases apart.
const char kBadFrame[] = "Failed to decompress AVI frame";

int severityRank(const Problem& p)
{
    return p.severity == Severity::Error ? 0 : 1;
}

} // namespace

bool Report::hasErrors() const
{
    return std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return p.severity == Severity::Error; });
}

bool Report::hasWarnings() const
{
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& p) { return p.severity == Severity::Warning; });
}

// A failure in a set-up step returns at once with error filled and errorFrame empty, which
// checkFolder takes as a failed set-up. A failure in the decoding loop fills both. A file that
// merely ends early fills neither and lowers frames instead.
VideoFacts videoFacts(const std::string& path, bool decode)
{
    VideoFacts facts;
    const std::unique_ptr<VideoOpener> opener = makeFfmpegVideoOpener();
    std::unique_ptr<VideoStream> stream;
    try {
        stream = opener->open(path);
    } catch (const Error& e) {
        facts.error = e.what();
        return facts;
    }
    StreamInfoRecord info;
    if (!stream->streamInfo(info)) {
        facts.error = "Failed to get AVI stream info";
        return facts;
    }
    facts.size = Size{static_cast<std::int32_t>(info.rcFrame.right), static_cast<std::int32_t>(info.rcFrame.bottom)};
    // A count of 4294967295 reads as -1 when signed and so becomes 0 frames.
    facts.headerFrames = std::max<std::int32_t>(0, static_cast<std::int32_t>(info.dwLength));
    facts.frames = facts.headerFrames;
    if (!stream->openDecompressor()) {
        facts.error = "Failed to start AVI decompression";
        return facts;
    }
    // Fetched even when the header counts 0 frames, as the set-up needs this frame before the loop
    // starts.
    if (!stream->frame(0)) {
        facts.error = kBadFrame;
        return facts;
    }
    // Without decoding, frames stays at the header's count, so a file that holds fewer goes
    // unnoticed.
    if (!decode)
        return facts;
    // The loop fetches frame 0 again, then each frame after it once.
    for (std::int32_t frame = 0; frame < facts.headerFrames; ++frame) {
        if (stream->frame(frame))
            continue;
        // A failed fetch at or past the number of frames held is the end of the file, not a fault.
        // With 100 frames in the header and 90 in the file, frame 90 fails, frames becomes 90 and
        // no error is set; checkFolder then warns that playback ends after frame 89.
        if (const std::optional<std::int32_t> held = stream->framesHeld(); held && frame >= *held) {
            facts.frames = frame;
            break;
        }
        facts.error = kBadFrame;
        facts.errorFrame = frame;
        break;
    }
    facts.decoded = true;
    return facts;
}

std::unique_ptr<Resources> folderResources(const std::string& programFolder, const std::string& demoPrefix)
{
    return std::make_unique<FolderResources>(programFolder, demoPrefix);
}

Report checkFolder(const std::string& prefix, const CheckOptions& options)
{
    Report report;
    report.folder = prefix;
    // Whatever lands here makes the report say that the set-up fails, and is listed before all
    // else.
    std::vector<Problem> setUp;
    // Listed last, in the order added, as these problems carry no frame to sort by.
    std::vector<Problem> files;
    std::vector<Problem> framedFiles;
    std::vector<Problem> loopVideo; // the frame the loop cannot fetch

    // The frame script: read first by the set-up.
    const DemoFolder demoFolder(prefix);
    const std::string scriptPath = demoFolder.script();
    std::optional<FrameScript> script;
    if (nameInUse(scriptPath)) {
        try {
            // The refusal is thrown so that it becomes a set-up error like a failed read; script
            // then stays empty and the checks that need it are skipped.
            if (const DemoFolder::InsideFile inside = demoFolder.resolveInside(kScriptFileName); !inside)
                throw Error(inside.refusal);
            script = FrameScript::fromBytes(readFileBytes(scriptPath, kMaxFrameScriptBytes));
        } catch (const Error& e) {
            setUp.push_back(setUpError(scriptPath, "frame-script", e.what()));
        }
    }

    // The video, as the set-up and the loop fetch it.
    const std::string videoPath = demoFolder.video();
    // Settled before the video is opened: a refused file is not handed to the reader, and its
    // refusal stands in as the video's error.
    const DemoFolder::InsideFile videoInside = demoFolder.resolveInside(kVideoFileName);
    VideoFacts video;
    if (videoInside)
        video = videoFacts(videoPath, options.decode);
    else
        video.error = videoInside.refusal;
    // An error without a frame comes from the set-up. report.frames then stays empty, which later
    // steps take to mean that there is no usable video.
    if (video.error && !video.errorFrame) {
        setUp.push_back(setUpError(videoPath, "video", *video.error));
    } else {
        report.frames = video.frames;
        if (video.errorFrame)
            loopVideo.push_back(Problem{videoPath, 0, video.errorFrame, Severity::Error, "video", *video.error});
        if (video.frames < video.headerFrames)
            files.push_back(fileWarning(videoPath, 0, std::nullopt, "video-length",
                                        "the header says " + std::to_string(video.headerFrames)
                                            + " frames, the file holds " + std::to_string(video.frames)
                                            + "; playback ends after frame " + std::to_string(video.frames - 1)));
    }

    if (fileExists(scriptPath))
        if (const std::optional<std::string> problem = currentFolderProblem(prefix))
            setUp.push_back(setUpError(prefix, "io", *problem));

    // The folder's files: annotations by frame, looked for by name as the
    // player does (a folder that cannot be listed still has them), and the
    // entries a listing finds.
    const std::string folder = demoFolder.folder();
    const std::string stem = demoFolder.stem();
    const std::optional<std::vector<std::string>> names = folderEntries(folder);
    // A set, so that a frame found both by name and in the listing is handled once, and the frames
    // come in ascending order.
    std::set<std::int32_t> annotated;
    if (report.frames) {
        const std::int32_t probed = std::min(*report.frames, kMostFramesProbed);
        for (std::int32_t frame = 0; frame < probed; ++frame)
            if (fileExists(demoFolder.annotation(frame)))
                annotated.insert(frame);
    }
    // The listing also finds annotations past the last frame, which the look-up by name above
    // cannot reach.
    for (const std::string& name : names.value_or(std::vector<std::string>()))
        if (const std::optional<std::int32_t> frame = demoFolder.annotationFrame(name))
            annotated.insert(*frame);

    DemoValues demo;
    // Points into the local script, which must stay alive and unchanged until playThrough has
    // returned.
    demo.script = script ? &*script : nullptr;
    demo.scriptFile = scriptPath;
    // Without a readable header every annotation is played through, so its
    // faults show all the same.
    demo.frames = report.frames.value_or(std::numeric_limits<std::int32_t>::max());
    for (const std::int32_t number : annotated) {
        const std::optional<std::int32_t> frame = number;
        const std::string path = demoFolder.annotation(*frame);
        // Frames count from 0: in a video of 50 frames, annotation 49 is the last one used and 50
        // is warned about. Such a file is not read and does not enter the play-through.
        if (report.frames && *frame >= *report.frames) {
            files.push_back(fileWarning(path, 0, std::nullopt, "annotation-beyond-video",
                                        "the video has " + std::to_string(*report.frames) + " frames (0 to "
                                            + std::to_string(*report.frames - 1) + "); frame "
                                            + std::to_string(*frame) + "'s annotation is never shown"));
            continue;
        }
        // The number may come from the listing alone, so the path built from it is tested first; a
        // missing one is passed over without a problem.
        if (!fileExists(path))
            continue;
        AnnotationInput input;
        input.file = path;
        try {
            if (const DemoFolder::InsideFile inside = demoFolder.resolveInside(annotationFileName(*frame)); !inside)
                throw Error(inside.refusal);
            std::string bytes = readFileBytes(path, kMaxAnnotationBytes);
            // Must come before the content is read, since withoutByteOrderMark takes the bytes
            // over and the mark can no longer be seen afterwards.
            if (startsWithMarkedRtf(bytes))
                framedFiles.push_back(fileWarning(path, 1, *frame, "utf8-bom",
                                                  "the file begins with a UTF-8 byte-order mark before {\\rtf; the "
                                                  "player skips it, other RTF readers may not"));
            input.content = readAnnotationFile(withoutByteOrderMark(std::move(bytes)));
        } catch (const FileTooLarge&) {
            // A file over the size limit gets the player's own wording, so it is caught apart from
            // other read errors.
            input.readError = Problem{path, 0, std::nullopt, Severity::Error, "message", "Failed to Load Stream"};
        } catch (const Error& e) {
            input.readError = Problem{path, 0, std::nullopt, Severity::Error, "io", e.what()};
        }
        if (!input.readError) {
            if (options.messageTexts)
                input.plainText = messageText(input.content.bytes);
            for (const int line : unloadedArrowPlaces(input.content.settings))
                framedFiles.push_back(fileWarning(path, line, *frame, "arrow-not-loaded",
                                                  "GraphicLeft and GraphicTop move the arrow only in a block that "
                                                  "loads one (a GraphicColor that is not empty); this block loads "
                                                  "none, so the arrow stays where it was"));
            // Only the file name of a picture line is used.
            std::vector<std::string> lines;
            for (const AnnotationSetting& setting : input.content.settings) {
                if (setting.kind != SettingKind::PictureFile)
                    continue;
                // Split only at the first picture line, so annotations without pictures skip the
                // work.
                if (lines.empty())
                    lines = splitTextLines(input.content.bytes);
                const std::size_t index = static_cast<std::size_t>(setting.line - 1);
                const std::string raw = index < lines.size() ? lines[index] : std::string();
                // The text differs from the raw line when a folder part was dropped:
                // "pics\logo.bmp" on the line against "logo.bmp" in the setting.
                if (raw != setting.text)
                    framedFiles.push_back(fileWarning(path, setting.line, *frame, "picture-folder",
                                                "the picture line \"" + raw + "\" names a folder; only \""
                                                    + setting.text
                                                    + "\" is used, looked for beside the program and then in "
                                                      "the demo folder"));
            }
        }
        // An unreadable annotation is added as well, with its readError, so that playThrough meets
        // it at its frame. The input is moved from here and must not be used after this.
        demo.annotations.emplace(*frame, std::move(input));
    }

    // Compared only when both were read. With 40 script lines for 50 frames, frames 40 to 49 go
    // without a pointer move and a key.
    if (script && report.frames && script->size() != static_cast<std::size_t>(*report.frames))
        files.push_back(fileWarning(scriptPath, 0, std::nullopt, "script-length",
                                    "the frame script has " + std::to_string(script->size())
                                        + " lines with \"Mouse\" or \"KeyCode\" for a video of "
                                        + std::to_string(*report.frames) + " frames"
                                        + (script->size() < static_cast<std::size_t>(*report.frames)
                                               ? "; the later frames have no pointer move and no key"
                                               : "; the lines past the last frame are never used")));

    if (!names) {
        files.push_back(fileWarning(folder.empty() ? std::string(".") : folder, 0, std::nullopt, "unused-file",
                                    "the folder cannot be listed: its annotation files were looked for by name, as "
                                    "the player does, and files it never reads could not be looked for"));
    }
    std::vector<Misnamed> misnamed = misnamedFiles(names.value_or(std::vector<std::string>()), stem);
    std::sort(misnamed.begin(), misnamed.end(), [&](const Misnamed& a, const Misnamed& b) {
        return misnamedOrder(a, stem.size()) < misnamedOrder(b, stem.size());
    });
    for (const Misnamed& m : misnamed) {
        // On a file system that ignores letter case the player reads it after all.
        std::error_code error;
        // The error-code form gives false when the files cannot be compared, for instance because
        // the meant one does not exist, and the warning is then issued.
        if (!m.meant.empty()
            && std::filesystem::equivalent(folder + m.name, prefix + m.meant.substr(stem.size()), error))
            continue;
        files.push_back(fileWarning(folder + m.name, 0, std::nullopt, "unused-file",
                                    m.meant.empty() ? "the player never reads \"" + m.name
                                                          + "\": no frame has that number"
                                                    : "the player never reads \"" + m.name + "\"; it reads \""
                                                          + m.meant + "\""));
    }

    // Has to live until placementProblems below is done, which asks it for the same arrows and
    // pictures as the play-through.
    FolderResources resources(options.programFolder, prefix);
    Playthrough run = playThrough(demo, resources);
    // Key steps a browser never hands to the page: the web and learning
    // platform packages wait for them in vain.
    for (const FrameVisit& visit : run.visits)
        if (visit.action == ViewerAction::Key)
            if (const std::optional<std::string> kept = browserKeptKey(visit.key))
                framedFiles.push_back(fileWarning(scriptPath, script ? script->fileLine(visit.frame) : 0, visit.frame,
                                                  "browser-key",
                                                  "frame " + std::to_string(visit.frame) + " waits for "
                                                      + keyLabel(visit.key) + ", which the web player never receives: "
                                                      + *kept + " instead"));
    // Tested while setUp still holds its problems, as it is moved from just below. After a failed
    // set-up no frame is played, so the warning would say nothing useful.
    if (options.testMode && setUp.empty()
        && std::none_of(run.visits.begin(), run.visits.end(), [](const FrameVisit& visit) {
               return visit.action == ViewerAction::Key || visit.action == ViewerAction::Click;
           }))
        files.push_back(fileWarning(folder.empty() ? std::string(".") : folder, 0, std::nullopt,
                                    "test-without-steps",
                                    "no frame waits for a key or a click: played as a test there is "
                                    "nothing to score, and every run passes"));
    std::vector<Problem> problems = std::move(setUp);
    // Taken while the list holds the set-up's problems alone; once others are added it would be
    // true for a mere warning.
    report.setUpFails = !problems.empty();
    report.stopFrame = run.stopFrame;
    // The earlier stop wins: a video failing at frame 30 replaces a play-through stop at 45, but
    // not one at 20.
    if (video.errorFrame && (!report.stopFrame || *video.errorFrame <= *report.stopFrame))
        report.stopFrame = video.errorFrame;
    // The play-through is worked out even when the set-up fails, to show its problems, but the
    // player would not reach that frame.
    if (report.setUpFails)
        report.stopFrame.reset();
    // A pass fetches its frame before it shows the frame's annotation.
    std::vector<Problem> played = std::move(loopVideo);
    // Copied rather than moved, since run is still passed to placementProblems.
    played.insert(played.end(), run.problems.begin(), run.problems.end());
    played.insert(played.end(), framedFiles.begin(), framedFiles.end());
    // Without a set-up video there is no size to place windows against.
    if (report.frames) {
        std::vector<Problem> placed = placementProblems(run, video.size, options.screens, resources);
        played.insert(played.end(), placed.begin(), placed.end());
        placed = videoSizeProblems(DemoFolder(prefix).video(), video.size, options.screens);
        played.insert(played.end(), placed.begin(), placed.end());
    }
    // Problems without a frame count as -1 and come before frame 0. Within a frame errors precede
    // warnings, and the stable sort keeps the order of insertion among equals, so a failed fetch
    // stays ahead of that frame's annotation errors.
    std::stable_sort(played.begin(), played.end(), [](const Problem& a, const Problem& b) {
        const std::int64_t fa = a.frame.value_or(-1);
        const std::int64_t fb = b.frame.value_or(-1);
        return fa != fb ? fa < fb : severityRank(a) < severityRank(b);
    });
    problems.insert(problems.end(), played.begin(), played.end());
    problems.insert(problems.end(), files.begin(), files.end());
    report.problems = std::move(problems);
    // Moved last, after the checks above have read the visits.
    report.walk = std::move(run.visits);
    return report;
}

} // namespace pladeno::check

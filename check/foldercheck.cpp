#include "check/foldercheck.h"

#include "check/messagetext.h"
#include "demo/annotationfile.h"
#include "demo/demofolder.h"
#include "demo/framescript.h"
#include "overlays/builtinbitmaps.h"
#include "base/errors.h"
#include "base/files.h"
#include "platform/picturefile.h"
#include "base/textlines.h"
#include "video/aviheader.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace pladeno::check {

namespace {

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The picture sizes the player's video reader accepts.
bool sizeAcceptable(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxVideoSide && height <= kMaxVideoSide;
}

// The built-in arrows and the picture files, each looked at once.
class FolderResources : public Resources {
public:
    FolderResources(std::string programFolder, std::string demoPrefix)
        : programFolder_(std::move(programFolder)), demoPrefix_(std::move(demoPrefix))
    {
    }

    std::optional<ArrowShape> arrow(const std::string& name) override
    {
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
            s.opaque.reserve(static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height()));
            for (int y = 0; y < bitmap.height(); ++y)
                for (int x = 0; x < bitmap.width(); ++x)
                    s.opaque.push_back(qRed(bitmap.pixel(x, y)) != qRed(transparent)
                                       || qGreen(bitmap.pixel(x, y)) != qGreen(transparent)
                                       || qBlue(bitmap.pixel(x, y)) != qBlue(transparent));
            shape = std::move(s);
        } catch (const Error&) {
        }
        arrows_.emplace(key, shape);
        return shape;
    }

    PictureFacts picture(const std::string& fileName) override
    {
        if (const auto known = pictures_.find(fileName); known != pictures_.end())
            return known->second;
        PictureFacts facts;
        if (const std::string path = findPictureFile({programFolder_, demoPrefix_}, fileName); !path.empty()) {
            facts.path = path;
            try {
                loadPictureFile(path);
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
    std::map<std::string, PictureFacts> pictures_;
};

Problem setUpError(std::string file, std::string code, std::string message)
{
    return Problem{std::move(file), 0, std::nullopt, Severity::Error, std::move(code), std::move(message)};
}

Problem fileWarning(std::string file, int line, std::optional<std::int32_t> frame, std::string code,
                    std::string message)
{
    return Problem{std::move(file), line, frame, Severity::Warning, std::move(code), std::move(message)};
}

// The set-up makes the demo folder the current one when a frame script
// exists; the message the player would show when that fails.
std::optional<std::string> currentFolderProblem(const std::string& prefix)
{
    struct stat st {};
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

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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

VideoFacts videoFacts(const std::optional<AviFileHeader>& header)
{
    VideoFacts facts;
    if (!header || !header->isAvi) {
        facts.error = "Failed to open AVI file";
        return facts;
    }
    if (!header->video) {
        facts.error = "Failed to open AVI stream";
        return facts;
    }
    const AviStreamHeader& h = header->video->strh;
    facts.dwScale = h.dwScale;
    facts.dwRate = h.dwRate;
    facts.frames = std::max<std::int32_t>(0, static_cast<std::int32_t>(h.dwLength));
    std::int64_t width = h.rcRight;
    std::int64_t height = h.rcBottom;
    if (h.rcRight <= h.rcLeft || h.rcBottom <= h.rcTop) {
        // An empty frame rectangle: the picture format gives the size.
        width = header->video->hasFormat ? header->video->formatWidth : 0;
        height = header->video->hasFormat ? header->video->formatHeight : 0;
        if (!sizeAcceptable(width, height)) {
            facts.error = "Failed to get AVI stream info";
            return facts;
        }
    }
    facts.size = Size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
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
    std::vector<Problem> setUp;
    std::vector<Problem> files;
    std::vector<Problem> framedFiles;

    // The frame script: read first by the set-up.
    const DemoFolder demoFolder(prefix);
    const std::string scriptPath = demoFolder.script();
    std::optional<FrameScript> script;
    if (fileExists(scriptPath)) {
        try {
            script = FrameScript::fromBytes(readFileBytes(scriptPath, kMaxFrameScriptBytes));
        } catch (const Error& e) {
            setUp.push_back(setUpError(scriptPath, "frame-script", e.what()));
        }
    }

    // The video's header.
    const std::string videoPath = demoFolder.video();
    const VideoFacts video = videoFacts(readAviHeader(videoPath));
    if (video.error)
        setUp.push_back(setUpError(videoPath, "video", *video.error));
    else
        report.frames = video.frames;

    if (fileExists(scriptPath))
        if (const std::optional<std::string> problem = currentFolderProblem(prefix))
            setUp.push_back(setUpError(prefix, "io", *problem));

    // The folder's files: annotations by frame, and misnamed demo files.
    const std::string folder = demoFolder.folder();
    const std::string stem = demoFolder.stem();
    const std::vector<std::string> names = folderEntries(folder);

    DemoValues demo;
    demo.script = script ? &*script : nullptr;
    demo.scriptFile = scriptPath;
    // Without a readable header every annotation is played through, so its
    // faults show all the same.
    demo.frames = report.frames.value_or(std::numeric_limits<std::int32_t>::max());
    for (const std::string& name : names) {
        const std::optional<std::int32_t> frame = demoFolder.annotationFrame(name);
        if (!frame)
            continue;
        const std::string path = demoFolder.annotation(*frame);
        if (report.frames && *frame >= *report.frames) {
            files.push_back(fileWarning(path, 0, std::nullopt, "annotation-beyond-video",
                                        "the video has " + std::to_string(*report.frames) + " frames (0 to "
                                            + std::to_string(*report.frames - 1) + "); frame "
                                            + std::to_string(*frame) + "'s annotation is never shown"));
            continue;
        }
        if (!fileExists(path))
            continue;
        AnnotationInput input;
        input.file = path;
        try {
            input.content = readAnnotationFile(readFileBytes(path, kMaxAnnotationBytes));
        } catch (const FileTooLarge&) {
            input.readError = Problem{path, 0, std::nullopt, Severity::Error, "message", "Failed to Load Stream"};
        } catch (const Error& e) {
            input.readError = Problem{path, 0, std::nullopt, Severity::Error, "io", e.what()};
        }
        if (!input.readError) {
            if (options.messageTexts)
                input.plainText = messageText(input.content.bytes);
            // Only the file name of a picture line is used.
            std::vector<std::string> lines;
            for (const AnnotationSetting& setting : input.content.settings) {
                if (setting.kind != SettingKind::PictureFile)
                    continue;
                if (lines.empty())
                    lines = splitTextLines(input.content.bytes);
                const std::size_t index = static_cast<std::size_t>(setting.line - 1);
                const std::string raw = index < lines.size() ? lines[index] : std::string();
                if (raw != setting.text)
                    framedFiles.push_back(fileWarning(path, setting.line, *frame, "picture-folder",
                                                "the picture line \"" + raw + "\" names a folder; only \""
                                                    + setting.text
                                                    + "\" is used, looked for beside the program and then in "
                                                      "the demo folder"));
            }
        }
        demo.annotations.emplace(*frame, std::move(input));
    }

    if (script && report.frames && script->size() != static_cast<std::size_t>(*report.frames))
        files.push_back(fileWarning(scriptPath, 0, std::nullopt, "script-length",
                                    "the frame script has " + std::to_string(script->size())
                                        + " lines with \"Mouse\" or \"KeyCode\" for a video of "
                                        + std::to_string(*report.frames) + " frames"
                                        + (script->size() < static_cast<std::size_t>(*report.frames)
                                               ? "; the later frames have no pointer move and no key"
                                               : "; the lines past the last frame are never used")));

    for (const Misnamed& m : misnamedFiles(names, stem)) {
        // On a file system that ignores letter case the player reads it after all.
        std::error_code error;
        if (std::filesystem::equivalent(folder + m.name, prefix + m.meant.substr(stem.size()), error))
            continue;
        files.push_back(fileWarning(folder + m.name, 0, std::nullopt, "unused-file",
                                    "the player never reads \"" + m.name + "\"; it reads \"" + m.meant + "\""));
    }

    FolderResources resources(options.programFolder, prefix);
    Playthrough run = playThrough(demo, resources);
    std::vector<Problem> problems = std::move(setUp);
    report.setUpFails = !problems.empty();
    report.stopFrame = report.setUpFails ? std::nullopt : run.stopFrame;
    std::vector<Problem> played = std::move(run.problems);
    played.insert(played.end(), framedFiles.begin(), framedFiles.end());
    if (report.frames && !video.error) {
        std::vector<Problem> placed = placementProblems(run, video.size, options.screens, resources);
        played.insert(played.end(), placed.begin(), placed.end());
        placed = videoSizeProblems(DemoFolder(prefix).video(), video.size, options.screens);
        played.insert(played.end(), placed.begin(), placed.end());
    }
    std::stable_sort(played.begin(), played.end(), [](const Problem& a, const Problem& b) {
        const std::int64_t fa = a.frame.value_or(-1);
        const std::int64_t fb = b.frame.value_or(-1);
        return fa != fb ? fa < fb : severityRank(a) < severityRank(b);
    });
    problems.insert(problems.end(), played.begin(), played.end());
    problems.insert(problems.end(), files.begin(), files.end());
    report.problems = std::move(problems);
    report.walk = std::move(run.visits);
    return report;
}

} // namespace pladeno::check

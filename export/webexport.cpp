/*
 * Turns a checked demo folder into a package for the browser. exportWeb runs the checker, stops on
 * its errors, opens the video and gathers timing, pointer positions and file readers into a
 * LessonSource. lessonFromVisits then converts the checker's walk into a Lesson, putting the PNG
 * pictures it refers to into a media map under the same paths. Last the video is encoded into a
 * scratch folder and one of three package writers puts lesson, player files and media together.
 */
#include "export/webexport.h"

#include "demo/demofolder.h"
#include "overlays/windowframe.h"

#include "export/messagehtml.h"
#include "export/overlaypictures.h"
#include "export/webpackage.h"
#include "base/errors.h"
#include "base/files.h"
#include "demo/annotationfile.h"
#include "demo/framescript.h"
#include "demo/playthrough.h"
#include "overlays/regions.h"
#include "overlays/systemcolors.h"
#include "platform/picturefile.h"
#include "player/player.h"
#include "rtf/codepages.h"
#include "video/video.h"

#include <QBuffer>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace pladeno::web {

namespace {

// The information window's outer size before a block sizes it: its inside
// of 219 x 117 in the frame the player draws.
constexpr Size kDesignedOuterSize{219 + 2 * kInfoFrameSide, 117 + kInfoCaptionHeight + kInfoFrameSide};

// The editor's colour before a block sets it: the desktop's window colour.
constexpr int kColorWindow = 5;

// The buffer writes straight into `bytes`, so no file is involved; a null image leaves the result
// empty.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// System colours are resolved to plain values first. Red sits in the lowest byte, so 0x00FF8000
// becomes "#0080ff".
std::string cssColour(ColorValue value)
{
    const ColorValue rgb = colorToRgb(value, systemColorValue);
    // Room for the hash, six digits and the closing zero; the masks below keep each part to two
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb & 0xFFu, (rgb >> 8) & 0xFFu, (rgb >> 16) & 0xFFu);
    return text;
}

// A screen coordinate of 300 with the video's origin at 192 becomes 108. The result is negative
// for a place left of or above the video.
std::int64_t toVideo(const Coord& c, std::int32_t origin)
{
    return c.videoRelative ? c.value : c.value - origin;
}

LessonRect toVideo(const WindowPlace& place, Point origin)
{
    return LessonRect{toVideo(place.left, origin.x), toVideo(place.top, origin.y), place.width, place.height};
}

VisitAction actionOf(ViewerAction action)
{
    switch (action) {
    case ViewerAction::Watch: return VisitAction::Watch;
    case ViewerAction::Space: return VisitAction::Space;
    case ViewerAction::Key: return VisitAction::Key;
    case ViewerAction::Click: return VisitAction::Click;
    case ViewerAction::Quit: return VisitAction::Quit;
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // point out an action added later and not handled.
    return VisitAction::Watch;
}

// Changes ASCII letters only, whatever the locale; other bytes pass through untouched.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

// Walks the visits in order and fills `media` along the way; the paths stored in the lesson are
// the keys of that map, so the two must be kept together. The callbacks in `source` may be unset,
// which counts as empty text or no picture.
Lesson lessonFromVisits(const std::vector<FrameVisit>& visits, const LessonSource& source,
                        std::map<std::string, QByteArray>& media)
{
    Lesson lesson;
    lesson.id = source.title;
    lesson.title = source.title;
    lesson.video = source.encoded;
    lesson.frames = source.timing.frames;
    lesson.rateNumerator = source.timing.rate;
    lesson.rateDenominator = source.timing.scale;
    lesson.periodMs = source.periodMs;
    lesson.pace = source.pace;
    lesson.pointer = source.pointer;
    // One entry per frame: a short list is filled up with empty positions and a long one is cut.
    // The lower bound of 0 keeps a negative count from turning into a huge size.
    lesson.pointer.resize(static_cast<std::size_t>(std::max(0, source.timing.frames)));

    // Screen coordinates become video pixels on the screen the player would
    // show the video on.
    const Point origin = centredVideoOrigin(source.screen, source.video);

    std::map<std::string, std::string> bytesOf;
    // Reads each file once and hands out a reference into the map. std::map keeps references valid
    // when entries are added, which the loop below needs: it still holds one file's bytes while it
    // asks for another's.
    const auto annotation = [&](const std::string& path) -> const std::string& {
        auto found = bytesOf.find(path);
        if (found == bytesOf.end())
            found = bytesOf.emplace(path, source.annotationBytes ? source.annotationBytes(path) : std::string()).first;
        return found->second;
    };
    // Cuts the frame number and a four-character ending off the first annotation path:
    // "demo/12.rtf" for frame 12 leaves "demo/". The trailing separator stays, so a file name can
    // be appended directly.
    const std::string folder = [&] {
        for (const FrameVisit& v : visits)
            if (!v.annotationFile.empty())
                return v.annotationFile.substr(0, v.annotationFile.size() - std::to_string(v.frame).size() - 4);
        return std::string();
    }();

    for (const FrameVisit& v : visits) {
        // The walk comes from the checker, whose frame count can differ from the video reader's,
        // so a visit may lie outside the frames exported here.
        if (v.frame < 0 || v.frame >= lesson.frames)
            continue;
        Visit visit;
        visit.frame = v.frame;
        visit.action = actionOf(v.action);
        visit.key = v.key;
        visit.spot = v.spot;
        if (!v.annotationFile.empty()) {
            const std::string& bytes = annotation(v.annotationFile);
            visit.html = messageHtml(bytes);
            // The caption may have been set by an earlier frame's file, so it is decoded with the
            // code page that file declares and not the current one's.
            if (v.captionFrame >= 0) {
                const std::string& captionFile = annotation(folder + std::to_string(v.captionFrame) + ".rtf");
                visit.caption = rtf::decodedText(v.caption, rtf::declaredCodePage(captionFile)).toStdString();
            } else {
                visit.caption = v.caption;
            }
            if (v.info) {
                LessonRect window = toVideo(*v.info, origin);
                // No block has sized the window yet: the designed size replaces the one in the
                // place, while the position is kept.
                if (v.infoFrame < 0) {
                    window.width = kDesignedOuterSize.width;
                    window.height = kDesignedOuterSize.height;
                }
                visit.window = window;
            }
            // The flag marks the number as a system colour, which cssColour then looks up.
            visit.background = cssColour(v.colorFrame >= 0 ? v.color : (kSystemColorFlag | kColorWindow));
            if (v.arrow && !v.arrowName.empty()) {
                const std::string path = "media/arrow-" + upper(v.arrowName) + ".png";
                // Visits with the same arrow share one picture, drawn the first time. The name is
                // in capitals here, so "a" and "A" are the same entry.
                if (!media.count(path))
                    media.emplace(path, png(arrowPicture(v.arrowName)));
                visit.arrow = Placed{toVideo(*v.arrow, origin), path, "arrow"};
            }
            int index = 0;
            for (const ShownPicture& shown : v.pictures) {
                const QImage picture = source.picture ? source.picture(shown.name) : QImage();
                // Whether the picture is transparent is read from the annotation file and line
                // that placed it, which need not be this visit's own file.
                const QImage cut = windowPicture(picture, static_cast<int>(shown.place.width),
                                                 static_cast<int>(shown.place.height),
                                                 pictureTransparent(readAnnotationFile(withoutByteOrderMark(annotation(shown.place.file))), shown.place.line));
                // Skipped before `index` goes up, so the names have no gaps: if the first of three
                // pictures yields nothing, the others are numbered 0 and 1.
                if (cut.isNull())
                    continue;
                const std::string path =
                    "media/picture-" + std::to_string(v.frame) + "-" + std::to_string(index++) + ".png";
                media.emplace(path, png(cut));
                visit.pictures.push_back(Placed{toVideo(shown.place, origin), path, ""});
            }
        }
        lesson.visits.push_back(std::move(visit));
    }
    // Comes last because stageAround works from the lesson itself, which must have its visits by
    // then.
    lesson.stage = source.wholeScreen ? screenStage(source.screen, origin, source.encoded) : stageAround(lesson);
    return lesson;
}

// Builds the HTML that embeds the lesson at its unscaled stage size. Quotes, angle brackets and
// spaces in `src` are percent-encoded and the rest is kept, so "my demo/index.html" becomes
// "my%20demo/index.html".
std::string iframeSnippet(const Lesson& lesson, const std::string& src)
{
    std::string escaped;
    for (char c : src) {
        if (c == '"')
            escaped += "%22";
        else if (c == '<' || c == '>' || c == ' ')
            escaped += c == ' ' ? "%20" : (c == '<' ? "%3C" : "%3E");
        else
            escaped += c;
    }
    // The title goes into a quoted attribute, so it gets HTML entities where the address gets
    // percent codes.
    std::string title;
    for (char c : lesson.title)
        title += c == '"' ? std::string("&quot;") : c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    // The pace is added as a query of its own, so `src` is expected to come without one.
    return "<iframe src=\"" + escaped + (lesson.pace == "glide" ? "?pace=glide" : "") + "\" width=\""
        + std::to_string(lesson.stage.width) + "\" height=\"" + std::to_string(lesson.stage.height)
        + "\" title=\"" + title + "\" style=\"border:0\" allow=\"fullscreen\" allowfullscreen></iframe>";
}

ExportResult exportWeb(const ExportRequest& request)
{
    const std::string& prefix = request.demoPrefix;
    CheckOptions options;
    options.screens = {request.screen};
    options.programFolder = request.programFolder;
    const Report report = checkFolder(prefix, options);
    ExportResult result;
    std::vector<Problem> errors;
    // Anything below an error is kept as a warning and returned with the result.
    for (const Problem& p : report.problems)
        (p.severity == Severity::Error ? errors : result.warnings).push_back(p);
    // Thrown before the video is opened or an output folder is made.
    if (!errors.empty())
        throw ExportRefused(std::move(errors));

    if (!request.playerFiles.count("index.html"))
        throw Error("pladeno-export: this program was built without the web player (web/index.html)");

    const std::string videoPath = DemoFolder(prefix).video();
    result.sourceVideo = videoPath;
    result.sourceBytes = static_cast<std::int64_t>(std::filesystem::file_size(videoPath));
    std::unique_ptr<VideoStream> stream;
    StreamInfoRecord info;
    try {
        stream = makeFfmpegVideoOpener()->open(videoPath);
        if (!stream->streamInfo(info))
            throw Error("Failed to get AVI stream info");
        if (!stream->openDecompressor())
            throw Error("Failed to start AVI decompression");
    } catch (const Error& e) {
        // The reader's messages do not say which file they concern, so the path is put in front.
        throw Error(videoPath + ": " + e.what());
    }
    const Size picture{info.rcFrame.right, info.rcFrame.bottom};
    VideoTiming timing;
    // A length that comes out negative is lowered to 0 and then refused by the test below.
    timing.frames = std::max<std::int32_t>(0, static_cast<std::int32_t>(info.dwLength));
    timing.scale = info.dwScale;
    timing.rate = info.dwRate;
    // Rate over scale is the pictures per second, 30000 over 1001 giving about 29.97; a zero in
    // either leaves no usable pace.
    if (timing.frames == 0 || timing.scale == 0 || timing.rate == 0)
        throw Error(videoPath + ": the video has no frames or no frame rate to export");
    // A differing count is no reason to stop: the reader's count is used from here on and the
    // header's is only reported.
    if (report.frames && *report.frames != timing.frames)
        result.warnings.push_back(Problem{videoPath, 0, std::nullopt, Severity::Warning, "frame-count",
                                          "the header gives " + std::to_string(*report.frames)
                                              + " frames, the reader " + std::to_string(timing.frames)});

    LessonSource source;
    source.title = lessonTitle(prefix);
    source.video = picture;
    source.encoded = encodedSize(picture);
    source.timing = timing;
    source.periodMs = frameWaitMs(frameDelayFor(info.dwScale, info.dwRate));
    source.screen = request.screen;
    source.wholeScreen = request.wholeScreen;
    source.pace = request.pace;
    const std::string scriptPath = DemoFolder(prefix).script();
    std::optional<FrameScript> readScript;
    // Without a script the pointer list stays empty, and lessonFromVisits fills it with empty
    // positions.
    if (fileExists(scriptPath)) {
        const FrameScript& script =
            readScript.emplace(FrameScript::fromBytes(readFileBytes(scriptPath, kMaxFrameScriptBytes)));
        // The checker may have reported this under the same code already; the search keeps it from
        // being listed twice.
        if (script.size() != static_cast<std::size_t>(timing.frames)
            && std::none_of(result.warnings.begin(), result.warnings.end(),
                            [](const Problem& p) { return p.code == "script-length"; }))
            result.warnings.push_back(Problem{scriptPath, 0, std::nullopt, Severity::Warning, "script-length",
                                              "the frame script has " + std::to_string(script.size())
                                                  + " lines for a video of " + std::to_string(timing.frames)
                                                  + " frames"});
        // Counts the video's frames, not the script's lines. A position that cannot be read still
        // adds an empty entry, because the place in the list is the frame number.
        for (std::int32_t frame = 0; frame < timing.frames; ++frame) {
            std::optional<Point> at;
            try {
                at = script.positionAt(frame);
            } catch (const Error&) {
            }
            source.pointer.push_back(at);
        }
    }
    // A file that cannot be read counts as empty text, so one bad annotation does not end the
    // export.
    source.annotationBytes = [](const std::string& path) {
        try {
            return readFileBytes(path, kMaxAnnotationBytes);
        } catch (const Error&) {
            return std::string();
        }
    };
    // Looks in the program folder before the demo folder. A picture missing or unreadable comes
    // back null, for lessonFromVisits to deal with. The lambda refers to `request` and `prefix`,
    // so it must not outlive this call.
    source.picture = [&](const std::string& name) {
        const std::string path = findPictureFile({request.programFolder, prefix}, name);
        if (path.empty())
            return QImage();
        try {
            return loadPictureFile(path);
        } catch (const Error&) {
            return QImage();
        }
    };

    PackageContent content;
    content.playerFiles = request.playerFiles;
    content.lesson = lessonFromVisits(report.walk, source, content.mediaBytes);
    // Must follow the assignment above, which would overwrite settings applied earlier.
    applySettings(content.lesson, request.settings);

    // The encoded videos are written here and the package content holds just their paths, so
    // `work` has to stay in scope until a writer below has run.
    ScratchFolder work(request.out);
    const std::vector<RenditionTarget> targets{{VideoCodec::Av1, work.path() + "/video-av1.mp4"},
                                               {VideoCodec::H264, work.path() + "/video-h264.mp4"}};
    const FrameFetch fetch = [&](std::int32_t index) { return stream->frame(index); };
    // With no callback given the answer is true, meaning carry on.
    const FrameProgress progress = [&](std::int32_t done) {
        return !request.progress || request.progress(done, timing.frames);
    };
    try {
        result.renditions = encodeVideo(fetch, timing, picture, targets, progress);
    } catch (const Error& e) {
        throw Error(videoPath + ": " + e.what());
    }
    for (const EncodedRendition& r : result.renditions) {
        // The same name goes into the lesson and the file map, so the address the lesson gives is
        // the one the video is packed under, such as "media/video-h264.mp4".
        const std::string name = "media/" + std::filesystem::path(r.path).filename().string();
        content.lesson.renditions.push_back(Rendition{name, r.mimeType});
        content.mediaFiles.emplace(name, r.path);
    }
    // An LMS package takes precedence: when it is asked for, `singleFile` is not looked at.
    if (request.lms)
        writeLmsPackage(content, *request.lms, request.lmsFiles, request.out);
    else if (request.singleFile)
        writeSingleFilePackage(content, request.out);
    else
        writeFolderPackage(content, request.out);
    // Moved out only now, since the writers above still needed it inside `content`.
    result.lesson = std::move(content.lesson);
    return result;
}

} // namespace pladeno::web

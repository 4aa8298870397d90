/*
 * Exports a demonstration as a movie of how it would be watched. exportVideo checks the folder and
 * stops on errors, opens the video, lays the visits out on a timeline, has the windows of each
 * message painted, and settles the stage, size and picture rate. It then samples the timeline at
 * regular times: the scene is kept while frame and visit stay the same, and marks and pointer are
 * drawn on a copy for each picture. The movie goes to a scratch file that takes the final name
 * only when finished, and the subtitles follow it.
 */
#include "export/videoexport.h"

#include "demo/demofolder.h"
#include "export/lesson.h"
#include "export/stagerenderer.h"
#include "export/subtitles.h"
#include "export/watchtimeline.h"
#include "base/errors.h"
#include "base/files.h"
#include "demo/annotationfile.h"
#include "demo/framescript.h"
#include "platform/picturefile.h"
#include "player/player.h"
#include "video/video.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>

namespace pladeno::web {

namespace {

constexpr Size kWindowScreen{1024, 768};
constexpr int kMostPicturesPerSecond = 60;
constexpr int kGifPicturesPerSecond = 10;

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters pass
// through.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// `end` has to be in lower case, as only the text is lowered. The lengths are compared first
// because the subtraction would wrap around for a shorter text.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && lower(text.substr(text.size() - end.size())) == end;
}

// A file beside `path` that a later rename puts in its place; removed when
// the object goes without having been renamed.
class ScratchFile {
public:
    // The scratch file is in the same folder, so the rename stays within one directory: clip.mp4
    // is written as .clip.mp4.pladeno-tmp. One left by an earlier run is removed first.
    explicit ScratchFile(const std::string& path) : final_(path)
    {
        const std::filesystem::path p(path);
        path_ = (p.parent_path() / ("." + p.filename().string() + ".pladeno-tmp")).string();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ~ScratchFile()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }
    // If the rename fails, path_ keeps its value and the destructor removes the scratch file. Once
    // it succeeds, the empty path_ tells the destructor that nothing is left to remove.
    void commit()
    {
        std::error_code error;
        std::filesystem::rename(path_, final_, error);
        if (error)
            throw Error(final_ + ": " + error.message());
        path_.clear();
    }

private:
    std::string final_;
    std::string path_;
};

// Pictures per second as a fraction, so that 30000/1001 is kept exactly.
struct Rate {
    int numerator = 10;
    int denominator = 1;
};

// A requested rate wins and is held to 1..60, for GIF too. Otherwise the video's own rate is kept
// up to the format's limit: 30000/1001 stays for MP4, while a GIF gets 10/1.
Rate pictureRate(const VideoExportRequest& request, std::uint32_t scale, std::uint32_t rate)
{
    if (request.fps)
        return Rate{std::clamp(*request.fps, 1, kMostPicturesPerSecond), 1};
    Rate r{static_cast<int>(std::min<std::uint32_t>(rate, INT32_MAX)), static_cast<int>(std::min<std::uint32_t>(scale, INT32_MAX))};
    // The gcd is 0 when both parts are 0, hence the divisor of at least 1 below.
    const int common = std::gcd(r.numerator, r.denominator);
    r.numerator /= std::max(1, common);
    r.denominator /= std::max(1, common);
    const int most = request.format == MovieFormat::Gif ? kGifPicturesPerSecond : kMostPicturesPerSecond;
    // Compared by multiplying in 64 bits, so that nothing is rounded: 30000 against 60 x 1001 =
    // 60060. A rate with a zero part takes the limit.
    if (r.numerator <= 0 || r.denominator <= 0 || r.numerator > std::int64_t{most} * r.denominator)
        return Rate{most, 1};
    return r;
}

} // namespace

// `vp9` counts only for .webm; a path with none of the three endings has no format.
std::optional<MovieFormat> movieFormatFor(const std::string& path, bool vp9)
{
    if (endsWith(path, ".mp4"))
        return MovieFormat::Mp4H264;
    if (endsWith(path, ".webm"))
        return vp9 ? MovieFormat::WebmVp9 : MovieFormat::WebmAv1;
    if (endsWith(path, ".gif"))
        return MovieFormat::Gif;
    return std::nullopt;
}

std::string subtitlePath(const std::string& video, MovieFormat format)
{
    std::filesystem::path p(video);
    p.replace_extension(format == MovieFormat::Mp4H264 ? ".srt" : ".vtt");
    return p.string();
}

// Checking, opening the video and painting the windows come before the scratch file is made, so a
// refusal there leaves an existing movie as it was.
VideoExportResult exportVideo(const VideoExportRequest& request)
{
    const std::string& prefix = request.demoPrefix;
    const Size screen = request.screen.value_or(kWindowScreen);
    CheckOptions options;
    options.screens = {screen};
    options.programFolder = request.programFolder;
    options.messageTexts = true;
    const Report report = checkFolder(prefix, options);
    VideoExportResult result;
    std::vector<Problem> errors;
    for (const Problem& p : report.problems)
        (p.severity == Severity::Error ? errors : result.warnings).push_back(p);
    if (!errors.empty())
        throw ExportRefused(std::move(errors));

    const std::string videoPath = DemoFolder(prefix).video();
    std::unique_ptr<VideoStream> stream;
    StreamInfoRecord info;
    try {
        stream = makeFfmpegVideoOpener()->open(videoPath);
        if (!stream->streamInfo(info))
            throw Error("Failed to get AVI stream info");
        if (!stream->openDecompressor())
            throw Error("Failed to start AVI decompression");
    } catch (const Error& e) {
        throw Error(videoPath + ": " + e.what());
    }
    const Size video{info.rcFrame.right, info.rcFrame.bottom};
    // A length beyond the signed range turns negative in the cast, is raised to 0 and is refused
    // below.
    const std::int32_t frames = std::max<std::int32_t>(0, static_cast<std::int32_t>(info.dwLength));
    if (frames == 0 || video.width <= 0 || video.height <= 0)
        throw Error(videoPath + ": the video has no frames to export");
    result.sourceFrames = frames;

    // Holds one entry per frame, or none at all without a script. A frame whose position cannot be
    // read keeps an empty entry, so the index is still the frame number.
    std::vector<std::optional<Point>> pointer;
    const std::string scriptPath = DemoFolder(prefix).script();
    if (fileExists(scriptPath)) {
        const FrameScript script = FrameScript::fromBytes(readFileBytes(scriptPath, kMaxFrameScriptBytes));
        for (std::int32_t frame = 0; frame < frames; ++frame) {
            std::optional<Point> at;
            try {
                at = script.positionAt(frame);
            } catch (const Error&) {
            }
            pointer.push_back(at);
        }
    }

    WatchOptions watch;
    watch.screen = screen;
    watch.video = video;
    watch.periodMs = frameWaitMs(frameDelayFor(info.dwScale, info.dwRate));
    watch.recordedPace = request.recordedPace;
    watch.recordedPeriodMs =
        recordedPeriodMs(info.dwScale, info.dwRate).value_or(static_cast<double>(watch.periodMs));
    watch.wordsPerMinute = request.wordsPerMinute;
    const std::vector<FrameVisit>& visits = report.walk;
    const WatchTimeline timeline = watchTimeline(visits, pointer, frames, watch);
    result.endsAtQuit = timeline.endsAtQuit;

    // Annotation files are kept by path, so each is read once per export; a failed read is kept as
    // empty bytes and not tried again. The functions below hold this map by reference, so it has
    // to outlive the painter.
    std::map<std::string, std::string> bytesOf;
    WindowSources sources;
    sources.annotationBytes = [&](const std::string& path) -> std::string {
        auto found = bytesOf.find(path);
        if (found == bytesOf.end()) {
            std::string bytes;
            try {
                bytes = readFileBytes(path, kMaxAnnotationBytes);
            } catch (const Error&) {
            }
            found = bytesOf.emplace(path, std::move(bytes)).first;
        }
        return found->second;
    };
    // A picture that is not found, is refused or does not load comes back null instead of stopping
    // the export.
    sources.picture = [&](const std::string& name) {
        const AnnotationPicture found = findAnnotationPicture(request.programFolder, prefix, name);
        if (found.path.empty() || !found.refusal.empty())
            return QImage();
        try {
            return loadPictureFile(found.path);
        } catch (const Error&) {
            return QImage();
        }
    };
    WindowPainter painter(sources);
    const Point origin = centredVideoOrigin(screen, video);
    // Indexed by visit, not by message, as scenes and spans both refer to visits by number. Visits
    // without a message keep an empty entry.
    std::vector<VisitWindows> windows(visits.size());
    for (const MessageSpan& span : timeline.messages)
        windows[static_cast<std::size_t>(span.visit)] = painter.windowsOf(visits[static_cast<std::size_t>(span.visit)], visits, origin);

    // With a screen asked for, the whole screen is the stage, widened where the video reaches
    // beyond it; otherwise the stage is cut to what is shown.
    const QRect stage = request.screen ? QRect(0, 0, screen.width, screen.height) | QRect(origin.x, origin.y, video.width, video.height)
                                       : tightStage(windows, origin, video, screen);
    const Size output = outputSize(Size{stage.width(), stage.height()}, request.size, request.maxWidth);
    const StageRenderer renderer(stage, origin, output);
    const Rate rate = pictureRate(request, info.dwScale, info.dwRate);

    MovieSettings settings;
    settings.format = request.format;
    settings.size = output;
    settings.rateNumerator = rate.numerator;
    settings.rateDenominator = rate.denominator;
    std::vector<Cue> cues;
    // MP4 players take chapters as back to back from the start: what comes
    // before the first message is a chapter of its own.
    if (!timeline.messages.empty() && timeline.messages.front().startMs > 0)
        settings.chapters.push_back(MovieChapter{0, timeline.messages.front().startMs, lessonTitle(prefix)});
    for (std::size_t i = 0; i < timeline.messages.size(); ++i) {
        const MessageSpan& span = timeline.messages[i];
        const FrameVisit& visit = visits[static_cast<std::size_t>(span.visit)];
        // A chapter lasts until the next message starts, a cue only to the end of its own message.
        // Messages starting at 2000 and 7000 ms in a timeline of 12000 give chapters 0-2000,
        // 2000-7000 and 7000-12000.
        const std::int64_t end = i + 1 < timeline.messages.size() ? timeline.messages[i + 1].startMs : timeline.durationMs;
        QString title = painter.caption(visit, visits);
        if (title.isEmpty())
            title = QStringLiteral("Frame %1").arg(visit.frame);
        settings.chapters.push_back(MovieChapter{span.startMs, end, title.toStdString()});
        // The text as the window shows it is preferred; the visit's own is used where the window
        // gave none.
        const QString& shownText = windows[static_cast<std::size_t>(span.visit)].text;
        cues.push_back(Cue{span.startMs, span.endMs, shownText.isEmpty() ? visit.text : shownText.toStdString()});
    }
    result.messages = static_cast<int>(timeline.messages.size());
    result.chapters = request.format == MovieFormat::Gif ? 0 : static_cast<int>(settings.chapters.size());

    // Pictures sample the timeline at their start.
    const std::int64_t pictures = std::max<std::int64_t>(
        1, (timeline.durationMs * rate.numerator + 500LL * rate.denominator) / (1000LL * rate.denominator));
    // The count above is rounded to the nearest picture: 2550 ms at 10 a second makes 26. Times
    // are worked out from n each time, so that rounding does not add up: at 30000/1001, picture 30
    // falls at 1001 ms.
    const auto timeOf = [&](std::int64_t n) { return n * 1000 * rate.denominator / rate.numerator; };

    // Declared outside the writer's block, so that the writer is gone before the file is renamed
    // or removed.
    ScratchFile scratch(request.out);
    const std::string subtitles = request.subtitles && request.format != MovieFormat::Gif
        ? subtitlePath(request.out, request.format) : std::string();
    {
        MovieWriter writer(scratch.path(), settings);
        const Scene* shown = nullptr;
        QImage base;
        for (std::int64_t n = 0; n < pictures; ++n) {
            const std::int64_t t = timeOf(n);
            const Scene& scene = timeline.sceneAt(t);
            // Decoding and scaling are repeated only when the frame or the visit changes.
            if (!shown || shown->frame != scene.frame || shown->visit != scene.visit) {
                const QImage* frame = stream->frame(scene.frame);
                if (!frame || frame->isNull())
                    throw Error(videoPath + ": Failed to decompress AVI frame (frame " + std::to_string(scene.frame) + ")");
                base = renderer.scene(*frame, scene.visit >= 0 ? &windows[static_cast<std::size_t>(scene.visit)] : nullptr);
                shown = &scene;
            }
            // Marks and pointer differ from picture to picture, so they go on a copy and base
            // stays without them.
            QImage picture = base.copy();
            for (const StepMark& mark : timeline.marks) {
                // The end is exclusive, so a mark of no length is skipped and cannot cause a
                // division by zero below. A click from 1000 to 1400 ms has a progress of 0.25 at
                // 1100.
                if (t < mark.startMs || t >= mark.endMs)
                    continue;
                const double progress = static_cast<double>(t - mark.startMs) / static_cast<double>(mark.endMs - mark.startMs);
                if (mark.kind == StepMark::Kind::Click)
                    renderer.drawClick(picture, mark.at, progress, request.highlightClicks);
                else
                    renderer.drawKeyCap(picture, QString::fromStdString(mark.label));
            }
            // Drawn last, so that the pointer lies over clicks and key caps.
            renderer.drawPointer(picture, timeline.pointerAt(t));
            writer.write(picture, n);
            // The exception drops the writer first and then the scratch file, so a stopped export
            // leaves the final name untouched.
            if (request.progress && !request.progress(n + 1, pictures))
                throw Error("interrupted");
        }
        result.bytes = writer.finish(pictures);
    }
    scratch.commit();
    // Written once the movie has its name, so an export that fails earlier leaves no new
    // subtitles; a failure here leaves the movie in place.
    if (!subtitles.empty()) {
        const SubtitleFormat format = request.format == MovieFormat::Mp4H264 ? SubtitleFormat::SubRip : SubtitleFormat::WebVtt;
        writeFileSafely(subtitles, subtitleFile(cues, format));
    }

    result.out = request.out;
    result.subtitles = subtitles;
    result.size = output;
    result.rateNumerator = rate.numerator;
    result.rateDenominator = rate.denominator;
    result.pictures = pictures;
    result.durationMs = timeline.durationMs;
    return result;
}

} // namespace pladeno::web

#include "demo/playthrough.h"

#include "base/errors.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pladeno {

namespace {

// What one annotation leaves for the next, and where each part of it was
// last set, for the reports.
struct Carried {
    CarriedSettings settings;
    std::int32_t captionFrame = -1;
    std::int32_t infoFrame = -1;
    std::string infoFile;
    int infoLine = 0;
    std::int32_t colorFrame = -1;
    std::optional<WindowPlace> arrow;  // as last placed
    std::string arrowName;
    std::int32_t arrowFrame = -1;
    int pictureLine = 0;
    // Where interactive mode was last turned on.
    std::int32_t interactiveFrame = -1;
    std::string interactiveFile;
    int interactiveLine = 0;
};

std::string frameText(std::int32_t frame)
{
    return "frame " + std::to_string(frame);
}

class Run {
public:
    Run(const DemoValues& demo, Resources& resources) : demo_(demo), resources_(resources) {}

    Playthrough play()
    {
        // Past the script's lines and the last annotation nothing reads
        // anything: the loop only draws frames.
        std::int64_t last = demo_.script ? static_cast<std::int64_t>(demo_.script->size()) : 0;
        if (!demo_.annotations.empty())
            last = std::max<std::int64_t>(last, std::int64_t{demo_.annotations.rbegin()->first} + 1);
        const std::int64_t end = std::min<std::int64_t>(demo_.frames, last);
        for (std::int64_t frame = 0; frame < end; ++frame)
            playFrame(static_cast<std::int32_t>(frame));
        return std::move(result_);
    }

private:
    // Thrown where the player's loop would leave its pass.
    struct Stopped {};

    void playFrame(std::int32_t frame)
    {
        FrameVisit visit;
        visit.frame = frame;
        try {
            const bool shown = showAnnotation(frame, visit);
            if (carried_.settings.interactive)
                keyStep(frame, shown, visit);
            if (shown)
                messageWait(frame, visit);
            // The end-of-frame pointer move reads the position in every mode.
            lookUp([&] { return scriptPosition(frame); }, frame);
        } catch (const Stopped&) {
            noteCarried(frame);
            return;
        }
        noteCarried(frame);
        if (!visit.annotationFile.empty() || visit.action != ViewerAction::Watch)
            result_.visits.push_back(std::move(visit));
    }

    void noteCarried(std::int32_t frame)
    {
        if (demo_.annotations.count(frame) != 0)
            result_.carried[frame] = CarriedAfter{carried_.settings, carried_.captionFrame};
    }

    bool showAnnotation(std::int32_t frame, FrameVisit& visit)
    {
        const auto found = demo_.annotations.find(frame);
        if (found == demo_.annotations.end())
            return false;
        const AnnotationInput& annotation = found->second;
        if (annotation.readError) {
            Problem problem = *annotation.readError;
            stop(std::move(problem), frame);
        }
        for (const AnnotationSetting& setting : annotation.content.settings)
            apply(setting, annotation.file, frame, visit);
        const CarriedSettings& s = carried_.settings;
        visit.annotationFile = annotation.file;
        visit.caption = s.caption;
        visit.text = annotation.plainText;
        visit.info = WindowPlace{s.infoLeft,
                                 s.infoTop,
                                 s.infoWidth.value_or(kInfoFirstSize.width),
                                 s.infoHeight.value_or(kInfoFirstSize.height),
                                 carried_.infoFile,
                                 carried_.infoLine};
        visit.captionFrame = carried_.captionFrame;
        visit.infoFrame = carried_.infoFrame;
        visit.color = s.color;
        visit.colorFrame = carried_.colorFrame;
        // A colour left by an earlier block shows the arrow again as it was.
        if (s.arrowWanted() && carried_.arrow) {
            visit.arrow = carried_.arrow;
            visit.arrowName = carried_.arrowName;
            visit.arrowFrame = carried_.arrowFrame;
        }
        return true;
    }

    void apply(const AnnotationSetting& setting, const std::string& file, std::int32_t frame, FrameVisit& visit)
    {
        const CarriedStep step = carried_.settings.apply(setting);
        switch (step.action) {
        case CarriedStep::Action::Fail:
            stop(error(file, setting.line, setting.kind == SettingKind::EditorColor ? "colour" : "number",
                       step.message),
                 frame);
        case CarriedStep::Action::LoadArrow:
            loadArrow(file, setting.line, frame);
            return;
        case CarriedStep::Action::LoadPicture:
            loadPicture(file, carried_.pictureLine, frame, visit);
            return;
        case CarriedStep::Action::None:
            break;
        }
        switch (setting.kind) {
        case SettingKind::EditorColor:
            carried_.colorFrame = frame;
            break;
        case SettingKind::Caption:
            carried_.captionFrame = frame;
            break;
        case SettingKind::Top:
        case SettingKind::Left:
        case SettingKind::Height:
        case SettingKind::Width:
            carried_.infoFile = file;
            carried_.infoLine = setting.line;
            carried_.infoFrame = frame;
            break;
        case SettingKind::Interactive:
            if (carried_.settings.interactive) {
                carried_.interactiveFrame = frame;
                carried_.interactiveFile = file;
                carried_.interactiveLine = setting.line;
            }
            break;
        case SettingKind::PictureFile:
            carried_.pictureLine = setting.line;
            break;
        default:
            break;
        }
    }

    void loadArrow(const std::string& file, int line, std::int32_t frame)
    {
        const CarriedSettings& s = carried_.settings;
        const std::string name = s.arrowName();
        const std::optional<ArrowShape> shape = resources_.arrow(name);
        if (!shape)
            stop(error(file, line, "arrow", "Resource " + name + " not found"), frame);
        carried_.arrow =
            WindowPlace{s.graphicLeft, s.graphicTop, shape->size.width, shape->size.height, file, line};
        carried_.arrowName = name;
        carried_.arrowFrame = frame;
    }

    void loadPicture(const std::string& file, int line, std::int32_t frame, FrameVisit& visit)
    {
        const CarriedSettings& s = carried_.settings;
        const PictureFacts facts = resources_.picture(s.pictureName);
        switch (facts.state) {
        case PictureFacts::State::Missing:
            warn(file, line, frame, "picture-missing",
                 frameText(frame) + ": the picture \"" + s.pictureName
                     + "\" is neither beside the program nor in the demo folder; nothing is shown in its place");
            break;
        case PictureFacts::State::Invalid:
            stop(error(file, line, "picture", facts.error), frame);
        case PictureFacts::State::Found:
            visit.pictures.push_back(ShownPicture{
                s.pictureName, WindowPlace{{s.pictureLeft, false}, {s.pictureTop, false}, s.pictureWidth,
                                           s.pictureHeight, file, line}});
            break;
        }
    }

    void keyStep(std::int32_t frame, bool shown, FrameVisit& visit)
    {
        const std::optional<std::int32_t> key = lookUp([&] { return scriptKey(frame); }, frame);
        if (!key || *key <= 0)
            return;
        visit.action = ViewerAction::Key;
        visit.interactiveFrame = carried_.interactiveFrame;
        visit.key = *key;
        const int line = demo_.script->fileLine(frame);
        if (!keyTypable(*key))
            warn(demo_.scriptFile, line, frame, "key-untypable",
                 frameText(frame) + " waits for key code " + std::to_string(*key)
                     + ", which no key of a keyboard gives: only quitting leaves it");
        if (!shown)
            warn(demo_.scriptFile, line, frame, "interactive-persists",
                 frameText(frame) + " waits for the key " + keyLabel(*key)
                     + " with no message shown: interactive mode is still on from "
                     + frameText(carried_.interactiveFrame) + " (" + carried_.interactiveFile + ":"
                     + std::to_string(carried_.interactiveLine) + ")");
    }

    void messageWait(std::int32_t frame, FrameVisit& visit)
    {
        if (!carried_.settings.interactive) {
            visit.action = ViewerAction::Space;
            return;
        }
        // The expected key typed into the message closes it before any click
        // is looked at.
        if (visit.action == ViewerAction::Key)
            return;
        const std::optional<Point> spot =
            demo_.script && demo_.script->line(frame) ? lookUp([&] { return scriptPosition(frame); }, frame)
                                                      : std::nullopt;
        visit.interactiveFrame = carried_.interactiveFrame;
        if (spot) {
            visit.action = ViewerAction::Click;
            visit.spot = *spot;
            // The right click ends interactive mode.
            carried_.settings.interactive = false;
            return;
        }
        visit.action = ViewerAction::Quit;
        const std::string* line = demo_.script ? demo_.script->line(frame) : nullptr;
        std::string why = !demo_.script ? "there is no frame script"
            : !line ? "the frame script has no line for it"
                    : "its frame-script line (" + demo_.scriptFile + ":" + std::to_string(demo_.script->fileLine(frame))
                    + ") has neither a key nor a position";
        warn(visit.annotationFile, carried_.interactiveFrame == frame ? carried_.interactiveLine : 0, frame,
             "interactive-no-way-on",
             frameText(frame) + " is interactive but " + why
                 + ": Space does not close its message and no click counts, so only quitting leaves it");
    }

    std::optional<std::int32_t> scriptKey(std::int32_t frame) const
    {
        return demo_.script ? demo_.script->keyAt(frame) : std::nullopt;
    }

    std::optional<Point> scriptPosition(std::int32_t frame) const
    {
        return demo_.script ? demo_.script->positionAt(frame) : std::nullopt;
    }

    // A frame-script lookup; its conversion error stops playback.
    template <typename Lookup>
    auto lookUp(Lookup lookup, std::int32_t frame) -> decltype(lookup())
    {
        try {
            return lookup();
        } catch (const Error& e) {
            stop(error(demo_.scriptFile, demo_.script->fileLine(frame), "number", e.what()), frame);
        }
    }

    static Problem error(const std::string& file, int line, std::string code, std::string message)
    {
        return Problem{file, line, std::nullopt, Severity::Error, std::move(code), std::move(message)};
    }

    [[noreturn]] void stop(Problem problem, std::int32_t frame)
    {
        problem.frame = frame;
        if (!result_.stopFrame)
            result_.stopFrame = frame;
        result_.problems.push_back(std::move(problem));
        throw Stopped{};
    }

    void warn(const std::string& file, int line, std::int32_t frame, std::string code, std::string message)
    {
        result_.problems.push_back(Problem{file, line, frame, Severity::Warning, std::move(code), std::move(message)});
    }

    const DemoValues& demo_;
    Resources& resources_;
    Carried carried_;
    Playthrough result_;
};

} // namespace

bool ArrowShape::covers(Point inside) const
{
    if (inside.x < 0 || inside.y < 0 || inside.x >= size.width || inside.y >= size.height)
        return false;
    if (opaque.empty())
        return true;
    const auto index = static_cast<std::size_t>(inside.y) * static_cast<std::size_t>(size.width)
        + static_cast<std::size_t>(inside.x);
    return index < opaque.size() && opaque[index];
}

Playthrough playThrough(const DemoValues& demo, Resources& resources)
{
    return Run(demo, resources).play();
}

const FrameVisit* visitAt(const Playthrough& run, std::int32_t frame)
{
    const auto found = std::lower_bound(run.visits.begin(), run.visits.end(), frame,
                                        [](const FrameVisit& visit, std::int32_t f) { return visit.frame < f; });
    return found != run.visits.end() && found->frame == frame ? &*found : nullptr;
}

const CarriedAfter* carriedAfter(const Playthrough& run, std::int32_t frame)
{
    auto after = run.carried.upper_bound(frame);
    return after == run.carried.begin() ? nullptr : &std::prev(after)->second;
}

bool keyTypable(std::int32_t code)
{
    const auto c = static_cast<std::uint32_t>(code) & 0xFFu;
    // Ctrl+letter types 1 to 26 (Ctrl+H, Ctrl+I and Ctrl+M among them),
    // Escape 27; text keys give printable ASCII and Latin-1, never 127 to 159.
    return (c >= 1 && c <= 27) || (c >= 32 && c <= 126) || c >= 160;
}

std::string keyLabel(std::int32_t code)
{
    const auto c = static_cast<std::uint32_t>(code) & 0xFFu;
    switch (c) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Escape";
    case 32: return "Space";
    default: break;
    }
    if (c >= 1 && c <= 26)
        return std::string("Ctrl+") + static_cast<char>('A' + c - 1);
    if (c > 32 && c <= 126)
        return std::string(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    if (c >= 160) {
        // Latin-1 as UTF-8.
        std::string text;
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
        return text;
    }
    return "code " + std::to_string(code);
}

} // namespace pladeno

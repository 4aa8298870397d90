// The annotation loader.
#include "annotations/annotationloader.h"

#include "annotations/infowindow.h"
#include "demo/demofolder.h"
#include "rtf/codepages.h"
#include "overlays/arrowwindow.h"
#include "overlays/picturewindow.h"
#include "overlays/systemcolors.h"
#include "base/errors.h"
#include "base/files.h"
#include "platform/picturefile.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace pladeno {

namespace {

int pictureSide(std::int32_t side)
{
    return std::clamp(side, 0, kLargestPictureSide);
}

// Windows go no farther than X11 coordinates reach; Qt's rectangle arithmetic
// overflows near the ends of the 32-bit range.
int windowPosition(std::int32_t position)
{
    return std::clamp(position, -32768, 32767);
}

QPoint windowPoint(Point p)
{
    return QPoint(windowPosition(p.x), windowPosition(p.y));
}

// A carried coordinate on the screen. Scaled to fit the screen, the
// recording's screen is the video's: screen coordinates scale with it too.
std::int32_t screenCoord(const Coord& c, std::int32_t origin, const FrameContext& frame)
{
    if (frame.videoScale == 1.0)
        return c.onScreen(origin);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(origin + frame.scaled(c.value), std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

AnnotationLoader::AnnotationLoader(PlayState& state, Desktop& desktop, InfoWindow& info, ArrowWindow& arrow,
                                   QWidget& pictureParent)
    : state_(state), desktop_(desktop), info_(info), arrow_(arrow), pictureParent_(pictureParent)
{
}

AnnotationLoader::~AnnotationLoader()
{
    removePictures();
}

void AnnotationLoader::showAnnotation(const FrameContext& frame)
{
    const DemoFolder::InsideFile inside =
        DemoFolder(frame.demoFolder).resolveInside(annotationFileName(frame.frame));
    if (!fileExists(inside.path))
        return;
    if (!inside)
        throw Error(inside.refusal);
    // The whole file is read once, so nothing stays open whatever the
    // settings run into.
    std::string bytes;
    try {
        bytes = readFileBytes(inside.path, kMaxAnnotationBytes);
    } catch (const FileTooLarge&) {
        throw Error("Failed to Load Stream");
    }
    const AnnotationFile file = readAnnotationFile(withoutByteOrderMark(std::move(bytes)));
    apply(file, frame);
    if (carryOnly_)
        return;
    info_.setMessage(file.bytes);
    if (arrowWanted())
        arrow_.show();
    // Last, so that it comes to the front of the annotation's windows.
    info_.showMessage();
}

bool AnnotationLoader::carryAnnotation(const FrameContext& frame)
{
    carryOnly_ = true;
    try {
        showAnnotation(frame);
    } catch (...) {
        carryOnly_ = false;
        throw;
    }
    carryOnly_ = false;
    return fileExists(DemoFolder(frame.demoFolder).annotation(frame.frame));
}

void AnnotationLoader::apply(const AnnotationFile& file, const FrameContext& frame)
{
    // The caption line is text of the same file: it is read in the code page
    // the message declares.
    const int captionCodePage = rtf::declaredCodePage(file.bytes);
    for (const AnnotationSetting& setting : file.settings)
        apply(setting, frame, captionCodePage);
}

std::string AnnotationLoader::findPicture(const std::string& fileName, const FrameContext& frame)
{
    AnnotationPicture found = findAnnotationPicture(desktop_.programFolder(), frame.demoFolder, fileName);
    if (!found.refusal.empty())
        throw Error(found.refusal);
    return std::move(found.path);
}

void AnnotationLoader::apply(const AnnotationSetting& setting, const FrameContext& frame, int captionCodePage)
{
    const Point origin = frame.videoOrigin;
    const CarriedStep step = carried_.apply(setting);
    switch (step.action) {
    case CarriedStep::Action::Fail:
        throw Error(step.message);
    case CarriedStep::Action::LoadArrow:
        loadArrow();
        return;
    case CarriedStep::Action::LoadPicture:
        // A picture that is not there is no error: the frame goes on without it.
        // Pictures go with their frame: one never shown leaves nothing.
        if (carryOnly_)
            return;
        if (const std::string path = findPicture(carried_.pictureName, frame); !path.empty())
            loadPicture(path, frame);
        return;
    case CarriedStep::Action::None:
        break;
    }
    switch (setting.kind) {
    case SettingKind::EditorColor:
        info_.setBackground(toQColor(static_cast<ColorValue>(carried_.color)));
        break;
    case SettingKind::Caption:
        info_.setCaption(carried_.caption, captionCodePage);
        break;
    case SettingKind::Top:
        info_.setOuterTop(windowPosition(screenCoord(carried_.infoTop, origin.y, frame)));
        break;
    case SettingKind::Left:
        info_.setOuterLeft(windowPosition(screenCoord(carried_.infoLeft, origin.x, frame)));
        break;
    case SettingKind::Height:
        info_.setOuterHeight(static_cast<std::int32_t>(*carried_.infoHeight));
        break;
    case SettingKind::Width:
        info_.setOuterWidth(static_cast<std::int32_t>(*carried_.infoWidth));
        break;
    case SettingKind::GraphicLeft:
        graphicAt_.x = screenCoord(carried_.graphicLeft, origin.x, frame);
        break;
    case SettingKind::GraphicTop:
        graphicAt_.y = screenCoord(carried_.graphicTop, origin.y, frame);
        break;
    case SettingKind::Interactive:
        state_.interactive = carried_.interactive;
        break;
    default:
        break;
    }
}

void AnnotationLoader::loadArrow()
{
    arrow_.place(carried_.arrowName(), windowPoint(graphicAt_));
}

void AnnotationLoader::loadPicture(const std::string& path, const FrameContext& frame)
{
    const QImage picture = loadPictureFile(path);
    Point at{static_cast<std::int32_t>(carried_.pictureLeft), static_cast<std::int32_t>(carried_.pictureTop)};
    if (frame.videoScale != 1.0)
        at = {screenCoord(Coord{carried_.pictureLeft, false}, frame.videoOrigin.x, frame),
              screenCoord(Coord{carried_.pictureTop, false}, frame.videoOrigin.y, frame)};
    const QRect geometry(windowPoint(at), QSize(pictureSide(static_cast<std::int32_t>(carried_.pictureWidth)),
                                                pictureSide(static_cast<std::int32_t>(carried_.pictureHeight))));
    auto* window = new PictureWindow(&pictureParent_, picture, geometry, carried_.pictureTransparent);
    // A nested playback loop started from the pump below may already remove
    // it with the rest of its frame's windows.
    QPointer<PictureWindow> shown = window;
    pictures_.emplace_back(window);
    desktop_.pump(PumpMode::AllEvents);
    if (shown)
        shown->show();
}

void AnnotationLoader::removePictures()
{
    // Taken out of the list first: deleting a window handles no events, but
    // the list must be whole whatever a destructor does.
    std::vector<QPointer<PictureWindow>> pictures;
    pictures.swap(pictures_);
    for (auto& picture : pictures)
        delete picture.data();
}

} // namespace pladeno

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
#include <memory>

namespace pladeno {

namespace {

// Positions are 32-bit values that wrap round instead of overflowing.
std::int32_t offset(std::int64_t value, std::int32_t by)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(by));
}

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
    const std::string path = DemoFolder(frame.demoFolder).annotation(frame.frame);
    if (!fileExists(path))
        return;
    // The whole file is read once, so nothing stays open whatever the
    // settings run into.
    std::string bytes;
    try {
        bytes = readFileBytes(path, kMaxAnnotationBytes);
    } catch (const FileTooLarge&) {
        throw Error("Failed to Load Stream");
    }
    const AnnotationFile file = readAnnotationFile(std::move(bytes));
    apply(file, frame);
    info_.setMessage(file.bytes);
    if (arrowWanted())
        arrow_.show();
    // Last, so that it comes to the front of the annotation's windows.
    info_.showMessage();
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
    return findPictureFile({desktop_.programFolder(), frame.demoFolder}, fileName);
}

void AnnotationLoader::apply(const AnnotationSetting& setting, const FrameContext& frame, int captionCodePage)
{
    const Point videoOrigin = frame.videoOrigin;
    if (setting.error)
        throw Error(*setting.error);
    const std::int64_t number = setting.number;
    switch (setting.kind) {
    case SettingKind::EditorColor:
        info_.setBackground(toQColor(static_cast<ColorValue>(number)));
        break;
    case SettingKind::Caption:
        info_.setCaption(setting.text, captionCodePage);
        break;
    case SettingKind::Top:
        info_.setOuterTop(windowPosition(offset(number, videoOrigin.y)));
        break;
    case SettingKind::Left:
        info_.setOuterLeft(windowPosition(offset(number, videoOrigin.x)));
        break;
    case SettingKind::Height:
        info_.setOuterHeight(static_cast<std::int32_t>(number));
        break;
    case SettingKind::Width:
        info_.setOuterWidth(static_cast<std::int32_t>(number));
        break;
    case SettingKind::GraphicName:
        graphicName_ = setting.text;
        break;
    case SettingKind::GraphicLeft:
        graphicAt_.x = offset(number, videoOrigin.x);
        break;
    case SettingKind::GraphicTop:
        graphicAt_.y = offset(number, videoOrigin.y);
        break;
    case SettingKind::GraphicColor:
        graphicColor_ = setting.text;
        break;
    case SettingKind::LoadArrow:
        loadArrow();
        break;
    case SettingKind::Interactive:
        state_.interactive = number != 0;
        break;
    case SettingKind::PictureFile:
        pictureName_ = setting.text;
        break;
    case SettingKind::PictureLeft:
        pictureAt_.x = static_cast<std::int32_t>(number);
        break;
    case SettingKind::PictureTop:
        pictureAt_.y = static_cast<std::int32_t>(number);
        break;
    case SettingKind::PictureWidth:
        pictureWidth_ = static_cast<std::int32_t>(number);
        break;
    case SettingKind::PictureHeight:
        pictureHeight_ = static_cast<std::int32_t>(number);
        break;
    case SettingKind::PictureTransparent:
        pictureTransparent_ = number != 0;
        break;
    case SettingKind::LoadPicture:
        // A picture that is not there is no error: the frame goes on without it.
        if (const std::string path = findPicture(pictureName_, frame); !path.empty())
            loadPicture(path);
        break;
    }
}

void AnnotationLoader::loadArrow()
{
    arrow_.place(graphicName_ + graphicColor_, windowPoint(graphicAt_));
}

void AnnotationLoader::loadPicture(const std::string& path)
{
    const QImage picture = loadPictureFile(path);
    const QRect geometry(windowPoint(pictureAt_), QSize(pictureSide(pictureWidth_), pictureSide(pictureHeight_)));
    auto* window = new PictureWindow(&pictureParent_, picture, geometry, pictureTransparent_);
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

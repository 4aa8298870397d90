// The annotation loader and the picture decoding it uses.
#include "annotations/openrtf.h"

#include "annotations/infomessage.h"
#include "annotations/parameterblock.h"
#include "overlays/frmgraphics.h"
#include "overlays/frmimages.h"
#include "overlays/systemcolors.h"
#include "platform/errors.h"
#include "platform/textlines.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

// The picture kind by its signature; an empty result for anything else.
QByteArray pictureFormat(const QByteArray& head)
{
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    return {};
}

} // namespace

QImage LoadPictureFile(const std::string& path)
{
    // Opened without blocking and checked to be a plain file: a FIFO beside
    // the program must not hang the player.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw IoError::fromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("Bitmap image is not valid");
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IoError::fromErrno(EIO);
    }
    const QByteArray format = pictureFormat(file.peek(8));
    if (format.isEmpty())
        throw Error("Bitmap image is not valid");
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw Error("Bitmap image is not valid");
    return picture;
}

// Applies each value of a block the moment the scan has read it.
class AnnotationLoader::Applier : public BlockApplier {
public:
    explicit Applier(AnnotationLoader& loader) : loader_(loader), state_(loader.state_) {}

    void apply(const BlockAction& action) override
    {
        TfrmInfoMessage& info = loader_.info_;
        switch (action.step) {
        case BlockStep::EditorColor:
            info.SetEditorColor(ToQColor(static_cast<ColorValue>(action.number)));
            break;
        case BlockStep::Caption:
            info.SetCaption(action.text);
            break;
        case BlockStep::Top:
            info.SetTop(windowPosition(offset(action.number, state_.VideoTop)));
            break;
        case BlockStep::Left:
            info.SetLeft(windowPosition(offset(action.number, state_.VideoLeft)));
            break;
        case BlockStep::Height:
            info.SetHeight(static_cast<std::int32_t>(action.number));
            break;
        case BlockStep::Width:
            info.SetWidth(static_cast<std::int32_t>(action.number));
            break;
        case BlockStep::GraphicName:
            state_.GraphicName = action.text;
            break;
        case BlockStep::GraphicLeft:
            state_.GraphicLeft = offset(action.number, state_.VideoLeft);
            break;
        case BlockStep::GraphicTop:
            state_.GraphicTop = offset(action.number, state_.VideoTop);
            break;
        case BlockStep::GraphicColor:
            state_.GraphicColor = action.text;
            break;
        case BlockStep::LoadArrow:
            loader_.loadArrow();
            break;
        case BlockStep::Interactive:
            state_.Interactive = action.number != 0;
            break;
        case BlockStep::PictureFile:
            state_.PictureFile = action.text;
            break;
        case BlockStep::PictureLeft:
            state_.PictureLeft = static_cast<std::int32_t>(action.number);
            break;
        case BlockStep::PictureTop:
            state_.PictureTop = static_cast<std::int32_t>(action.number);
            break;
        case BlockStep::PictureWidth:
            state_.PictureWidth = static_cast<std::int32_t>(action.number);
            break;
        case BlockStep::PictureHeight:
            state_.PictureHeight = static_cast<std::int32_t>(action.number);
            break;
        case BlockStep::PictureTransparent:
            state_.PictureTransparent = action.number != 0;
            break;
        case BlockStep::LoadPicture:
            // A picture that is not there is no error: the frame goes on without it.
            if (fileExists(state_.PictureFile))
                loader_.loadPicture();
            break;
        }
    }

private:
    AnnotationLoader& loader_;
    PlayerState& state_;
};

AnnotationLoader::AnnotationLoader(PlayerState& state, Desktop& desktop, TfrmInfoMessage& info, TfrmGraphic& arrow,
                                   QWidget& playerWindow, std::function<void(QWidget*)> addPictureWindow)
    : state_(state),
      desktop_(desktop),
      info_(info),
      arrow_(arrow),
      playerWindow_(playerWindow),
      addPictureWindow_(std::move(addPictureWindow))
{
}

void AnnotationLoader::OpenRTF(std::int32_t frame)
{
    const std::string path = state_.DemoFolder + std::to_string(frame) + ".rtf";
    if (!fileExists(path))
        return;
    // The whole file is read at once, so nothing stays open whatever the
    // scan runs into.
    const std::string bytes = readFileBytes(path);
    Applier applier(*this);
    ScanParameterBlocks(bytes, desktop_.programFolder(), applier);
    info_.LoadFile(path);
    if (!state_.GraphicColor.empty())
        arrow_.show();
    // Last, so that it comes to the front of the annotation's windows.
    info_.Show();
}

void AnnotationLoader::loadArrow()
{
    arrow_.LoadBitmap(state_.GraphicName + state_.GraphicColor);
    arrow_.Image1->setAutoSize(true);
    arrow_.setHeight(arrow_.Image1->height());
    arrow_.setWidth(arrow_.Image1->width());
    arrow_.setTop(windowPosition(state_.GraphicTop));
    arrow_.setLeft(windowPosition(state_.GraphicLeft));
    arrow_.Button1Click();
}

void AnnotationLoader::loadPicture()
{
    // Owned here until it is filled: a load that fails removes it again.
    auto window = std::make_unique<TfrmImage>(&playerWindow_);
    QImage picture = LoadPictureFile(state_.PictureFile);

    const int width = pictureSide(state_.PictureWidth);
    const int height = pictureSide(state_.PictureHeight);
    window->setTop(windowPosition(state_.PictureTop));
    window->setLeft(windowPosition(state_.PictureLeft));
    window->setWidth(width);
    window->setHeight(height);
    window->Image1->setAutoSize(false);
    window->Image1->resize(width, height);

    QImage& canvas = window->canvas();
    if (!canvas.isNull()) {
        // Scaled first with Qt's area-averaging filter, which a painter's
        // bilinear transform is not when shrinking. A picture with an alpha
        // channel lies over the white of the fresh canvas.
        const QImage scaled = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture = QImage();
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), scaled);
    }

    if (state_.PictureTransparent)
        window->Button1Click();

    // The loop owns it from here. A nested playback loop started from the
    // pump below may already remove it with the rest of its frame's windows.
    QPointer<TfrmImage> shown = window.get();
    addPictureWindow_(window.release());
    desktop_.pump(PumpMode::AllEvents);
    if (shown)
        shown->show();
}

} // namespace pladeno

// The frames of the open folder as a strip of small pictures: zoomed by
// frames per pixel, scrubbed with the mouse, with what each visit asks of
// the viewer and the keys the recording pressed marked above the pictures.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pladeno::edit {

class DemoProject;

// What a mark on the strip stands for.
enum class StripMarkKind {
    Message,      // a message shown, nothing asked of the viewer
    SpaceStep,    // waits for Space
    KeyStep,      // waits for a key
    ClickStep,    // waits for a click on the recorded spot
    QuitStep,     // nothing but quitting leaves the frame
    Annotated,    // an annotation file the playthrough shows nothing for
    RecordedKey,  // the frame script's line has a key code
};

struct StripMark {
    std::int32_t frame = 0;
    StripMarkKind kind = StripMarkKind::Message;
    friend bool operator==(const StripMark&, const StripMark&) = default;
};

// The marks of a folder as the editor holds it, unsaved edits included, in
// frame order (a frame's visit before its recorded key). A key code that
// does not convert marks nothing: the problems panel names it.
std::vector<StripMark> stripMarks(DemoProject& project, const std::string& programFolder);

// The legend of the marks' shapes and colours, as rich text.
QString stripLegend();

class FrameStrip : public QWidget {
    Q_OBJECT
public:
    explicit FrameStrip(std::string programFolder, QWidget* parent = nullptr);

    // The project's frames with `frame` shown (scrolled into view). The
    // project is read until the next call; a project of another size drops
    // the pictures kept.
    void showFrames(DemoProject& project, std::int32_t frame);

    // How many frames one pixel stands for; zooming keeps the frame under
    // `anchor` (a strip x) where it is.
    double framesPerPixel() const { return framesPerPixel_; }
    void setFramesPerPixel(double framesPerPixel, int anchor);
    void zoomIn();
    void zoomOut();

    // The frame drawn at a strip x, clamped to the frames; and where a frame starts.
    std::int32_t frameAt(int x) const;
    int xOf(std::int32_t frame) const;

    const std::vector<StripMark>& marks() const { return marks_; }
    // The pictures decoded so far, by frame.
    const std::map<std::int32_t, QImage>& thumbnails() const { return thumbnails_; }
    // How many frames one picture stands for at this zoom.
    std::int32_t framesPerThumbnail() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click or a drag on the strip has reached this frame.
    void frameChosen(std::int32_t frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrub(int x);
    void scrollTo(double first);
    void keepInView(std::int32_t frame);
    void decodeSome();
    int thumbnailWidth() const;
    QString describe(std::int32_t frame) const;

    std::string programFolder_;
    DemoProject* project_ = nullptr;
    std::int32_t frames_ = 0;
    std::int32_t frame_ = 0;
    std::int32_t scrubbed_ = -1;
    QSize videoSize_;
    double framesPerPixel_ = 1;
    bool fitted_ = true;         // the whole video across the strip, whatever its width
    double first_ = 0;           // the frame at x 0
    std::vector<StripMark> marks_;
    std::map<std::int32_t, QImage> thumbnails_;
    std::set<std::int32_t> wanted_;  // visible and not decoded yet, asked for by the last paint
    QTimer decoder_;
};

} // namespace pladeno::edit

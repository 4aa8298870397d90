// A frame drawn as the player will show it, on the offscreen platform: what
// earlier frames carried over and where a click counts are drawn where they
// act, drags report where the window, the arrow and the picture were left,
// and the frame's picture is decoded once per frame.
#include "edit/checkrun.h"
#include "edit/framescene.h"
#include "edit/infowindowitem.h"
#include "edit/messageeditor.h"
#include "edit/pictureitem.h"
#include "tests/edit/demofolder.h"

#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QSignalSpy>
#include <QTest>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

class FrameSceneTest : public pladeno::testing::OpenDemo {
protected:
    void SetUp() override
    {
        OpenDemo::SetUp();
        scene.setScreenSize(QSize(1024, 768));
        view.resize(1024, 768);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        editor->changed = [this](std::int32_t frame) { show(frame); };
    }

    void show(std::int32_t frame) { scene.showFrame(*project, frame, editor->read(frame).annotation); }

    // Drags with the left button from one screen point to another through
    // the view, as a hand on the mouse does.
    void drag(QPointF from, QPointF to)
    {
        QWidget* viewport = view.viewport();
        const QPoint a = view.mapFromScene(from);
        const QPoint b = view.mapFromScene(to);
        QTest::mousePress(viewport, Qt::LeftButton, {}, a);
        QTest::mouseMove(viewport, (a + b) / 2);
        QTest::mouseMove(viewport, b);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
    }

    QStringList notesOnScreen() const
    {
        QStringList texts;
        for (QGraphicsItem* item : scene.items())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->isVisible())
                texts << text->text();
        texts.sort();
        return texts;
    }

    FrameScene scene{programFolder()};
    FrameView view{&scene};
};

// What earlier frames leave on a frame is drawn there, with the frame it
// came from; the frame's own settings are not.
TEST_F(FrameSceneTest, SettingsCarriedFromEarlierFramesAreShownWhereTheyAct)
{
    QStringList script;
    for (int frame = 0; frame < 30; ++frame)
        script << (frame == 2 ? QStringLiteral("KeyCode=65") : frame == 3 ? QStringLiteral("KeyCode=66")
                                                                          : QStringLiteral("Mouse X=0010 Y=0020"));
    writeFile("1.dat", (script.join("\r\n") + "\r\n").toStdString());
    writeFile("2.rtf", "{\\rtf1 Step}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nCarried\r\nTOP\r\n10\r\nLEFT\r\n10\r\n"
                       "HEIGHT\r\n100\r\nWIDTH\r\n200\r\nGraphicName\r\nANE\r\nGraphicLeft\r\n0\r\nGraphicTop\r\n0\r\n"
                       "GraphicColor\r\nR\r\nIM\r\n\r\n");
    open();
    editor->changed = [this](std::int32_t frame) { show(frame); };

    show(2);
    EXPECT_TRUE(scene.carriedNotes().empty());
    EXPECT_EQ(notesOnScreen(), QStringList());

    // No message, but the key step of interactive mode still on.
    show(3);
    EXPECT_EQ(notesOnScreen(),
              QStringList{QStringLiteral("Interactive mode still on from frame 2: waits for the key B")});

    editor->create(5);
    EXPECT_EQ(scene.infoWindow()->caption(), QStringLiteral("Carried"));
    EXPECT_EQ(scene.infoWindow()->carried(), QStringLiteral("Carried over: caption from frame 2"));
    EXPECT_TRUE(scene.arrowItem()->isVisible());
    EXPECT_EQ(notesOnScreen(), (QStringList{QStringLiteral("Carried over: arrow from frame 2"),
                                            QStringLiteral("Carried over: caption from frame 2")}));

    // Set here, it is the frame's own.
    editor->setCaption(5, QStringLiteral("Own"));
    editor->setArrow(5, "NE", "G");
    EXPECT_EQ(notesOnScreen(), QStringList());
    undo.undo();
    EXPECT_EQ(notesOnScreen(), QStringList{QStringLiteral("Carried over: arrow from frame 2")});

    // Frame 2 no longer interactive: frame 3 waits for nothing.
    editor->setInteractive(2, false);
    show(3);
    EXPECT_EQ(notesOnScreen(), QStringList());
}

TEST_F(FrameSceneTest, AnInteractiveFrameShowsWhereAClickCounts)
{
    // The hit box is drawn around the recorded spot, the pointer's cross.
    const auto shown = [&](auto* kind) {
        using Item = std::remove_pointer_t<decltype(kind)>;
        for (QGraphicsItem* item : scene.items())
            if (auto* found = qgraphicsitem_cast<Item*>(item); found && found->isVisible() && found->zValue() == 5)
                return found;
        return static_cast<Item*>(nullptr);
    };
    editor->create(4);
    EXPECT_EQ(shown(static_cast<QGraphicsRectItem*>(nullptr)), nullptr) << "a hit box on a frame that waits for nothing";
    editor->setInteractive(4, true);
    QGraphicsRectItem* hitBox = shown(static_cast<QGraphicsRectItem*>(nullptr));
    QGraphicsPathItem* pointer = shown(static_cast<QGraphicsPathItem*>(nullptr));
    ASSERT_TRUE(hitBox && pointer);
    EXPECT_EQ(pointer->pos(), QPointF(448 + 8, 360 + 20));
    EXPECT_EQ(hitBox->rect(), QRectF(pointer->pos() - QPointF(24, 14), QSizeF(49, 29)));
    undo.undo();
    EXPECT_EQ(shown(static_cast<QGraphicsRectItem*>(nullptr)), nullptr);
}

// Move by the title bar, then size by the corner: the view is scaled, so the
// distances come out within a pixel or two of the hand's.
TEST_F(FrameSceneTest, DragsReportWhereTheWindowArrowAndPictureWereLeft)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path("star.png")));
    editor->create(6);
    editor->setArrow(6, "NE", "R");
    ASSERT_TRUE(editor->setPictureFile(6, path("star.png")));
    QSignalSpy windows(&scene, &FrameScene::windowPlaced);
    QSignalSpy arrows(&scene, &FrameScene::arrowPlaced);
    QSignalSpy pictures(&scene, &FrameScene::picturePlaced);
    const auto near = [](QPoint got, QPoint want) {
        return std::abs(got.x() - want.x()) <= 2 && std::abs(got.y() - want.y()) <= 2;
    };

    QGraphicsPixmapItem* arrow = scene.arrowItem();
    ASSERT_TRUE(arrow->isVisible());
    EXPECT_EQ(arrow->pixmap().size(), QSize(44, 43));
    const QPoint start = arrow->pos().toPoint();
    drag(start + QPointF(22, 21), start + QPointF(22 + 30, 21 - 40));
    ASSERT_EQ(arrows.count(), 1);
    EXPECT_TRUE(near(arrows.takeFirst().at(0).toPoint(), start + QPoint(30, -40)));

    InfoWindowItem* info = scene.infoWindow();
    const QRect designed = info->outer();
    EXPECT_EQ(designed, QRect(648, 364, 225, 142));
    drag(designed.topLeft() + QPointF(60, 10), designed.topLeft() + QPointF(60 - 200, 10 - 100));
    ASSERT_EQ(windows.count(), 1);
    const QRect moved = windows.takeFirst().at(0).toRect();
    EXPECT_TRUE(near(moved.topLeft(), designed.topLeft() - QPoint(200, 100))) << moved.x() << "," << moved.y();
    EXPECT_EQ(moved.size(), designed.size());
    editor->place(6, moved);
    const QPointF corner = moved.topLeft() + info->sizeGrip().center();
    drag(corner, corner + QPointF(75, 40));
    ASSERT_EQ(windows.count(), 1);
    const QRect sized = windows.takeFirst().at(0).toRect();
    EXPECT_EQ(sized.topLeft(), moved.topLeft());
    EXPECT_TRUE(near(QPoint(sized.width(), sized.height()), QPoint(225 + 75, 142 + 40)));
    // Shown again as placed, the window lets go of the mouse it held for the corner.
    editor->place(6, sized);

    PictureItem* picture = scene.pictureItem();
    ASSERT_TRUE(picture->isVisible());
    const QRect placed = picture->screenRect();
    EXPECT_EQ(placed.size(), QSize(20, 10));
    const QPointF pictureCorner = placed.topLeft() + picture->sizeGrip().center();
    drag(pictureCorner, pictureCorner + QPointF(30, 20));
    ASSERT_EQ(pictures.count(), 1);
    const QRect stretched = pictures.takeFirst().at(0).toRect();
    EXPECT_EQ(stretched.topLeft(), placed.topLeft());
    EXPECT_TRUE(near(QPoint(stretched.width(), stretched.height()), QPoint(50, 30)));
}

// The frame's picture is made once per frame, not again for every edit.
TEST_F(FrameSceneTest, EditsLeaveTheFramesPictureAsItWas)
{
    show(3);
    const qint64 shown = scene.videoItem()->pixmap().cacheKey();
    editor->create(3);
    editor->place(3, scene.infoWindow()->outer().translated(-10, -10));
    editor->setCaption(3, QStringLiteral("Edited"));
    EXPECT_EQ(scene.videoItem()->pixmap().cacheKey(), shown);
    show(4);
    EXPECT_NE(scene.videoItem()->pixmap().cacheKey(), shown);
    EXPECT_EQ(pladeno::testing::frameNumberShown(scene.videoItem()->pixmap().toImage()), 4);
}

// The message editor shows the frame's own message and takes no typing
// where there is no annotation.
TEST_F(FrameSceneTest, TheMessageEditorShowsTheFramesMessage)
{
    editor->create(2);
    editor->read(2).annotation->message->setPlainText(QStringLiteral("two"));
    show(2);
    EXPECT_EQ(scene.messageEditor()->toPlainText(), QStringLiteral("two"));
    EXPECT_FALSE(scene.messageEditor()->isReadOnly());
    show(3);
    EXPECT_EQ(scene.messageEditor()->toPlainText(), QString());
    EXPECT_TRUE(scene.messageEditor()->isReadOnly());
    EXPECT_FALSE(scene.infoWindow()->isVisible());
}

} // namespace

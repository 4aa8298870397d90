// A demo folder as the editor holds it: its frames and recorded pointer, and
// annotation files read on demand, a broken one not read again until it
// changes.
#include "tests/edit/demofolder.h"

#include <QDateTime>
#include <QFileInfo>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

using DemoProjectTest = pladeno::testing::OpenDemo;

TEST_F(DemoProjectTest, FramesAndThePointerAreThoseRecorded)
{
    EXPECT_EQ(project->frameCount(), 30);
    EXPECT_EQ(project->videoSize(), QSize(128, 48));
    EXPECT_EQ(project->videoOrigin(QSize(1024, 768)), QPoint(448, 360));
    for (const std::int32_t frame : {1, 0, 17})
        EXPECT_EQ(pladeno::testing::frameNumberShown(project->frame(frame)), frame);
    EXPECT_EQ(project->pointerAt(7), QPoint(14, 20));
}

TEST_F(DemoProjectTest, TheNeighbouringAnnotatedFramesAreFound)
{
    for (const std::int32_t frame : {3, 9})
        editor->create(frame);
    EXPECT_EQ(project->annotatedBefore(3), std::nullopt);
    EXPECT_EQ(project->annotatedBefore(4), 3);
    EXPECT_EQ(project->annotatedBefore(9), 3);
    EXPECT_EQ(project->annotatedAfter(3), 9);
    EXPECT_EQ(project->annotatedAfter(9), std::nullopt);
}

// Every frame shown looks at every annotation up to it: a file that could
// not be read is read again only once it has changed.
TEST_F(DemoProjectTest, AnUnreadableAnnotationIsReadAgainOnlyOnceItChanges)
{
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1O\r\n");
    open();
    const auto readError = [&]() -> std::string {
        try {
            project->annotation(12);
        } catch (const Error& error) {
            return error.what();
        }
        return {};
    };
    const std::string first = path("12.rtf").toStdString() + ":7: '1O' is not a valid integer value";
    EXPECT_EQ(readError(), first);
    // Other bytes under the same time and size: not read again.
    const QDateTime modified = QFileInfo(path("12.rtf")).lastModified();
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1P\r\n");
    {
        QFile file(path("12.rtf"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    project->placementAt(13, QSize(1024, 768));
    EXPECT_EQ(readError(), first);
    // Changed, it is read again: mended, it can be edited. (File times are
    // coarse: a write just after the first may carry the same time.)
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n10\r\n");
    {
        QFile file(path("12.rtf"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified.addSecs(1), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(readError(), "");
    EXPECT_NE(editor->read(12).annotation, nullptr);
}

} // namespace

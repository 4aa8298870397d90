// List bullets in symbol fonts as the viewer sees them: a read-only text view
// like the information window's shows a Word and a WordPad list, and the
// screen's own pixels must have the bullet before each item's text. Runs on
// the offscreen platform and, through xvfb-run, on a real X server.
#include "rtf/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray fixture(const char* name)
{
    QFile file(qEnvironmentVariable("PLADENO_SOURCE_DIR") + "/tests/rtf/data/" + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << name;
    return file.readAll();
}

int darkPixels(const QImage& image, QRect area)
{
    area &= image.rect();
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    return dark;
}

struct BulletCase {
    const char* fixture;
    const char* itemText;
};

void PrintTo(const BulletCase& c, std::ostream* os)
{
    *os << c.fixture;
}

class BulletOnScreen : public ::testing::TestWithParam<BulletCase> {};

TEST_P(BulletOnScreen, DrawnBeforeTheItemsText)
{
    const QByteArray rtf = fixture(GetParam().fixture);
    std::unique_ptr<QTextDocument> doc = pladeno::readRtf(std::string_view(rtf.constData(), std::size_t(rtf.size())));
    ASSERT_TRUE(doc);
    QTextEdit view;
    view.setReadOnly(true);
    view.setFrameStyle(QFrame::NoFrame);
    view.setDocument(doc.get());
    view.setStyleSheet("QTextEdit { background: white; color: black; }");
    view.setGeometry(50, 50, 420, 260);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QTextBlock item = doc->find(GetParam().itemText).block();
    ASSERT_TRUE(item.isValid());
    const QRectF block = doc->documentLayout()->blockBoundingRect(item);
    const int textStart = item.text().indexOf(GetParam().itemText);
    const QTextLine line = item.layout()->lineForTextPosition(textStart);
    ASSERT_TRUE(line.isValid());
    const QPoint offset = view.viewport()->mapTo(&view, QPoint(0, 0));
    const double textX = block.x() + line.cursorToX(textStart);
    const int top = offset.y() + int(block.y() + line.y()), height = int(line.height());
    // The bullet's place: from the block's left edge to just before its text.
    const QRect bulletPlace(offset.x() + int(block.x() + item.blockFormat().leftMargin() + item.blockFormat().textIndent()),
                            top, int(textX - block.x() - item.blockFormat().leftMargin() - item.blockFormat().textIndent()) - 2,
                            height);
    const QRect textPlace(offset.x() + int(textX), top, 40, height);
    ASSERT_GT(bulletPlace.width(), 4);

    // The window's pixels as the screen has them, once its text has arrived.
    QImage shot;
    for (int tries = 0; tries < 500; ++tries) {
        shot = view.screen()->grabWindow(view.winId()).toImage();
        if (darkPixels(shot, textPlace) > 20)
            break;
        QTest::qWait(10);
    }
    ASSERT_GT(darkPixels(shot, textPlace), 20) << "the item's text never showed";
    EXPECT_GE(darkPixels(shot, bulletPlace), 6) << "no bullet in " << bulletPlace.x() << "," << bulletPlace.y() << " "
                                                << bulletPlace.width() << "x" << bulletPlace.height();
}

INSTANTIATE_TEST_SUITE_P(Rtf, BulletOnScreen,
                         ::testing::Values(BulletCase{"word-bullets.rtf", "Open the File menu"},
                                           BulletCase{"word-bullets.rtf", "Choose Save As"},
                                           BulletCase{"wordpad-bullets.rtf", "Close other programs"},
                                           BulletCase{"wordpad-bullets.rtf", "Save your work"}),
                         [](const ::testing::TestParamInfo<BulletCase>& info) {
                             return std::string(info.index < 2 ? "Word" : "WordPad") + std::to_string(info.index % 2);
                         });

} // namespace

// The checker run on the folder as saved, its findings listed as the
// checker prints them; choosing one leads to its frame.
#include "edit/checkrun.h"
#include "edit/problemspanel.h"
#include "tests/edit/demofolder.h"

#include <QSignalSpy>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

using ProblemsPanelTest = pladeno::testing::DemoFolder;

TEST_F(ProblemsPanelTest, TheCheckersFindingsAreListedAndLeadToTheirFrame)
{
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1O\r\n");
    ProblemsPanel panel;
    panel.showReport(checkSavedFolder(dir.path(), QSize(1024, 768)));
    QListWidgetItem* error = nullptr;
    for (int i = 0; i < panel.count(); ++i)
        if (panel.item(i)->text().contains(QStringLiteral("'1O' is not a valid integer value")))
            error = panel.item(i);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().startsWith(path("12.rtf") + QStringLiteral(":7: error:"))) << error->text().toStdString();
    QSignalSpy chosen(&panel, &ProblemsPanel::frameChosen);
    emit panel.itemActivated(error);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 12);

    // Mended, the summary alone, which leads nowhere.
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n10\r\n");
    panel.showReport(checkSavedFolder(dir.path(), QSize(1024, 768)));
    ASSERT_EQ(panel.count(), 1);
    emit panel.itemActivated(panel.item(0));
    EXPECT_EQ(chosen.count(), 1);
}

} // namespace

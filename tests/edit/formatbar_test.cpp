// The format bar on a message: what it sets reaches the saved file as the
// player reads it, its buttons follow the caret, and a read-only message
// (a frame without an annotation) is left alone.
#include "edit/formatbar.h"
#include "edit/annotationedit.h"
#include "edit/messageeditor.h"
#include "rtf/rtfreader.h"

#include <QAction>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

// Tests type into a live editor, drive the bar through its methods or its actions, then check
// either the document itself or what saved() reads back from the written bytes. annotation owns
// the document, message edits it and bar works on message, so the three are declared in that order
// and torn down in reverse.
class FormatBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        annotation.message = std::make_unique<QTextDocument>();
        annotation.blocks.emplace_back();
        message.setDocument(annotation.message.get());
        message.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&message));
        message.setFocus();
    }

    QAction* action(const QString& text)
    {
        for (QAction* found : bar.actions())
            if (found->text() == text)
                return found;
        // A fatal assertion needs a void function, so a miss is recorded without stopping and the
        // caller gets null. Labels must match exactly.
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    // The message as the player shows it once saved.
    std::unique_ptr<QTextDocument> saved() const { return readRtf(saveAnnotation(annotation)); }

    EditableAnnotation annotation;
    MessageEditor message;
    FormatBar bar{&message};
};

TEST_F(FormatBarTest, ListsAndAlignmentReachTheSavedFile)
{
    QTest::keyClicks(&message, "item");
    bar.setBulletList(true);
    bar.align(Qt::AlignHCenter);
    auto shown = saved();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toPlainText(), QString(QChar(0x2022)) + QStringLiteral("\titem"));
    // The mask drops any vertical alignment bits, leaving the horizontal one to compare.
    EXPECT_EQ(shown->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    bar.setBulletList(false);
    action(QStringLiteral("Right"))->trigger();
    shown = saved();
    EXPECT_EQ(shown->toPlainText(), QStringLiteral("item"));
    EXPECT_EQ(shown->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(FormatBarTest, BoldTypingIsSavedBoldAndTheButtonFollowsTheCaret)
{
    QTest::keyClicks(&message, "Plain ");
    QAction* bold = action(QStringLiteral("Bold"));
    bold->trigger();
    QTest::keyClicks(&message, "bold");
    const auto shown = saved();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toPlainText(), QStringLiteral("Plain bold"));
    // find() leaves the cursor at the end of the match and charFormat() describes the character
    // before it: here the d of "bold", next the n of "Plain".
    EXPECT_GT(shown->find(QStringLiteral("bold")).charFormat().fontWeight(), QFont::Normal);
    EXPECT_EQ(shown->find(QStringLiteral("Plain")).charFormat().fontWeight(), QFont::Normal);

    EXPECT_TRUE(bold->isChecked());
    QTextCursor cursor = message.textCursor();
    // Position 2 lies between the l and the a of "Plain", where the text is not bold. textCursor()
    // returned a copy, so the move counts once it is set back.
    cursor.setPosition(2);
    message.setTextCursor(cursor);
    EXPECT_FALSE(bold->isChecked());
}

TEST_F(FormatBarTest, AReadOnlyMessageIsLeftAsItIs)
{
    QTest::keyClicks(&message, "text");
    // Without a selection, bold would change just the format for further typing, and the check on
    // the text's weight would pass regardless.
    message.selectAll();
    message.setReadOnly(true);
    action(QStringLiteral("Bold"))->trigger();
    action(QStringLiteral("Centre"))->trigger();
    bar.setBulletList(true);
    EXPECT_EQ(annotation.message->toPlainText(), QStringLiteral("text"));
    EXPECT_EQ(annotation.message->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(annotation.message->find(QStringLiteral("text")).charFormat().fontWeight(), QFont::Normal);
}

} // namespace

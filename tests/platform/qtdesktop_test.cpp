// The desktop's message boxes as the viewer meets them: caption, icon, text,
// buttons, which button Return and Escape press, and the answer each way of
// closing a box gives, the window each belongs to; and the wait of a long
// frame, which keeps handling events and gives up once the program is ending.
#include "platform/qtdesktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace pladeno {
namespace {

// A message box as it was on the screen.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
};

// The offscreen platform's notices that it cannot pass a box's size hints on
// to a window manager it does not have, nor raise the window the keys go back
// to after a box; every other message still fails the test.
class SizeHintNoticeAllowed {
public:
    SizeHintNoticeAllowed() { previous_ = qInstallMessageHandler(&SizeHintNoticeAllowed::handle); }
    ~SizeHintNoticeAllowed() { qInstallMessageHandler(previous_); }
    SizeHintNoticeAllowed(const SizeHintNoticeAllowed&) = delete;
    SizeHintNoticeAllowed& operator=(const SizeHintNoticeAllowed&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message == QLatin1String("This plugin does not support propagateSizeHints()")
            || message == QLatin1String("This plugin does not support raise()"))
            return;
        previous_(type, context, message);
    }
    static inline QtMessageHandler previous_ = nullptr;
};

QString textOf(QAbstractButton* button)
{
    return button ? button->text() : QStringLiteral("(none)");
}

// Waits in the box's own event loop for the modal box, records it and then
// answers it with `answer`. Owned by the test, so that a box that never comes
// leaves no timer behind for the next test.
class BoxDriver : public QObject {
public:
    explicit BoxDriver(std::function<void(QMessageBox&)> answer) : answer_(std::move(answer))
    {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer_.stop();
            SeenBox& shown = seen.emplace();
            shown.caption = box->windowTitle();
            shown.text = box->text();
            shown.icon = box->icon();
            for (QAbstractButton* button : box->buttons())
                shown.buttons << button->text();
            shown.defaultButton = textOf(box->defaultButton());
            shown.escapeButton = textOf(box->escapeButton());
            answer_(*box);
        });
        timer_.start();
    }
    std::optional<SeenBox> seen;

private:
    std::function<void(QMessageBox&)> answer_;
    QTimer timer_;
};

void press(QMessageBox& box, Qt::Key key)
{
    QTest::keyClick(&box, key);
}

// The viewer's key goes to the button that has the box's focus.
void typeOnFocus(QMessageBox& box, Qt::Key key)
{
    QWidget* focus = box.focusWidget();
    ASSERT_NE(focus, nullptr) << "no button of the box has the focus";
    QTest::keyClick(focus, key);
}

TEST(QtDesktopBoxes, StartPromptIsAnInformationBoxWithOkAndCancel)
{
    SizeHintNoticeAllowed notice;
    QtDesktop desktop;
    BoxDriver driver([](QMessageBox& box) { box.defaultButton()->click(); });
    EXPECT_EQ(desktop.ask(Question::StartPrompt, "Press Escape to quit or Spacbar to continue."), Answer::Ok);
    ASSERT_TRUE(driver.seen);
    EXPECT_EQ(driver.seen->caption, "Information");
    EXPECT_EQ(driver.seen->text, "Press Escape to quit or Spacbar to continue.");
    EXPECT_EQ(driver.seen->icon, QMessageBox::Information);
    EXPECT_EQ(driver.seen->buttons.size(), 2);
    EXPECT_TRUE(driver.seen->buttons.contains("OK"));
    EXPECT_TRUE(driver.seen->buttons.contains("Cancel"));
    EXPECT_EQ(driver.seen->defaultButton, "OK");
    EXPECT_EQ(driver.seen->escapeButton, "Cancel");
}

TEST(QtDesktopBoxes, ExitQuestionIsAConfirmationWithYesAndNo)
{
    SizeHintNoticeAllowed notice;
    QtDesktop desktop;
    BoxDriver driver([](QMessageBox& box) { box.defaultButton()->click(); });
    EXPECT_EQ(desktop.ask(Question::ExitConfirm, "Do you want to exit Pladeno?"), Answer::Yes);
    ASSERT_TRUE(driver.seen);
    EXPECT_EQ(driver.seen->caption, "Confirm");
    EXPECT_EQ(driver.seen->text, "Do you want to exit Pladeno?");
    EXPECT_EQ(driver.seen->icon, QMessageBox::Question);
    EXPECT_EQ(driver.seen->buttons.size(), 2);
    EXPECT_TRUE(driver.seen->buttons.contains("&Yes"));
    EXPECT_TRUE(driver.seen->buttons.contains("&No"));
    EXPECT_EQ(driver.seen->defaultButton, "&Yes");
    EXPECT_EQ(driver.seen->escapeButton, "&No");
}

TEST(QtDesktopBoxes, EachWayOfAnsweringGivesItsAnswer)
{
    struct Case {
        const char* name;
        Question question;
        std::function<void(QMessageBox&)> answer;
        Answer expected;
    } cases[] = {
        {"Return at the prompt", Question::StartPrompt, [](QMessageBox& b) { press(b, Qt::Key_Return); }, Answer::Ok},
        {"Space at the prompt", Question::StartPrompt, [](QMessageBox& b) { typeOnFocus(b, Qt::Key_Space); },
         Answer::Ok},
        {"Escape at the prompt", Question::StartPrompt, [](QMessageBox& b) { press(b, Qt::Key_Escape); },
         Answer::Cancel},
        {"prompt closed", Question::StartPrompt, [](QMessageBox& b) { b.close(); }, Answer::Cancel},
        {"Cancel clicked", Question::StartPrompt, [](QMessageBox& b) { b.escapeButton()->click(); }, Answer::Cancel},
        {"Return at the question", Question::ExitConfirm, [](QMessageBox& b) { press(b, Qt::Key_Return); },
         Answer::Yes},
        {"Escape at the question", Question::ExitConfirm, [](QMessageBox& b) { press(b, Qt::Key_Escape); },
         Answer::No},
        {"question closed", Question::ExitConfirm, [](QMessageBox& b) { b.close(); }, Answer::No},
        {"Y at the question", Question::ExitConfirm, [](QMessageBox& b) { press(b, Qt::Key_Y); }, Answer::Yes},
        {"N at the question", Question::ExitConfirm, [](QMessageBox& b) { press(b, Qt::Key_N); }, Answer::No},
    };
    SizeHintNoticeAllowed notice;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtDesktop desktop;
        BoxDriver driver(c.answer);
        EXPECT_EQ(desktop.ask(c.question, "?"), c.expected);
        EXPECT_TRUE(driver.seen);
    }
}

TEST(QtDesktopBoxes, ErrorBoxShowsTheMessageWithAFullStopUnderTheProgramsTitle)
{
    SizeHintNoticeAllowed notice;
    QCoreApplication::setApplicationName(QStringLiteral("Pladeno"));
    QtDesktop desktop;
    BoxDriver driver([](QMessageBox& box) { press(box, Qt::Key_Return); });
    desktop.reportError("Failed to open AVI file");
    ASSERT_TRUE(driver.seen);
    EXPECT_EQ(driver.seen->caption, QApplication::applicationDisplayName());
    EXPECT_EQ(driver.seen->caption, "Pladeno");
    EXPECT_EQ(driver.seen->text, "Failed to open AVI file.");
    EXPECT_EQ(driver.seen->icon, QMessageBox::Critical);
    EXPECT_EQ(driver.seen->buttons, QStringList{"OK"});

    // Escape closes it too.
    BoxDriver escaped([](QMessageBox& box) { press(box, Qt::Key_Escape); });
    desktop.reportError("I/O error 22");
    ASSERT_TRUE(escaped.seen);
    EXPECT_EQ(escaped.seen->text, "I/O error 22.");
}

// Every box belongs to the player's topmost shown window (a window manager
// keeps it in front of that window) and stays on top itself; windows that
// no window manager manages own none.
TEST(QtDesktopBoxes, EachBoxBelongsToThePlayersTopmostWindowAndStaysOnTop)
{
    SizeHintNoticeAllowed notice;
    QWidget player;
    QWidget message(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    QWidget picture(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    struct Case {
        const char* name;
        std::vector<QWidget*> shown;
        QWidget* owner;
    };
    const Case cases[] = {
        {"no window shown", {}, nullptr},
        {"the player window alone", {&player}, &player},
        {"the message over the player window", {&player, &message}, &message},
        {"a picture beside the player window", {&player, &picture}, &player},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (QWidget* window : {&player, &message, &picture})
            window->setVisible(std::find(c.shown.begin(), c.shown.end(), window) != c.shown.end());
        QtDesktop desktop;
        desktop.setMainWindow(&player);
        for (bool question : {true, false}) {
            QWidget* owner = &picture;
            bool onTop = false;
            BoxDriver driver([&](QMessageBox& box) {
                owner = box.parentWidget();
                onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                press(box, Qt::Key_Escape);
            });
            if (question)
                desktop.ask(Question::ExitConfirm, "?");
            else
                desktop.reportError("Failed");
            ASSERT_TRUE(driver.seen);
            EXPECT_EQ(owner, c.owner) << (question ? "Confirm" : "error box");
            EXPECT_TRUE(onTop) << (question ? "Confirm" : "error box");
        }
    }
}

TEST(QtDesktopBoxes, NoErrorBoxOnceTheProgramIsEnding)
{
    QtDesktop desktop;
    desktop.requestTerminate();
    EXPECT_TRUE(desktop.ending());
    BoxDriver driver([](QMessageBox& box) { box.close(); });
    desktop.reportError("Failed to decompress AVI frame");
    QCoreApplication::processEvents();
    EXPECT_FALSE(driver.seen);
}

// A slide show's frame is waited with the events handled as they come; the
// program ending cuts the wait short (were it not so, this test would wait
// for weeks and run into its time limit).
TEST(QtDesktopWait, LongWaitHandlesEventsAndEndsWithTheProgram)
{
    QtDesktop desktop;
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    QTimer::singleShot(0, [&] { desktop.requestTerminate(); });
    desktop.waitHandlingEvents(std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(handled);
    EXPECT_TRUE(desktop.ending());
}

} // namespace
} // namespace pladeno

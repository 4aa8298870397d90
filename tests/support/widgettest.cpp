/*
 * Sends key clicks to the focused widget and swaps in a message filter that drops two fixed
 * notices and passes other messages on. The filter relies on the file-wide previousHandler, which
 * is set when the filter is installed and put back when the scope ends.
 */
#include "tests/support/widgettest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace pladeno::testing {

namespace {

QtMessageHandler previousHandler = nullptr;

void dropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support setting window masks")
        || message == QLatin1String("This plugin does not support raise()"))
        return;
    previousHandler(type, context, message);
}

} // namespace

void typeKey(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(target, k, modifiers);
}

OffscreenNoticesAllowed::OffscreenNoticesAllowed()
{
    // On another platform previousHandler stays null, which tells the destructor that there is
    // nothing to restore.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !previousHandler)
        previousHandler = qInstallMessageHandler(dropOffscreenNotices);
}

OffscreenNoticesAllowed::~OffscreenNoticesAllowed()
{
    if (previousHandler)
        qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

} // namespace pladeno::testing

// Test entry point: a QApplication on the offscreen platform (set by CTest)
// and a message handler that fails the running test on any Qt warning.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

void failOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "Qt message: %s\n", qPrintable(message));
    if (::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "Qt warning: " << message.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qInstallMessageHandler(failOnWarning);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

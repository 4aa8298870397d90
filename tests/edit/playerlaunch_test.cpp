// Play starts the player named, else the one installed beside the editor,
// on the folder, without waiting; one that cannot be started is named.
#include "edit/playerlaunch.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pladeno::edit;

namespace {

// The function that starts a program is passed in, so no process runs: the first launch records
// what it was asked to start, the second reports failure. play() returns nothing on success and
// otherwise a message for the user.
TEST(PlayerLaunch, StartsThePlayerOnTheFolderAndNamesOneThatCannotStart)
{
    QStringList started;
    const PlayerLaunch launch(QStringLiteral("/opt/pladeno/bin/pladeno"), [&](const QString& program,
                                                                              const QStringList& arguments) {
        started << program << arguments;
        return true;
    });
    EXPECT_EQ(launch.play(QStringLiteral("/demos/one")), std::nullopt);
    // Program and arguments are appended to one list, so equality also proves a single start with
    // the folder as sole argument.
    EXPECT_EQ(started, (QStringList{QStringLiteral("/opt/pladeno/bin/pladeno"), QStringLiteral("/demos/one")}));

    const PlayerLaunch failing(QStringLiteral("/opt/pladeno/bin/pladeno"),
                               [](const QString&, const QStringList&) { return false; });
    EXPECT_EQ(failing.play(QStringLiteral("/demos/one")),
              QStringLiteral("/opt/pladeno/bin/pladeno could not be started"));
}

TEST(PlayerLaunch, UnnamedThePlayerIsTheOneBesideTheEditor)
{
    QTemporaryDir bin;
    const QString beside = QFileInfo(bin.filePath("pladeno")).absoluteFilePath();
    QFile player(beside);
    ASSERT_TRUE(player.open(QIODevice::WriteOnly));
    player.close();
    // An empty file marked executable is enough, as it is looked up and not run.
    player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(PlayerLaunch::playerIn(bin.path()), beside);
    // Both sides use the test program's own folder, so this holds whether or not a player is
    // there.
    EXPECT_EQ(PlayerLaunch({}, {}).player(), PlayerLaunch::playerIn(QCoreApplication::applicationDirPath()));
}

} // namespace

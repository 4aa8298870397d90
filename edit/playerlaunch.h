// Starting the player on the open folder, as Play (F5) does: the player
// named, else the one installed beside the editor, else the one on the PATH;
// started without waiting for it.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pladeno::edit {

class PlayerLaunch {
public:
    // Starts a program without waiting for it; false when it cannot be started.
    using Start = std::function<bool(const QString& program, const QStringList& arguments)>;

    // `player` empty: `pladeno` beside the running program.
    PlayerLaunch(QString player, Start start);

    QString player() const;
    // Starts the player on `folder`; the message for the author when it
    // cannot be started.
    std::optional<QString> play(const QString& folder) const { return play(folder, {}); }
    // The same with the player's options before the folder.
    std::optional<QString> play(const QString& folder, const QStringList& options) const;

    // `pladeno` in `editorFolder` when it is there, else the one on the
    // PATH, else the name in `editorFolder` (for the error message).
    static QString playerIn(const QString& editorFolder);

private:
    QString player_;
    Start start_;
};

} // namespace pladeno::edit

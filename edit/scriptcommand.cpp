/*
 * Writes the whole old or new line into the project, then tells the callback, if there is one,
 * which frame changed. The project is held by reference and must outlive the command.
 */
#include "edit/scriptcommand.h"

namespace pladeno::edit {

ScriptCommand::ScriptCommand(DemoProject& project, std::int32_t frame, std::string before, std::string after,
                             const QString& text, FrameChanged changed)
    : QUndoCommand(text), project_(project), frame_(frame), before_(std::move(before)), after_(std::move(after)),
      changed_(std::move(changed))
{
}

void ScriptCommand::apply(const std::string& line)
{
    project_.setScriptLine(frame_, line);
    if (changed_)
        changed_(frame_);
}

} // namespace pladeno::edit

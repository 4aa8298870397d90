// A change of one line of the frame script as an undo step.
#pragma once

#include "edit/editcommands.h"

#include <string>

namespace pladeno::edit {

class ScriptCommand : public QUndoCommand {
public:
    ScriptCommand(DemoProject& project, std::int32_t frame, std::string before, std::string after,
                  const QString& text, FrameChanged changed);
    void undo() override { apply(before_); }
    void redo() override { apply(after_); }

private:
    void apply(const std::string& line);

    DemoProject& project_;
    std::int32_t frame_;
    std::string before_, after_;
    FrameChanged changed_;
};

} // namespace pladeno::edit

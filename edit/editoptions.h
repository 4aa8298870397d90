// The editor's command line: a demo folder to open, or --resave with the
// folder whose annotation files are rewritten without a window.
#pragma once

#include <string>
#include <vector>

namespace pladeno::edit {

struct EditOptions {
    enum class Action { Edit, Resave, Help, Version, Wrong };
    Action action = Action::Edit;
    std::string folder;   // empty: none given
    std::string problem;  // for Wrong
    int screenWidth = 1024;
    int screenHeight = 768;
};

extern const char kEditUsage[];

EditOptions readEditOptions(const std::vector<std::string>& arguments);

} // namespace pladeno::edit

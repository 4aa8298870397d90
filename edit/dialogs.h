// The editor's own small dialogs, kept out of the window that wires them.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace pladeno::edit {

// Asks which of the annotated `frames` to copy from, `suggested` first;
// none when the choice is cancelled.
std::optional<std::int32_t> askSourceFrame(QWidget* parent, const std::vector<std::int32_t>& frames,
                                           std::int32_t suggested);

} // namespace pladeno::edit

// The choice of the frame's arrow: none, or one of the player's built-in
// arrows, each direction in each colour, shown as the player draws it.
#pragma once

#include <QComboBox>

#include <string>

namespace pladeno::edit {

class ArrowBox : public QComboBox {
    Q_OBJECT
public:
    explicit ArrowBox(QWidget* parent = nullptr);

    // Shows the arrow "A" + direction + colour code chosen, or none for an
    // empty name or one the player has no bitmap for.
    void showArrow(const std::string& name);

signals:
    // The author chose an arrow; an empty colour code for none.
    void arrowChosen(const std::string& direction, const std::string& colorCode);
};

} // namespace pladeno::edit

// The choice of the screen the frames are shown on: the common sizes, this
// desktop's own and the one the editor was started with.
#pragma once

#include <QComboBox>

namespace pladeno::edit {

class ScreenBox : public QComboBox {
    Q_OBJECT
public:
    // Offers the sizes with `screen` chosen.
    explicit ScreenBox(QSize screen, QWidget* parent = nullptr);

signals:
    void screenChosen(QSize screen);
};

} // namespace pladeno::edit

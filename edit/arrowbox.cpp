/*
 * Fills a combo box with an empty first entry and one icon entry per direction and colour pair,
 * and splits the picked entry's data back into those two parts for the signal.
 */
#include "edit/arrowbox.h"

#include "edit/framescene.h"

#include <array>

namespace pladeno::edit {

namespace {

const std::array<const char*, 8> kArrowDirections{"U", "D", "L", "R", "NE", "NW", "SE", "SW"};
const std::array<const char*, 6> kArrowColors{"0", "B", "G", "M", "R", "Y"};

} // namespace

ArrowBox::ArrowBox(QWidget* parent) : QComboBox(parent)
{
    addItem(QStringLiteral("No arrow"), QString());
    for (const char* direction : kArrowDirections)
        for (const char* color : kArrowColors) {
            const QString name = QStringLiteral("A%1%2").arg(direction, color);
            addItem(QIcon(arrowPixmap(name.toStdString())), name, name);
        }
    // The signal activated comes from the user's picks, not from setCurrentIndex, so showArrow
    // causes no edit. The last character is the colour: "ANE0" gives "NE" and "0".
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString name = itemData(index).toString();
        if (name.isEmpty())
            emit arrowChosen({}, {});
        else
            emit arrowChosen(name.mid(1, name.size() - 2).toStdString(), name.right(1).toStdString());
    });
}

void ArrowBox::showArrow(const std::string& name)
{
    // findData gives -1 for an unknown name, which max turns into entry 0.
    setCurrentIndex(name.empty() ? 0 : std::max(0, findData(QString::fromStdString(name))));
}

} // namespace pladeno::edit

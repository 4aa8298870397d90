#include "edit/screenbox.h"

#include <QGuiApplication>
#include <QScreen>

namespace pladeno::edit {

ScreenBox::ScreenBox(QSize screen, QWidget* parent) : QComboBox(parent)
{
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080)})
        addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), size);
    if (const QScreen* desktop = QGuiApplication::primaryScreen()) {
        const QSize own = desktop->size() * desktop->devicePixelRatio();
        if (findData(own) < 0)
            addItem(QStringLiteral("%1x%2 (this desktop)").arg(own.width()).arg(own.height()), own);
    }
    if (findData(screen) < 0)
        addItem(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), screen);
    setCurrentIndex(findData(screen));
    connect(this, &QComboBox::activated, this, [this](int index) { emit screenChosen(itemData(index).toSize()); });
}

} // namespace pladeno::edit

/*
 * Keeps each size as its item's data and finds it again by that, so the text can vary. Choosing an
 * entry by hand emits screenChosen, while showScreen changes the choice silently.
 */
#include "edit/screenbox.h"

#include <QGuiApplication>
#include <QScreen>

namespace pladeno::edit {

ScreenBox::ScreenBox(QSize screen, QWidget* parent) : QComboBox(parent)
{
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080)})
        addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), size);
    if (const QScreen* desktop = QGuiApplication::primaryScreen()) {
        // Qt gives the size in logical pixels. A desktop of 1280x720 at a ratio of 1.5 is
        // 1920x1080, which is already listed and gets no second entry.
        const QSize own = desktop->size() * desktop->devicePixelRatio();
        if (findData(own) < 0)
            addItem(QStringLiteral("%1x%2 (this desktop)").arg(own.width()).arg(own.height()), own);
    }
    if (screen.isValid())
        showScreen(screen);
    connect(this, &QComboBox::activated, this, [this](int index) { emit screenChosen(itemData(index).toSize()); });
}

void ScreenBox::showScreen(QSize screen)
{
    if (findData(screen) < 0)
        addItem(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), screen);
    setCurrentIndex(findData(screen));
}

QString ScreenBox::screenName(QSize screen) const
{
    const int index = findData(screen);
    return index < 0 ? QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()) : itemText(index);
}

QSize desktopScreenFor(QSize video)
{
    const QScreen* desktop = QGuiApplication::primaryScreen();
    const QSize own = desktop ? desktop->size() * desktop->devicePixelRatio() : QSize(1024, 768);
    // Width and height grow separately: 1024x768 with a video of 800x900 gives 1024x900.
    return own.expandedTo(video);
}

} // namespace pladeno::edit

#pragma once

// Choosing menu items as a user does: a click on the menu's title in the
// bar, clicks down through submenus, a click on the item.

#include "app/menu.h"
#include "app/menucommands.h"
#include "browser/mainwin.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace menudriver {

// The menus from the bar down to the one that shows the item.
inline bool findPath(QMenu *menu, const QAction *item, QList<QMenu *> *path)
{
    path->append(menu);
    for (const QAction *action : menu->actions()) {
        if (action == item || (action->menu() && findPath(action->menu(), item, path)))
            return true;
    }
    path->removeLast();
    return false;
}

inline void closeMenus()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// Opens the menu of the bar that holds the item (submenus included) and
// returns the menu the item is in.
inline QMenu *openTo(MainWin *main, const QString &name)
{
    QAction *item = menuOf(main)->item(name);
    if (!item)
        qFatal("no menu item %s", qPrintable(name));
    Menu *bar = menuOf(main);
    QList<QMenu *> path;
    for (QMenu *menu : bar->menus()) {
        if (findPath(menu, item, &path))
            break;
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path.first()->menuAction()).center());
    if (!QTest::qWaitFor([&] { return path.first()->isVisible(); }, 2000))
        qWarning("menu %s did not open", qPrintable(path.first()->title()));
    for (qsizetype i = 1; i < path.size(); ++i) {
        QMenu *parent = path.at(i - 1);
        QTest::mouseClick(parent, Qt::LeftButton, {}, parent->actionGeometry(path.at(i)->menuAction()).center());
        if (!QTest::qWaitFor([&] { return path.at(i)->isVisible(); }, 2000))
            qWarning("submenu %s did not open", qPrintable(path.at(i)->title()));
    }
    return path.last();
}

// Chooses the item with the mouse; a disabled item does nothing, as for a user.
inline void choose(MainWin *main, const QString &name)
{
    QMenu *menu = openTo(main, name);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menuOf(main)->item(name)).center());
    closeMenus();
}

} // namespace menudriver

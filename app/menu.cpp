/*
 * A menu bar that records each menu, item and named separator it builds under its object name, so
 * callers find them by name through item(). Size items, font items and recent-register items are
 * also kept in their own lists. The font menu grows one item at a time. The recent menu is rebuilt
 * as a whole, in front of a separator that marks its end. addFontMenu must come before
 * addFontItem, and addRecentMenu before setRecentRegisters, because these use the menus they
 * create.
 */
#include "app/menu.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

Menu::Menu(QWidget *parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("Menu"));
}

// Doubles each ampersand so Qt shows it and does not take it as a mnemonic: "R&D" becomes "R&&D"
// and is shown as "R&D".
QString Menu::literal(const QString &text)
{
    QString shown = text;
    return shown.replace(u'&', QStringLiteral("&&"));
}

QAction *Menu::item(const QString &name) const
{
    // An unknown name gives a null pointer.
    return m_items.value(name);
}

QMenu *Menu::addMenuNamed(QMenu *into, const char *name, const QString &text)
{
    auto *menu = new QMenu(literal(text), this);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    // Submenus are found by name through their menu action; top-level menus go only into m_menus.
    if (into) {
        into->addMenu(menu);
        m_items.insert(menu->objectName(), menu->menuAction());
    } else {
        addMenu(menu);
        m_menus.append(menu);
    }
    return menu;
}

QAction *Menu::addItem(QMenu *menu, const char *name, const QString &text, const QList<QKeySequence> &shortcuts)
{
    QAction *action = menu->addAction(literal(text));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(shortcuts);
    m_items.insert(action->objectName(), action);
    return action;
}

void Menu::addSeparatorNamed(QMenu *menu, const char *name)
{
    QAction *separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    m_items.insert(separator->objectName(), separator);
}

QAction *Menu::addFontMenu(QMenu *into, const char *name, const QString &text)
{
    m_fontMenu = addMenuNamed(into, name, text);
    addFontItem();
    return m_fontMenu->menuAction();
}

QAction *Menu::addSizeMenu(QMenu *into, const char *name, const QString &text, const QList<int> &points)
{
    QMenu *sizes = addMenuNamed(into, name, text);
    for (const int size : points) {
        // The short label lines up with the others behind a no-break space.
        const QString label = (size < 10 ? QStringLiteral("\u00A0") : QString()) + tr("%1 pt").arg(size);
        // Object names follow the size: 9 gives "z9", labelled as a no-break space followed by "9
        // pt".
        QAction *item = addItem(sizes, QStringLiteral("z%1").arg(size).toLatin1().constData(), label);
        item->setCheckable(true);
        item->setData(size);
        m_sizeItems.append(item);
    }
    return sizes->menuAction();
}

QAction *Menu::addFontItem()
{
    QAction *font = m_fontMenu->addAction(QString());
    font->setObjectName(QStringLiteral("FontFontName"));
    font->setCheckable(true);
    // Every font item has the same name, and only the first is recorded, so item("FontFontName")
    // returns the first.
    if (m_fontItems.isEmpty())
        m_items.insert(font->objectName(), font);
    m_fontItems.append(font);
    return font;
}

QAction *Menu::addRecentMenu(QMenu *into, const char *name, const QString &text)
{
    m_recentMenu = addMenuNamed(into, name, text);
    // The separator is hidden while the list is empty; recent items are inserted before it.
    m_recentEnd = m_recentMenu->addSeparator();
    m_recentEnd->setObjectName(QStringLiteral("RecentSeparator"));
    m_recentEnd->setVisible(false);
    return m_recentMenu->menuAction();
}

const QList<QAction *> &Menu::setRecentRegisters(const QStringList &paths)
{
    // An item may be the one whose choice led here: it goes once that is over.
    for (QAction *item : std::as_const(m_recentItems)) {
        m_recentMenu->removeAction(item);
        item->deleteLater();
    }
    m_recentItems.clear();
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        // Two registers of one name are told apart by their folders.
        QString text = names.at(i);
        // Two paths /a/Notes and /b/Notes are both shown with their folders; a name that appears
        // once stays plain.
        if (names.count(text) > 1)
            text = tr("%1 — %2").arg(text, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        auto *item = new QAction(literal(text), m_recentMenu);
        item->setObjectName(QStringLiteral("RecentRegister"));
        item->setData(path);
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setStatusTip(item->toolTip());
        m_recentMenu->insertAction(m_recentEnd, item);
        m_recentItems.append(item);
    }
    m_recentEnd->setVisible(!m_recentItems.isEmpty());
    // The returned reference is to the member list and changes with the next call.
    return m_recentItems;
}

#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMenuBar>

class QMenu;

// The program's menu bar: "Pinafile", "Edit" and "Text". Every command is
// a typed action in `Commands`, each with the object name the item is known
// by. The Font submenu holds one FontFontName item per installed font; the
// main window adds them when it opens. The bar only holds the items: the
// main window's command table declares what each does and when it is
// enabled.
class Menu : public QMenuBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Menu)

public:
    struct Commands {
        // Pinafile
        QAction *newRegister = nullptr;
        QAction *openRegister = nullptr;
        QAction *openRecent = nullptr;
        QAction *clearRecent = nullptr;
        QAction *saveRegisterAs = nullptr;
        QAction *newCard = nullptr;
        QAction *search = nullptr;
        QAction *saveCard = nullptr;
        QAction *removeCard = nullptr;
        QAction *previousVersions = nullptr;
        QAction *removedCards = nullptr;
        QAction *printerSetup = nullptr;
        QAction *print = nullptr;
        QAction *quit = nullptr;
        // Edit
        QAction *undo = nullptr;
        QAction *cut = nullptr;
        QAction *copy = nullptr;
        QAction *paste = nullptr;
        QAction *clear = nullptr;
        QAction *selectAll = nullptr;
        // Text
        QAction *fontMenu = nullptr;
        QAction *sizeMenu = nullptr;
        QAction *increase = nullptr;
        QAction *decrease = nullptr;
        QAction *gotoUrl = nullptr;
        QAction *about = nullptr;
    };

    explicit Menu(QWidget *parent = nullptr);

    Commands &commands() { return m_commands; }
    const Commands &commands() const { return m_commands; }
    // The item of that object name anywhere in the bar; FontFontName is
    // item 0.
    QAction *item(const QString &name) const;
    // FontFontName(index), in the order they were added.
    const QList<QAction *> &fontItems() const { return m_fontItems; }
    // A further FontFontName item at the end of the Font submenu.
    QAction *addFontItem();
    // The seven size items, largest first; each item's data is its size.
    const QList<QAction *> &sizeItems() const { return m_sizeItems; }
    // The three menus of the bar, in order.
    const QList<QMenu *> &menus() const { return m_menus; }

    // A menu of the bar, or a submenu of `into`.
    QMenu *addMenuNamed(QMenu *into, const char *name, const QString &text);
    QAction *addItem(QMenu *menu, const char *name, const QString &text, const QList<QKeySequence> &shortcuts = {});
    void addSeparatorNamed(QMenu *menu, const char *name);
    // The Font submenu, holding its first (still unnamed) font item.
    QAction *addFontMenu(QMenu *into, const char *name, const QString &text);
    // The Size submenu with its checkable point sizes.
    QAction *addSizeMenu(QMenu *into, const char *name, const QString &text, const QList<int> &points);

    // The Open Recent submenu: the registers, a separator, then whatever
    // the table adds to recentMenu().
    QAction *addRecentMenu(QMenu *into, const char *name, const QString &text);
    QMenu *recentMenu() const { return m_recentMenu; }
    // Lists these registers, in this order, in place of those listed; each
    // item's data is its path. The items come back.
    const QList<QAction *> &setRecentRegisters(const QStringList &paths);
    const QList<QAction *> &recentItems() const { return m_recentItems; }

    // A menu text shows "&" as itself rather than as a mnemonic.
    static QString literal(const QString &text);

private:
    Commands m_commands;
    QHash<QString, QAction *> m_items;
    QList<QMenu *> m_menus;
    QMenu *m_fontMenu = nullptr;
    QList<QAction *> m_fontItems;
    QList<QAction *> m_sizeItems;
    QMenu *m_recentMenu = nullptr;
    QAction *m_recentEnd = nullptr;
    QList<QAction *> m_recentItems;
};

#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMenuBar>

class QMenu;

// The program's menu bar: "Pinafile", "Edit" and "Text", each item a
// QAction whose object name is the item's name. The Font submenu holds one
// FontFontName item per installed font; the main window adds them when it
// opens. The bar only holds the items: MainWin handles and enables them.
class Menu : public QMenuBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Menu)

public:
    explicit Menu(QWidget *parent = nullptr);

    // The item of that name anywhere in the bar; FontFontName is item 0.
    QAction *item(const QString &name) const;
    // FontFontName(index), in the order they were added.
    const QList<QAction *> &fontItems() const { return m_fontItems; }
    // A further FontFontName item at the end of the Font submenu.
    QAction *addFontItem();
    // The seven size items, largest first; each item's data is its size.
    const QList<QAction *> &sizeItems() const { return m_sizeItems; }
    // The three menus of the bar, in order.
    const QList<QMenu *> &menus() const { return m_menus; }

    // A menu text shows "&" as itself rather than as a mnemonic.
    static QString literal(const QString &text);

private:
    void Untitled1();
    void Untitled2();
    void Untitled3();
    QMenu *addMenuNamed(QMenu *into, const char *name, const QString &text);
    QAction *addItem(QMenu *menu, const char *name, const QString &text, const QList<QKeySequence> &shortcuts = {});
    void addSeparatorNamed(QMenu *menu, const char *name);

    QHash<QString, QAction *> m_items;
    QList<QMenu *> m_menus;
    QMenu *m_fontMenu = nullptr;
    QList<QAction *> m_fontItems;
    QList<QAction *> m_sizeItems;
};

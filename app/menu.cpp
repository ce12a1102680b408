#include "app/menu.h"

#include <QMenu>

namespace {
QKeySequence ctrl(int key, Qt::KeyboardModifiers more = Qt::NoModifier)
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, Qt::Key(key)));
}
} // namespace

Menu::Menu(QWidget *parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("Menu"));
    Untitled1();
    Untitled2();
    Untitled3();
}

QString Menu::literal(const QString &text)
{
    QString shown = text;
    return shown.replace(u'&', QStringLiteral("&&"));
}

QAction *Menu::item(const QString &name) const
{
    return m_items.value(name);
}

QMenu *Menu::addMenuNamed(QMenu *into, const char *name, const QString &text)
{
    auto *menu = new QMenu(literal(text), this);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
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

void Menu::Untitled1()
{
    QMenu *menu = addMenuNamed(nullptr, "UntitledMenu6", QStringLiteral("Pinafile"));
    addItem(menu, "ArkivNypost", tr("New Card"), {ctrl(Qt::Key_N)});
    addItem(menu, "ArkivSearch", tr("Search..."), {ctrl(Qt::Key_F)});
    addItem(menu, "ArkivSparapost", tr("Save Card"), {ctrl(Qt::Key_S)});
    addItem(menu, "ArkivTabortpost", tr("Remove Card"), {ctrl(Qt::Key_T)});
    addItem(menu, "PreviousVersions", tr("Previous Versions…"), {ctrl(Qt::Key_R, Qt::ShiftModifier)});
    addSeparatorNamed(menu, "UntitledMenu8");
    addItem(menu, "ArkivUtskrift", tr("Printer Setup…"), {ctrl(Qt::Key_P, Qt::AltModifier)});
    addItem(menu, "ArkivSkrivut", tr("Print..."), {ctrl(Qt::Key_P)});
    addSeparatorNamed(menu, "UntitledMenu7");
    addItem(menu, "FileQuit", tr("Quit"), {ctrl(Qt::Key_Q)})->setMenuRole(QAction::QuitRole);
}

void Menu::Untitled2()
{
    QMenu *menu = addMenuNamed(nullptr, "UntitledMenu3", tr("Edit"));
    addItem(menu, "EditUndo", tr("Undo"), {ctrl(Qt::Key_Z)});
    addSeparatorNamed(menu, "UntitledMenu5");
    addItem(menu, "EditCut", tr("Cut"), {ctrl(Qt::Key_X)});
    addItem(menu, "EditCopy", tr("Copy"), {ctrl(Qt::Key_C)});
    addItem(menu, "EditPaste", tr("Paste"), {ctrl(Qt::Key_V)});
    addItem(menu, "EditClear", tr("Clear"));
    addSeparatorNamed(menu, "UntitledMenu4");
    addItem(menu, "EditMarkAll", tr("Select All"), {ctrl(Qt::Key_A)});
}

void Menu::Untitled3()
{
    QMenu *menu = addMenuNamed(nullptr, "UntitledMenu0", tr("Text"));
    m_fontMenu = addMenuNamed(menu, "TextFont", tr("Font"));
    addFontItem();
    QMenu *sizes = addMenuNamed(menu, "TextStorlek", tr("Size"));
    for (const int points : {18, 16, 14, 12, 11, 10, 9}) {
        // The short label lines up with the others behind a no-break space.
        const QString text = (points < 10 ? QStringLiteral("\u00A0") : QString()) + tr("%1 pt").arg(points);
        QAction *size = addItem(sizes, QStringLiteral("z%1").arg(points).toLatin1().constData(), text);
        size->setCheckable(true);
        size->setData(points);
        m_sizeItems.append(size);
    }
    addSeparatorNamed(menu, "UntitledMenu2");
    // Where + needs Shift, Ctrl and the key itself (=) must do as well.
    addItem(menu, "Storretext", tr("Increase"), {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)});
    addItem(menu, "Mindretext", tr("Decrease"), {ctrl(Qt::Key_Minus)});
    addSeparatorNamed(menu, "UntitledMenu1");
    addItem(menu, "GotoURL", tr("Goto URL"), {ctrl(Qt::Key_G)});
    addItem(menu, "OmPinafile", tr("About Pinafile…"))->setMenuRole(QAction::AboutRole);
}

QAction *Menu::addFontItem()
{
    QAction *font = m_fontMenu->addAction(QString());
    font->setObjectName(QStringLiteral("FontFontName"));
    font->setCheckable(true);
    if (m_fontItems.isEmpty())
        m_items.insert(font->objectName(), font);
    m_fontItems.append(font);
    return font;
}

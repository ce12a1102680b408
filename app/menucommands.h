#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class AboutWin;
class CardPrinting;
class CardWindow;
class Menu;
class QWidget;

// The main window's menu bar and what its items do: built on the window,
// owned by it, and driving it through its card commands and its editor.
// The items are enabled by the window's command state, which also tells
// when the items' states or the text style may have changed.
class MenuCommands : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuCommands)

public:
    MenuCommands(CardWindow *main, CardPrinting *printing);

    CardWindow *window() const { return m_main; }
    CardPrinting *printing() const { return m_printing; }
    Menu *menu() const { return m_menu; }

    // Enables the items the state allows; runs before a menu opens and
    // before a shortcut is matched.
    void applyMenuRules();
    // Works the enabling rules and the marks out again once the current
    // event is handled, however many changes it made: screen readers read
    // the states without opening a menu.
    void menuStatesMayHaveChanged();

    void EditMarkAll_Action();
    void EditCut_Action();
    void TextStorlek_Action(int points);
    void Storretext_Action();
    void Mindretext_Action();
    void FontFontName_Action(int index);
    void GotoURL_Action();
    void OmPinafile_Action();
    // The file dialog of registers, starting in the shown register's folder.
    void OpenRegister_Action();
    void ClearRecent_Action();

signals:
    // A register to open as any file handed to the program.
    void registerChosen(const QString &path);

private:
    // The Open Recent submenu lists the registers of the list that exist.
    void watchRecentRegisters();
    void showRecentRegisters();
    void addFontItems();
    void watchMenuStates();
    // Checks the size item of the window's text size.
    void showTextStyle();

    CardWindow *m_main;
    CardPrinting *m_printing;
    Menu *m_menu;
    QTimer m_menuStates;
    QPointer<AboutWin> m_aboutWin;
};

// The menu bar of the main window.
Menu *menuOf(const QWidget *main);

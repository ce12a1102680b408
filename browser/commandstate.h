#pragma once

#include <QObject>

// What the window's card commands may do now: the one state that both the
// buttons and the menu items follow. The window and its card editor set it;
// the buttons and the menu bar read it. It also carries the window's word
// to its parts that something they show may have to be worked out again.
class CommandState : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommandState)

public:
    enum class Command { SaveCard, RemoveCard, Search, Print };
    Q_ENUM(Command)

    CommandState() = default;

    bool isEnabled(Command command) const { return m_enabled[index(command)]; }
    void setEnabled(Command command, bool enabled);
    // Something else the menu's rules read may have changed: a field's text
    // or selection, the text style.
    void tellMayHaveChanged() { emit mayHaveChanged(); }
    // The rules are wanted now: a menu is about to open, a shortcut to be
    // matched.
    void askForRules() { emit rulesWanted(); }
    void tellTextStyleChanged() { emit textStyleChanged(); }
    // The card on screen is safe, and the search window is to be shown.
    void askForSearchWindow() { emit searchWindowWanted(); }
    // The Print button was pressed: the print options window is to be shown.
    void askForPrintWindow() { emit printWindowWanted(); }
    // A register was added to the list of those opened last.
    void tellRecentRegistersChanged() { emit recentRegistersChanged(); }

signals:
    void enabledChanged(CommandState::Command command, bool enabled);
    void mayHaveChanged();
    void rulesWanted();
    void textStyleChanged();
    void searchWindowWanted();
    void printWindowWanted();
    void recentRegistersChanged();

private:
    static constexpr int index(Command command) { return static_cast<int>(command); }
    bool m_enabled[4] = {false, false, false, false};
};

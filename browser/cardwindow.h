#pragma once

#include "browser/cardeditor.h"
#include "browser/cardindex.h"
#include "browser/commandstate.h"
#include "store/preferences.h"
#include "store/register.h"

class FileItem;
class QMainWindow;

// Who is there to answer when a register is put away, and whether the put-
// away may be stopped.
enum class SavePolicy {
    // The user answers the questions about the card on screen and a name,
    // and may cancel; a failed write is told and keeps the register open
    // (at close it offers to save a copy or to quit without saving).
    Interactive,
    // The desktop session ends and lets the program ask: the same questions,
    // but nothing stops the end.
    LogoutWithQuestions,
    // The session ends and nobody may be asked: the card on screen is
    // saved, an unnamed register named, and the cards written wherever a
    // file takes them; problems go to standard error.
    LogoutWithout,
    // A stop signal: as at a logout without questions.
    StopSignal,
};

// The main window as the parts built around it see it: start-up, the menu
// commands, dropped documents, printing and search. They reach the card on
// screen through its editor, the cards behind the popups through the index,
// and what a command may do through the command state; the window's
// controls and flags stay its own.
class CardWindow
{
public:
    // The main window if there is one; none is created here.
    static CardWindow *instance();
    // A new main window, its parts still to be built on it.
    static CardWindow *create();

    // The window itself, to parent the parts' windows and menu bar.
    virtual QMainWindow *widget() = 0;
    virtual const QMainWindow *widget() const = 0;

    // --- what is shown ---------------------------------------------------
    virtual const Register &reg() const = 0;
    // The register's name in the title and on printouts.
    virtual const QString &registerName() const = 0;
    virtual CardEditor &editor() = 0;
    virtual const CardEditor &editor() const = 0;
    virtual const CardIndex &index() const = 0;
    virtual CommandState &commands() = 0;
    virtual const CommandState &commands() const = 0;
    // The rows of the headline popup, and whether one is chosen.
    virtual int headlineRows() const = 0;
    virtual bool headlineChosen() const = 0;

    // --- remembered between runs -----------------------------------------
    virtual const Preferences &prefs() const = 0;
    virtual void setPrintMargins(int upper, int left) = 0;
    virtual void setPageSetup(const QByteArray &setting) = 0;
    // Card text in this font and size, in the window and in the menus.
    virtual void setTextStyle(const QString &family, int points) = 0;
    // The sizes the Text menu offers, from Decrease's floor to Increase's top.
    static constexpr int SmallestTextSize = 9;
    static constexpr int LargestTextSize = 18;

    // --- start-up and registers -------------------------------------------
    virtual void Event_Open() = 0;
    virtual void setTitleFromStore() = 0;
    virtual void LoadRegister(const FileItem &item) = 0;
    // The register on screen put away as for any other register, then an
    // empty one without a file, named when it is first put away.
    virtual void newRegister() = 0;
    // Asks for a new file and writes the cards there, the unsaved card
    // included; the window goes on with that file and the old one is left
    // as it was. Nothing changes when the write fails.
    virtual void saveRegisterAs() = 0;

    // --- the card commands, as the buttons run them -------------------------
    virtual void newCard() = 0;
    virtual void saveCard() = 0;
    virtual void askToRemoveCard() = 0;
    virtual void requestSearch() = 0;
    // The card on screen put away, saved or not as the user answers, and
    // the editor blank for a new card. False when the card could not be
    // saved: it stays, and whatever wanted the new card stops.
    [[nodiscard]] virtual bool startNewCard() = 0;
    virtual void showPreviousVersions() = 0;
    virtual void showRemovedCards() = 0;

    // --- search results -----------------------------------------------------
    // Lists the cards found for a search word in the headline popup, the
    // first one shown with the word selected; the all-cards marker lists
    // every card.
    virtual void showFoundCards(const QString &word, const QList<int> &foundSlots) = 0;
    // A search window closed without searching: the tab chosen before it
    // is chosen again, if it is still there.
    virtual void returnToChosenTab() = 0;
    // The search window has been answered.
    virtual void endSearch() = 0;

    // --- putting the register away -------------------------------------------
    // The one way a register is put away: before another replaces it, at
    // close, at the end of the session and at a stop signal. Asks, writes,
    // rescues and reports as the policy allows; false when the register must
    // stay open (the user cancelled, or it could not be written).
    [[nodiscard]] virtual bool maybeSave(SavePolicy policy) = 0;

protected:
    CardWindow() = default;
    ~CardWindow() = default;
    CardWindow(const CardWindow &) = delete;
    CardWindow &operator=(const CardWindow &) = delete;
};

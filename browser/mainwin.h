#pragma once

#include "browser/cardwindow.h"
#include "browser/mainwincontrols.h"
#include "platform/fields.h"
#include "platform/listbox.h"
#include "platform/popup.h"
#include "platform/shapes.h"
#include "platform/toolkit.h"
#include "store/cardstore.h"
#include "store/register.h"
#include "store/preferences.h"
#include "store/registerfile.h"
#include "store/versionedcards.h"

#include <QFrame>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <functional>

class RemoveWin;

// The one document window. It owns all program state: the card store, the
// open register, the display and print settings and the flags its handlers
// share. Handlers nest: setting a field's text or a popup's row runs that
// control's change handler before the setter returns.
class MainWin : public QMainWindow, public CardWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWin)

public:
    // The main window if there is one; none is created here.
    static MainWin *instance();

    MainWin();
    ~MainWin() override;

    // --- the window as its parts see it (CardWindow) ----------------------
    QMainWindow *widget() override { return this; }
    const QMainWindow *widget() const override { return this; }
    // The open register: its cards, its file and what is not on disk yet.
    const Register &reg() const override { return m_register; }
    const QString &registerName() const override { return RegName; }
    CardEditor &editor() override { return m_editor; }
    const CardEditor &editor() const override { return m_editor; }
    // The cards behind the rows of the tab or headline popup, whichever
    // was built last.
    const CardIndex &index() const override { return Sorter; }
    CommandState &commands() override { return m_commands; }
    const CommandState &commands() const override { return m_commands; }
    int headlineRows() const override;
    bool headlineChosen() const override;
    // As read at start-up, then the text style and print settings as the
    // user changes them. The register, tab and headline are remembered as
    // read: the window's own are written in their place.
    const Preferences &prefs() const override { return Prefs; }
    void setPrintMargins(int upper, int left) override;
    void setPageSetup(const QByteArray &setting) override;
    void setTextStyle(const QString &family, int points) override;
    void Event_Open() override;
    void setTitleFromStore() override;
    void LoadRegister(const FileItem &item) override;
    // Registers from the menu (mainwin_registers.cpp).
    void newRegister() override;
    void saveRegisterAs() override;
    void newCard() override { NewButt_Action(); }
    void saveCard() override { SaveButton_Action(); }
    void askToRemoveCard() override { RemoveButton_Action(); }
    // Saves or asks about the card on screen, then asks for the search
    // window.
    void requestSearch() override;
    [[nodiscard]] bool startNewCard() override;
    // Lists the open register's previous versions; one may be opened as a
    // copy, or written back into the register.
    void showPreviousVersions() override;
    // Lists the cards the open register's previous versions hold and it
    // does not; the chosen ones come back as new cards, still to be saved.
    void showRemovedCards() override;
    void showFoundCards(const QString &word, const QList<int> &foundSlots) override;
    void returnToChosenTab() override;
    void endSearch() override { setMode(Mode::Browsing); }
    // Puts the register on screen away, as the policy allows: asks about
    // the card on screen and a name, writes both files, rescues the cards
    // where their file will not take them, and tells what went wrong. False
    // when the register must stay: the user cancelled, or it could not be
    // written (told already; at a stop, on standard error).
    [[nodiscard]] bool maybeSave(SavePolicy policy) override;

    // --- what the window shows and is in the middle of ------------------------
    // The register's file as the user named it; empty while it has none.
    const QString &filePath() const { return FilePath; }
    // Browsing: cards and tabs are chosen. NewCard: a new card was asked
    // for and the card on screen is being put away. Searching: a search was
    // asked for, until its window has been answered.
    enum class Mode { Browsing, NewCard, Searching };
    Mode mode() const { return m_mode; }
    // The word the shown cards were found by; empty when none was searched.
    const QString &searchWord() const { return SearchWord; }
    // Whether the headline popup lists found cards rather than a tab's.
    bool listsFoundCards() const { return Selection; }
    // The tab row chosen last by the user; -1 when it is gone.
    int chosenTab() const { return LastTab; }
    // Whether the editor holds a card the register does not: the one
    // answer to "is the card on screen unsaved".
    bool editorHoldsUnsavedCard() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setMode(Mode mode) { m_mode = mode; }

    // --- controls (object names match these) ---------------------------
#define PINAFILE_DECLARE_CONTROL(Class, name) Class *name = nullptr;
    PINAFILE_MAINWIN_CONTROLS(PINAFILE_DECLARE_CONTROL)
#undef PINAFILE_DECLARE_CONTROL

    Register m_register;
    const CardStore &Store{m_register.cards()};

    // --- window lifecycle (mainwin.cpp) ---------------------------------
    void Event_Resized();

    // --- putting the register away (mainwin_leaving.cpp) -----------------
    // With the user there to answer; at the end of a session, without
    // stopping it.
    bool putAwayAsking(SavePolicy policy);
    // At close, both files written; a failed write offers a copy or
    // quitting without saving. False when the user chose to stay.
    bool writeBeforeClosing();
    // With nobody to answer: the unsaved card is saved (a new one becomes a
    // card), an unnamed register gets a free name in the documents folder,
    // and both files are written; where no file takes the cards, they go
    // to a file in the data folder. Problems go to standard error. False
    // unless every card is in a file exactly as typed.
    bool putAwayUnattended();
    // A new card the full register has no room for goes to a register of
    // its own in the rescue folder; what it could not keep exactly is added.
    void rescueEditorCard(QStringList *notKeptExactly);
    // The register written where nobody is asked; fails when nowhere took
    // it, told on standard error already.
    Result<> writeUnattended(QStringList *notKeptExactly);
    // What a stop could not keep exactly, told when the window next starts.
    QString nextStartNotePath() const;
    void leaveNoteForNextStart(const QStringList &lines);
    void tellNoteFromLastStop();
    // Runs `action` once the window is on screen: questions at start-up
    // belong over it, not before it.
    void whenShown(std::function<void()> action);

    // --- files (mainwin_files.cpp) ---------------------------------------
    // Writes the preferences, then the register when it has a name and was
    // changed. Fails when the register was not written: the write failed
    // (the user has been told, and its cards stay open) or the user
    // cancelled at the question before it.
    Result<> SaveSettings();
    void LoadSettings();
    // Sets the window's place, brought fully onto a screen.
    void placeOnScreen(const QRect &wanted);
    // Where the register of FilePath is written.
    QString registerPath() const { return toolkit::pathForName(FilePath); }
    QString preferencesPath() const;
    // Asks for a name for a register that has none yet (NameWIn).
    void askForFileName();

    // --- tab and headline lists (mainwin_lists.cpp) --------------------
    void BuildTabPop();
    void BuildRubPop();
    // The headlines of Sorter, one per run of headlines equal but for case.
    QStringList distinctSortedHeadlines() const;

    // --- editing and saving (mainwin_editing.cpp) ----------------------
    bool Textarea_KeyDown(QChar key);
    bool Rubrik_KeyDown(QChar key);
    void NewButt_Action();
    void SaveButton_Action();
    void RemoveButton_Action();
    void SearchButton_Action();
    void FunctionNew();
    // The Enter key: saves the unsaved card, or else starts a new one.
    void saveOrStartNew();
    void FunctionSave();
    // After a save: the lists rebuilt, the editor empty and nothing chosen.
    void showNoCardAfterSave();
    // Fails when the card could not be stored because the register is full;
    // the user has been told, and the card stays on screen.
    Result<> FunctionQuickSave();
    void FunctionRemove();
    // Asks (SaveWin) what to do with an unsaved card before a command
    // leaves it. False when the card could not be saved: the command stops.
    bool askToSaveChanges();
    // "Don't save": the stored version of the card comes back.
    void discardChanges();
    void Update();
    // Stores the editor's card, a new one in a new slot shown in `info`.
    void storeEditorCard();
    // The card in the editor, as a value.
    EditorCard editorCard() const { return m_editor.card(); }
    // The slot of the stored card in the editor; 0 while it holds a new
    // card or none. `info` shows it.
    int currentSlot() const { return m_editor.shownSlot(); }
    bool showsStoredCard() const { return m_editor.showsStoredCard(); }

    // --- navigation (mainwin_navigation.cpp) ---------------------------
    void TabPop_Change();
    void RubPop_Change();

    // --- type-to-find (mainwin_typetofind.cpp) -------------------------
    bool Hiddenfield_KeyDown(QChar key);
    void Hiddenfield_GotFocus();
    void Hiddenfield_LostFocus();
    void Timer2_Action();
    bool StaticText1_MouseDown(int x, int y);
    bool Event_MouseDown(int x, int y);

    // Layout (mainwin_layout.cpp).
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    struct Placement {
        QWidget *control;
        QRect design;
        int anchors;
    };
    void createControls();
    void wireHandlers();
    // The buttons follow the command state, and the menu bar hears of
    // every change of the fields it reads.
    void wireCommandState();
    template<typename Control>
    Control *place(Control *control, const char *name, QRect design, int anchors);
    void layoutControls();
    void loadCardIntoFields(int slot);
    // Set a popup's row as the window's own doing: its change handler does
    // not run, so no card is loaded and nobody is asked, as no choice of the
    // user's was made. Setting the row with setListIndex runs the handler,
    // as the user's choice would.
    void setTabRowQuietly(int row);
    void setHeadlineRowQuietly(int row);
    void selectSearchWord(int slot);
    void blankEditor();
    void showCapacityMessage();
    void reportUnmappable(const QList<registerfile::Unmappable> &cards);
    // What went wrong with the previous versions in a write, once a run for
    // each register and kind of problem.
    void reportVersionProblems(const Register::WriteReport &report);
    // Reads and checks a register. A failure has been shown to the user
    // (with a previous version offered where there is one).
    Result<RegisterSnapshot> readRegister(const FileItem &item);
    // The open register's cards on screen, the remembered card chosen.
    void showRegister();
    // What a failed write left on disk, in words, as far as it was checked.
    // What the failed write left on disk, as its result says.
    QString diskStateAfterFailure(const Failure &why) const;
    // Offers to open the newest previous version of a register that could
    // not be read.
    void offerVersionInstead(const QString &registerPath, const QString &why);
    // Reads a previous version, and shows it as an unnamed register.
    void openVersionAsCopy(const PreviousVersions::Version &version, const QString &registerPath);
    // A file among the previous versions, however it was handed over.
    void openVersionFileAsCopy(const QString &versionPath);
    // Keeps the register's file as a version, then writes the version's
    // cards into it.
    void restoreVersion(const PreviousVersions::Version &version);
    void putBackCards(const QList<versionedcards::Card> &cards, const QList<int> &chosen);
    void offerInterruptedSave(const QString &interrupted);
    bool registerNeedsWriting() const;
    // Writes the register where it belongs, after asking about changes made
    // by others. A failed write has been shown to the user; a cancelled
    // question fails too, with nothing touched.
    Result<> writeRegister();
    // A copy becomes the register.
    Result<> writeRegisterTo(const QString &copyPath = QString());
    // The register's path follows FilePath.
    void followFilePath();
    // Offers a previous version when the register just read looks damaged
    // or an in-place save of it was interrupted.
    void offerPreviousVersion();
    void offerPreviousVersionNow();
    // A failure is told where it happens, once a run in a window and once
    // on standard error while nobody is there, and leaves the previous file
    // whole: callers need not tell it again.
    Result<> writePreferences();
    // Changes made to the register file by others (mainwin_files.cpp).
    enum class DiskChoice { Unchanged, Merge, Overwrite, Cancel };
    DiskChoice askIfChangedOnDisk(bool mayMerge);
    // A register moved away while open is saved where it is now or at its
    // old name, as the user says; never made again at the old name unasked.
    DiskChoice askWhereMovedRegisterGoes();
    // Whether a save may write the register now. It fails, with the card
    // still in the editor, when the user cancelled or chose to merge with
    // the other program's changes instead; a failed merge has been shown.
    Result<> mayWriteRegister();
    // A failure has been shown to the user; the cards are as they were.
    Result<> mergeKeepingEditor();
    void reportUnmappablePreferences(const QString &characters);
    void nameUnnamedRegister();
    Result<> storePreferences(const QByteArray &bytes);
    void keepBothVersions();
    enum class AfterFailedWrite { SaveCopy, Quit, Stay };
    AfterFailedWrite askAfterFailedWrite(const Failure &why);
    QString chooseCopyPath();
    // Runs once the window has next been painted.
    void afterNextPaint(std::function<void()> action);
    // Registers (mainwin_registers.cpp).
    QString chooseSaveAsPath();
    // Puts the register's file on the recent lists: the program's own and
    // the desktop's. While a register opens that waits for its paint.
    void rememberRegisterFile();
    // The register's file was just written: remembered when it is a new one.
    void rememberWrittenFile();
    void addToRecentLists(const QStringList &paths);
    QString m_rememberedPath;
    QStringList m_pathsToRemember;
    bool m_recentProblemLogged = false;
    bool m_desktopListProblemLogged = false;
    QList<Placement> m_placements;
    QPointer<RemoveWin> m_removeWin;
    bool m_closing = false;
    bool m_replacingRegister = false;
    bool m_placed = false;
    bool m_preferencesProblemShown = false;
    bool m_preferencesProblemLogged = false;
    QSet<QString> m_reportedUnmappable;
    QSet<QString> m_reportedVersionProblems;
    QSet<QString> m_reportedPreferenceTexts;
    Register::WriteReport m_lastWrite;
    // Preferences written while a register opens wait for its paint.
    bool m_preferencesAfterPaint = false;
    QByteArray m_deferredPreferences; // null when none wait

    CommandState m_commands;
    CardEditor m_editor{m_register, m_commands};
    Mode m_mode = Mode::Browsing;

    QString FilePath;
    QString RegName;
    // While the register on screen is a copy of a previous version without
    // a file yet: the folder its name goes in, asked at its first save.
    QString m_copyFolder;
    Preferences Prefs;
    CardIndex Sorter;
    QString SearchWord;
    bool Selection = false;
    // The letters typed to find a headline, until Timer2 runs out.
    QString Query;
    int LastTab = 0;
};

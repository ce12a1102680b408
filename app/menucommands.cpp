// The menu bar on the main window: which handler serves each item, and which
// items the state allows, worked out again after every change they depend
// on, before every menu opens and before every shortcut is matched.
#include "app/menucommands.h"
#include "app/aboutwin.h"
#include "app/menu.h"
#include "app/urlword.h"
#include "browser/cardwindow.h"
#include "dialogs/openregisterdialog.h"
#include "platform/fonts.h"
#include "platform/toolkit.h"
#include "print/cardprinting.h"
#include "store/recentregisters.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QMainWindow>
#include <QUrl>
#include <QWindow>

namespace {

// The text field that has the focus in the window, if any: the Edit items
// act on it.
struct FocusedField {
    QLineEdit *line = nullptr;
    QPlainTextEdit *area = nullptr;

    explicit FocusedField(QWidget *focus)
        : line(qobject_cast<QLineEdit *>(focus))
        , area(qobject_cast<QPlainTextEdit *>(focus))
    {
    }
    bool exists() const { return line || area; }
    // A line edit takes precedence; with neither field present both this and hasSelection() return
    // false through the `area &&` test.
    bool editable() const { return line ? !line->isReadOnly() : area && !area->isReadOnly(); }
    bool hasSelection() const { return line ? line->hasSelectedText() : area && area->textCursor().hasSelection(); }
    // Because editable() is false when no field exists, passing it means that when `line` is null,
    // `area` is set and may be dereferenced below.
    bool canUndo() const
    {
        if (!editable())
            return false;
        return line ? line->isUndoAvailable() : area->document()->isUndoAvailable();
    }
    // These four assume a field exists; each menu item that calls them is enabled only by a rule
    // that needs a field, such as editable() or hasSelection().
    void undo() const { line ? line->undo() : area->undo(); }
    void cut() const { line ? line->cut() : area->cut(); }
    void copy() const { line ? line->copy() : area->copy(); }
    void paste() const { line ? line->paste() : area->paste(); }
    // Clear has no key and is enabled only with a selection, so del() here removes the selected
    // text of a line edit.
    void clear() const
    {
        if (line) {
            line->del();
            return;
        }
        // textCursor() hands back a copy: removing through it edits the document, and setting it
        // back moves the widget's own cursor to where the selection collapsed.
        QTextCursor cursor = area->textCursor();
        cursor.removeSelectedText();
        area->setTextCursor(cursor);
    }
};

bool clipboardHasText()
{
    // mimeData() may be null, as when the clipboard holds nothing, so that case counts as no text.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Every command of the menu bar, declared once: where it sits, its name,
// text and keys, what it does and when it is enabled.
using Commands = Menu::Commands;
// Recent is the Open Recent submenu; an InRecent item goes in it below the
// registers it lists.
enum class Kind { Item, Separator, Fonts, Sizes, Recent, InRecent };

// One entry of the table. `action` is a pointer to a member of Menu::Commands, so the one static
// table can fill and read the fields of whichever Menu it is applied to.
struct Command {
    Kind kind = Kind::Item;
    QAction *Commands::*action = nullptr; // none for a separator
    const char *name = nullptr;
    const char *text = nullptr;
    QList<QKeySequence> keys;
    // Null for the Fonts, Sizes and Recent submenus; the constructor connects `triggered` only
    // when this is set.
    void (*run)(MenuCommands &) = nullptr;
    // Every entry with an action sets this, since applyMenuRules() calls it without a null check.
    bool (*enabled)(const CardWindow &) = nullptr;
    // Set only on Quit and About; InRecent items never get it, as addCommand() returns before
    // setting the role for them.
    QAction::MenuRole role = QAction::NoRole;
};

struct MenuOfCommands {
    const char *name;
    const char *text;
    QList<Command> commands;
};

// For example, ctrl(Qt::Key_N, Qt::ShiftModifier) yields Ctrl+Shift+N.
QKeySequence ctrl(int key, Qt::KeyboardModifiers more = Qt::NoModifier)
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, Qt::Key(key)));
}

bool always(const CardWindow &)
{
    return true;
}

// Only the kind and name are set; the null action makes the constructor and applyMenuRules() skip
// it.
Command separator(const char *name)
{
    return {Kind::Separator, nullptr, name, nullptr, {}, nullptr, nullptr};
}

// Only a register with a file has previous versions.
bool registerHasFile(const CardWindow &main)
{
    // An empty path counts as a register without a file, which disables Previous Versions and
    // Removed Cards.
    return !main.reg().path().isEmpty();
}

// Select All needs the headline or the text field focused and not empty; the two helpers are or-ed
// in its rule.
bool headlineToSelect(const CardWindow &main)
{
    const CardEditor &editor = main.editor();
    return editor.focusedField() == CardEditor::Field::Headline && !editor.headlineIsEmpty();
}

bool textToSelect(const CardWindow &main)
{
    const CardEditor &editor = main.editor();
    return editor.focusedField() == CardEditor::Field::Text && !editor.textIsEmpty();
}

// Card commands are enabled exactly as the window's CommandState enables the same commands for its
// buttons.
bool commandEnabled(const CardWindow &main, CommandState::Command command)
{
    return main.commands().isEnabled(command);
}

bool registersListed(const CardWindow &main)
{
    // The list is the one setRecentRegisters() last produced, so Clear Menu is disabled once no
    // listed register exists.
    return !menuOf(main.widget())->recentItems().isEmpty();
}

FocusedField focusedField(const CardWindow &main)
{
    // Built fresh on each call, so the rule sees the focus as it is when the rules run.
    return FocusedField(main.widget()->focusWidget());
}

// The static table is built once, on first call. Its order is the menus' order and each item's
// place in its menu. The InRecent entry must come after the Recent one, since it goes into
// recentMenu(), which exists only once the Recent submenu is added.
const QList<MenuOfCommands> &commandTable()
{
    // The menu items run the same handlers as the buttons, so both run one
    // sequence; the card items follow the command state, as the buttons do.
    static const QList<MenuOfCommands> table{
        {"UntitledMenu6", QT_TRANSLATE_NOOP("Menu", "Pinafile"),
         {
             // Each puts the register on screen away as opening a dropped one does.
             {Kind::Item, &Commands::newRegister, "NewRegister", QT_TRANSLATE_NOOP("Menu", "New Register"),
              {ctrl(Qt::Key_N, Qt::ShiftModifier)}, [](MenuCommands &c) { c.window()->newRegister(); }, always},
             {Kind::Item, &Commands::openRegister, "OpenRegister", QT_TRANSLATE_NOOP("Menu", "Open Register…"),
              {ctrl(Qt::Key_O)}, [](MenuCommands &c) { c.OpenRegister_Action(); }, always},
             {Kind::Recent, &Commands::openRecent, "OpenRecent", QT_TRANSLATE_NOOP("Menu", "Open Recent"), {},
              nullptr, always},
             {Kind::InRecent, &Commands::clearRecent, "ClearRecent", QT_TRANSLATE_NOOP("Menu", "Clear Menu"), {},
              [](MenuCommands &c) { c.ClearRecent_Action(); }, registersListed},
             {Kind::Item, &Commands::saveRegisterAs, "SaveRegisterAs",
              QT_TRANSLATE_NOOP("Menu", "Save Register As…"), {ctrl(Qt::Key_S, Qt::ShiftModifier)},
              [](MenuCommands &c) { c.window()->saveRegisterAs(); }, always},
             separator("RegisterCommands"),
             {Kind::Item, &Commands::newCard, "ArkivNypost", QT_TRANSLATE_NOOP("Menu", "New Card"), {ctrl(Qt::Key_N)},
              [](MenuCommands &c) { c.window()->newCard(); }, always},
             {Kind::Item, &Commands::search, "ArkivSearch", QT_TRANSLATE_NOOP("Menu", "Search..."), {ctrl(Qt::Key_F)},
              [](MenuCommands &c) { c.window()->requestSearch(); },
              [](const CardWindow &w) { return commandEnabled(w, CommandState::Command::Search); }},
             {Kind::Item, &Commands::saveCard, "ArkivSparapost", QT_TRANSLATE_NOOP("Menu", "Save Card"),
              {ctrl(Qt::Key_S)}, [](MenuCommands &c) { c.window()->saveCard(); },
              [](const CardWindow &w) { return commandEnabled(w, CommandState::Command::SaveCard); }},
             {Kind::Item, &Commands::removeCard, "ArkivTabortpost", QT_TRANSLATE_NOOP("Menu", "Remove Card"),
              {ctrl(Qt::Key_T)}, [](MenuCommands &c) { c.window()->askToRemoveCard(); },
              [](const CardWindow &w) { return commandEnabled(w, CommandState::Command::RemoveCard); }},
             {Kind::Item, &Commands::previousVersions, "PreviousVersions",
              QT_TRANSLATE_NOOP("Menu", "Previous Versions…"), {ctrl(Qt::Key_R, Qt::ShiftModifier)},
              [](MenuCommands &c) { c.window()->showPreviousVersions(); }, registerHasFile},
             {Kind::Item, &Commands::removedCards, "RemovedCards",
              QT_TRANSLATE_NOOP("Menu", "Removed and Changed Cards…"), {ctrl(Qt::Key_B, Qt::ShiftModifier)},
              [](MenuCommands &c) { c.window()->showRemovedCards(); }, registerHasFile},
             separator("UntitledMenu8"),
             {Kind::Item, &Commands::printerSetup, "ArkivUtskrift", QT_TRANSLATE_NOOP("Menu", "Printer Setup…"),
              {ctrl(Qt::Key_P, Qt::AltModifier)}, [](MenuCommands &c) { c.printing()->_ArkivUtskrift_Action(); }, always},
             {Kind::Item, &Commands::print, "ArkivSkrivut", QT_TRANSLATE_NOOP("Menu", "Print..."), {ctrl(Qt::Key_P)},
              [](MenuCommands &c) { c.printing()->PrintButton_Action(); },
              [](const CardWindow &w) { return commandEnabled(w, CommandState::Command::Print); }},
             separator("UntitledMenu7"),
             // Closing the window asks what closing always asks, then quits.
             {Kind::Item, &Commands::quit, "FileQuit", QT_TRANSLATE_NOOP("Menu", "Quit"), {ctrl(Qt::Key_Q)},
              [](MenuCommands &c) { c.window()->widget()->close(); }, always, QAction::QuitRole},
         }},
        // The Edit items act on the focused field, and it decides what they
        // may do.
        {"UntitledMenu3", QT_TRANSLATE_NOOP("Menu", "Edit"),
         {
             {Kind::Item, &Commands::undo, "EditUndo", QT_TRANSLATE_NOOP("Menu", "Undo"), {ctrl(Qt::Key_Z)},
              [](MenuCommands &c) { focusedField(*c.window()).undo(); }, [](const CardWindow &w) { return focusedField(w).canUndo(); }},
             separator("UntitledMenu5"),
             {Kind::Item, &Commands::cut, "EditCut", QT_TRANSLATE_NOOP("Menu", "Cut"), {ctrl(Qt::Key_X)},
              [](MenuCommands &c) { c.EditCut_Action(); }, [](const CardWindow &w) { return focusedField(w).editable(); }},
             {Kind::Item, &Commands::copy, "EditCopy", QT_TRANSLATE_NOOP("Menu", "Copy"), {ctrl(Qt::Key_C)},
              [](MenuCommands &c) { focusedField(*c.window()).copy(); },
              [](const CardWindow &w) { return focusedField(w).hasSelection(); }},
             {Kind::Item, &Commands::paste, "EditPaste", QT_TRANSLATE_NOOP("Menu", "Paste"), {ctrl(Qt::Key_V)},
              [](MenuCommands &c) { focusedField(*c.window()).paste(); },
              [](const CardWindow &w) { return focusedField(w).editable() && clipboardHasText(); }},
             {Kind::Item, &Commands::clear, "EditClear", QT_TRANSLATE_NOOP("Menu", "Clear"), {},
              [](MenuCommands &c) { focusedField(*c.window()).clear(); },
              [](const CardWindow &w) { return focusedField(w).editable() && focusedField(w).hasSelection(); }},
             separator("UntitledMenu4"),
             {Kind::Item, &Commands::selectAll, "EditMarkAll", QT_TRANSLATE_NOOP("Menu", "Select All"),
              {ctrl(Qt::Key_A)}, [](MenuCommands &c) { c.EditMarkAll_Action(); },
              [](const CardWindow &w) { return headlineToSelect(w) || textToSelect(w); }},
         }},
        {"UntitledMenu0", QT_TRANSLATE_NOOP("Menu", "Text"),
         {
             {Kind::Fonts, &Commands::fontMenu, "TextFont", QT_TRANSLATE_NOOP("Menu", "Font"), {}, nullptr, always},
             {Kind::Sizes, &Commands::sizeMenu, "TextStorlek", QT_TRANSLATE_NOOP("Menu", "Size"), {}, nullptr,
              always},
             separator("UntitledMenu2"),
             // Where + needs Shift, Ctrl and the key itself (=) must do as well.
             {Kind::Item, &Commands::increase, "Storretext", QT_TRANSLATE_NOOP("Menu", "Increase"),
              {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)}, [](MenuCommands &c) { c.Storretext_Action(); },
              [](const CardWindow &w) { return w.prefs().TxtSize < CardWindow::LargestTextSize; }},
             {Kind::Item, &Commands::decrease, "Mindretext", QT_TRANSLATE_NOOP("Menu", "Decrease"),
              {ctrl(Qt::Key_Minus)}, [](MenuCommands &c) { c.Mindretext_Action(); },
              [](const CardWindow &w) { return w.prefs().TxtSize > CardWindow::SmallestTextSize; }},
             separator("UntitledMenu1"),
             {Kind::Item, &Commands::gotoUrl, "GotoURL", QT_TRANSLATE_NOOP("Menu", "Goto URL"), {ctrl(Qt::Key_G)},
              [](MenuCommands &c) { c.GotoURL_Action(); }, textToSelect},
             {Kind::Item, &Commands::about, "OmPinafile", QT_TRANSLATE_NOOP("Menu", "About Pinafile…"), {},
              [](MenuCommands &c) { c.OmPinafile_Action(); }, always, QAction::AboutRole},
         }},
    };
    return table;
}

QString translated(const char *text)
{
    // The "Menu" context matches the one given to QT_TRANSLATE_NOOP in the table, so the marked
    // texts are looked up here at run time.
    return QCoreApplication::translate("Menu", text);
}

// Runs the enabling rules before Qt matches a key against the shortcuts.
// A key of an enabled Edit item goes to that item rather than straight to
// the field, so that the menu and the key do the same.
class ShortcutEnabling : public QObject
{
public:
    // Parented to the MenuCommands, it is deleted with it; Qt drops a deleted object from the
    // application's event filters.
    ShortcutEnabling(MenuCommands *commands, QWidget *main)
        : QObject(commands)
        , m_commands(commands)
        , m_main(main)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride before matching a key against the shortcuts; every other event
        // passes through untouched.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        // The window sees the override first, then hands it to the focus widget.
        if (watched == m_main->windowHandle()) {
            // Enabling is worked out just before matching, so a disabled item's shortcut does not
            // fire and an enabled one does, whatever changed since the last run.
            m_commands->applyMenuRules();
            return false;
        }
        // Only the focus widget's copy of the override matters, and only when an enabled Edit item
        // owns the key.
        if (watched != m_main->focusWidget() || !editItemTakes(static_cast<QKeyEvent *>(event)))
            return false;
        // Ignoring the override and filtering it out keeps the field from claiming the key. Qt
        // then matches it as a shortcut. For example, Ctrl+C in a line edit with a selection
        // triggers the Copy item rather than the line edit's own copy.
        event->ignore();
        return true;
    }

private:
    bool editItemTakes(const QKeyEvent *key) const
    {
        // The pressed combination becomes a one-key sequence, so it compares equal to a shortcut
        // such as ctrl(Qt::Key_C).
        const QKeySequence pressed(key->keyCombination());
        const Commands &commands = m_commands->menu()->commands();
        // Clear is left out because it has no key. These fields are filled by the constructor
        // before this filter is created.
        for (const QAction *item : {commands.undo, commands.cut, commands.copy, commands.paste, commands.selectAll}) {
            if (item->isEnabled() && item->shortcuts().contains(pressed))
                return true;
        }
        return false;
    }

    MenuCommands *m_commands;
    QWidget *m_main;
};

QAction *addCommand(Menu *bar, QMenu *menu, const Command &command)
{
    // Returns null only for separators; every other kind returns the action that stands for it in
    // Menu::Commands.
    switch (command.kind) {
    case Kind::Separator:
        bar->addSeparatorNamed(menu, command.name);
        return nullptr;
    case Kind::Fonts:
        return bar->addFontMenu(menu, command.name, translated(command.text));
    case Kind::Sizes:
        // The sizes are passed largest first, the order sizeItems() keeps.
        return bar->addSizeMenu(menu, command.name, translated(command.text), {18, 16, 14, 12, 11, 10, 9});
    case Kind::Recent:
        return bar->addRecentMenu(menu, command.name, translated(command.text));
    case Kind::InRecent:
        return bar->addItem(bar->recentMenu(), command.name, translated(command.text), command.keys);
    case Kind::Item:
        break;
    }
    // Quit and About carry their roles so that Qt may place them in the platform's application
    // menu.
    QAction *action = bar->addItem(menu, command.name, translated(command.text), command.keys);
    action->setMenuRole(command.role);
    return action;
}

} // namespace

// Parented to the window's widget, the object lives as long as the window does.
MenuCommands::MenuCommands(CardWindow *main, CardPrinting *printing)
    : QObject(main->widget())
    , m_main(main)
    , m_printing(printing)
    , m_menu(new Menu(main->widget()))
{
    // The window takes the bar as its menu bar.
    m_main->widget()->setMenuBar(m_menu);
    Commands &commands = m_menu->commands();
    for (const MenuOfCommands &table : commandTable()) {
        QMenu *menu = m_menu->addMenuNamed(nullptr, table.name, translated(table.text));
        for (const Command &command : table.commands) {
            QAction *action = addCommand(m_menu, menu, command);
            if (!action)
                continue;
            // Stores the action in the field the entry names, for example Commands::undo, which
            // ShortcutEnabling and applyMenuRules() read later.
            commands.*command.action = action;
            if (command.run)
                connect(action, &QAction::triggered, this, [this, run = command.run] { run(*this); });
        }
        // Before any top menu opens, the command state is asked for rules; its rulesWanted signal
        // leads to applyMenuRules() below.
        connect(menu, &QMenu::aboutToShow, &m_main->commands(), &CommandState::askForRules);
    }
    // The font and size items exist only once the table has added the Font and Size submenus, so
    // they are wired after the loop.
    addFontItems();
    // Created last, since its filter reads the Edit items stored in the loop.
    new ShortcutEnabling(this, m_main->widget());
    // The window asks for the rules when its state changes in ways only it
    // sees, and when its text style changes.
    CommandState *state = &m_main->commands();
    connect(state, &CommandState::rulesWanted, this, [this] {
        QWidget *window = m_main->widget();
        // Any other cursor shape on the window is put back to the arrow before the items are
        // enabled.
        if (window->cursor().shape() != Qt::ArrowCursor)
            window->setCursor(Qt::ArrowCursor);
        applyMenuRules();
    });
    connect(state, &CommandState::mayHaveChanged, this, &MenuCommands::menuStatesMayHaveChanged);
    connect(state, &CommandState::textStyleChanged, this, &MenuCommands::showTextStyle);
    // The timer is set up first: showRecentRegisters() and showTextStyle() both lead to it.
    watchMenuStates();
    watchRecentRegisters();
    showTextStyle();
}

void MenuCommands::watchMenuStates()
{
    // A single-shot, zero-interval timer fires once the event loop has handled the current event,
    // so any number of changes in one event cost one applyMenuRules() run.
    m_menuStates.setSingleShot(true);
    m_menuStates.setInterval(0);
    connect(&m_menuStates, &QTimer::timeout, this, &MenuCommands::applyMenuRules);
    // The command state tells of the window's own changes; the focus and
    // the clipboard are the application's.
    const auto changed = [this] { menuStatesMayHaveChanged(); };
    connect(qApp, &QApplication::focusChanged, this, changed);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, changed);
}

void MenuCommands::menuStatesMayHaveChanged()
{
    // Only one run is ever pending; a later request while it waits adds nothing.
    if (!m_menuStates.isActive())
        m_menuStates.start();
}

void MenuCommands::applyMenuRules()
{
    // A direct run does the pending run's work, so the pending run is cancelled.
    m_menuStates.stop();
    const Commands &commands = m_menu->commands();
    for (const MenuOfCommands &table : commandTable()) {
        for (const Command &command : table.commands) {
            if (command.action)
                (commands.*command.action)->setEnabled(command.enabled(*m_main));
        }
    }
    // Size, register and font items are always enabled; whether they can be reached follows from
    // their submenu's own rule.
    for (QAction *size : m_menu->sizeItems())
        size->setEnabled(true);
    for (QAction *recent : m_menu->recentItems())
        recent->setEnabled(true);
    for (QAction *font : m_menu->fontItems()) {
        font->setEnabled(true);
        // An item is checked when its family matches the text style's font, ignoring case:
        // "helvetica" checks the item whose data is "Helvetica". If no family matches, none is
        // checked.
        font->setChecked(font->data().toString().compare(m_main->prefs().TxtStil, Qt::CaseInsensitive) == 0);
    }
}

void MenuCommands::EditMarkAll_Action()
{
    m_main->editor().selectAll();
}

void MenuCommands::EditCut_Action()
{
    const FocusedField field(m_main->widget()->focusWidget());
    // Cut is enabled by editability alone, so the selection is checked here and a cut without one
    // only beeps.
    if (field.editable() && field.hasSelection())
        field.cut();
    else
        toolkit::beep();
}

void MenuCommands::addFontItems()
{
    const QStringList families = fonts::installedNames();
    for (qsizetype i = 0; i < families.size(); ++i) {
        // The first font item already exists from addFontMenu(); each later family appends one.
        // Index i therefore matches fontItems(): with families Arial and Courier, item 1 is
        // appended and FontFontName_Action(1) reads Courier.
        QAction *item = i == 0 ? m_menu->fontItems().constFirst() : m_menu->addFontItem();
        item->setText(Menu::literal(families.at(i)));
        // The data keeps the family as installed, while the text goes through literal() so an "&"
        // in a name shows as itself.
        item->setData(families.at(i));
        const int index = int(i);
        connect(item, &QAction::triggered, this, [this, index] { FontFontName_Action(index); });
    }
    // Without any installed font there is nothing to choose.
    m_menu->fontItems().constFirst()->setVisible(!families.isEmpty());
    for (QAction *size : m_menu->sizeItems()) {
        // Each size item's data is its point size, so each item triggers with its own size.
        const int points = size->data().toInt();
        connect(size, &QAction::triggered, this, [this, points] { TextStorlek_Action(points); });
    }
}

void MenuCommands::showTextStyle()
{
    for (QAction *size : m_menu->sizeItems())
        size->setChecked(size->data().toInt() == m_main->prefs().TxtSize);
    // Increase, Decrease and the font marks depend on the style too.
    menuStatesMayHaveChanged();
}

void MenuCommands::TextStorlek_Action(int points)
{
    // Keeps the current font and changes only the size.
    m_main->setTextStyle(m_main->prefs().TxtStil, points);
}

void MenuCommands::Storretext_Action()
{
    // The guard repeats the enabling rule, so a call past the largest size does nothing. Steps are
    // one point: 12 becomes 13, a size that has no item of its own.
    if (m_main->prefs().TxtSize < CardWindow::LargestTextSize)
        TextStorlek_Action(m_main->prefs().TxtSize + 1);
}

void MenuCommands::Mindretext_Action()
{
    if (m_main->prefs().TxtSize > CardWindow::SmallestTextSize)
        TextStorlek_Action(m_main->prefs().TxtSize - 1);
}

void MenuCommands::FontFontName_Action(int index)
{
    // Keeps the current size and changes only the font, read from the item's data.
    m_main->setTextStyle(m_menu->fontItems().at(index)->data().toString(), m_main->prefs().TxtSize);
}

void MenuCommands::GotoURL_Action()
{
    CardEditor &editor = m_main->editor();
    const QString text = editor.card().text;
    // The word around the text selection is found first, then the address part inside it.
    const urlword::Range word = urlword::wordAt(text, editor.textSelectionStart(), editor.textSelectionLength());
    // The part's start is relative to the word, so the offsets below add word.start to it.
    const urlword::Range part = urlword::addressPart(QStringView(text).mid(word.start, word.length));
    if (part.length == 0) {
        toolkit::beep();
        return;
    }
    const QString written = text.mid(word.start + part.start, part.length);
    const QString urlstr = urlword::address(written);
    // The address part is selected before opening, so the user sees which characters were taken,
    // even when they cannot be opened.
    editor.selectText(word.start + part.start, part.length);
    const QUrl url(urlstr);
    if (!url.isValid()) {
        toolkit::showProblem(m_main->widget(), tr("“%1” is not an address Pinafile can open.").arg(written),
                             tr("Web addresses such as example.org and mail addresses such as "
                                "name@example.org can be opened; this word holds characters that "
                                "neither may contain."));
        return;
    }
    if (const Result<> opened = toolkit::openUrl(url); !opened)
        toolkit::showProblem(m_main->widget(), tr("Pinafile could not open “%1”.").arg(urlstr), opened.error());
}

void MenuCommands::OmPinafile_Action()
{
    // While a closed window waits to be deleted, the next one is built anew.
    if (!m_aboutWin || !m_aboutWin->isVisible())
        m_aboutWin = new AboutWin(m_main->widget());
    m_aboutWin->show();
    m_aboutWin->raise();
    m_aboutWin->activateWindow();
}

void MenuCommands::OpenRegister_Action()
{
    const QString shown = m_main->reg().path();
    // An empty path starts the dialog in the documents folder; otherwise it starts in the folder
    // holding the shown register.
    const QString folder = shown.isEmpty() ? toolkit::documentsFolder() : QFileInfo(shown).absolutePath();
    const QString chosen = openregister::chooseRegister(m_main->widget(), folder);
    // A cancelled dialog yields an empty path and nothing is emitted.
    if (!chosen.isEmpty())
        emit registerChosen(chosen);
}

void MenuCommands::watchRecentRegisters()
{
    // Files come and go while the program runs: the list is read as the
    // submenu opens, and again whenever the window adds to it.
    connect(m_menu->recentMenu(), &QMenu::aboutToShow, this, &MenuCommands::showRecentRegisters);
    connect(&m_main->commands(), &CommandState::recentRegistersChanged, this, &MenuCommands::showRecentRegisters);
    showRecentRegisters();
}

void MenuCommands::showRecentRegisters()
{
    const QStringList paths = RecentRegisters::inFolder(toolkit::preferencesFolder()).existingPaths();
    // setRecentRegisters() replaces the items and returns the new ones, so each reading connects
    // only the items it just made; each item's data is its path.
    for (QAction *item : m_menu->setRecentRegisters(paths)) {
        const QString path = item->data().toString();
        connect(item, &QAction::triggered, this, [this, path] { emit registerChosen(path); });
    }
    // Clear Menu's rule depends on this list, so the rules are applied once the list is replaced.
    applyMenuRules();
}

void MenuCommands::ClearRecent_Action()
{
    const RecentRegisters recent = RecentRegisters::inFolder(toolkit::preferencesFolder());
    if (const Result<> cleared = recent.clear(); !cleared)
        toolkit::showProblem(m_main->widget(), tr("Pinafile could not clear its list of recent registers."),
                             tr("%1\n\nReason: %2").arg(recent.filePath(), cleared.error()));
    // The list is read again whether or not clearing worked, so the menu shows what the file still
    // lists.
    showRecentRegisters();
}

Menu *menuOf(const QWidget *main)
{
    // Finds only a direct child of the window named "Menu", and yields null when there is none.
    return main->findChild<Menu *>(QStringLiteral("Menu"), Qt::FindDirectChildrenOnly);
}


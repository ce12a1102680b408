// The menu bar on the main window: which handler serves each item, and which
// items the state allows, worked out again after every change they depend
// on, before every menu opens and before every shortcut is matched.
#include "app/menu.h"
#include "browser/mainwin.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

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
    bool editable() const { return line ? !line->isReadOnly() : area && !area->isReadOnly(); }
    bool hasSelection() const { return line ? line->hasSelectedText() : area && area->textCursor().hasSelection(); }
    bool canUndo() const
    {
        if (!editable())
            return false;
        return line ? line->isUndoAvailable() : area->document()->isUndoAvailable();
    }
    void undo() const { line ? line->undo() : area->undo(); }
    void cut() const { line ? line->cut() : area->cut(); }
    void copy() const { line ? line->copy() : area->copy(); }
    void paste() const { line ? line->paste() : area->paste(); }
    void clear() const
    {
        if (line) {
            line->del();
            return;
        }
        QTextCursor cursor = area->textCursor();
        cursor.removeSelectedText();
        area->setTextCursor(cursor);
    }
};

bool clipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Runs the enabling rules before Qt matches a key against the shortcuts.
// A key of an enabled Edit item goes to that item rather than straight to
// the field, so that the menu and the key do the same.
class ShortcutEnabling : public QObject
{
public:
    explicit ShortcutEnabling(MainWin *main)
        : QObject(main)
        , m_main(main)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        // The window sees the override first, then hands it to the focus widget.
        if (watched == m_main->windowHandle()) {
            m_main->Event_EnableMenuItems();
            return false;
        }
        if (watched != m_main->focusWidget() || !editItemTakes(static_cast<QKeyEvent *>(event)))
            return false;
        event->ignore();
        return true;
    }

private:
    bool editItemTakes(const QKeyEvent *key) const
    {
        const QKeySequence pressed(key->keyCombination());
        for (const QString &name : {u"EditUndo"_s, u"EditCut"_s, u"EditCopy"_s, u"EditPaste"_s, u"EditMarkAll"_s}) {
            const QAction *item = m_main->menu()->item(name);
            if (item->isEnabled() && item->shortcuts().contains(pressed))
                return true;
        }
        return false;
    }

    MainWin *m_main;
};

// Tells when a button is enabled or disabled: the Pinafile items follow the
// buttons.
class EnablingWatch : public QObject
{
    Q_OBJECT

public:
    explicit EnablingWatch(QWidget *button)
        : QObject(button)
    {
        button->installEventFilter(this);
    }

signals:
    void changed();

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            emit changed();
        return false;
    }
};

} // namespace

void MainWin::AddMenuHandlers()
{
    m_menu = new Menu(this);
    setMenuBar(m_menu);
    Menu *bar = m_menu;
    const auto on = [this, bar](const QString &name, auto handler) {
        connect(bar->item(name), &QAction::triggered, this, handler);
    };
    // The same handlers as the buttons, so both run one sequence.
    on(u"ArkivNypost"_s, &MainWin::NewButt_Action);
    on(u"ArkivSearch"_s, &MainWin::SearchButton_Action);
    on(u"ArkivSparapost"_s, &MainWin::SaveButton_Action);
    on(u"ArkivTabortpost"_s, &MainWin::RemoveButton_Action);
    on(u"PreviousVersions"_s, &MainWin::showPreviousVersions);
    on(u"ArkivUtskrift"_s, &MainWin::_ArkivUtskrift_Action);
    on(u"ArkivSkrivut"_s, &MainWin::PrintButton_Action);
    // Closing the window asks what closing always asks, then quits.
    on(u"FileQuit"_s, &QWidget::close);

    on(u"EditUndo"_s, [this] { FocusedField(focusWidget()).undo(); });
    on(u"EditCut"_s, &MainWin::EditCut_Action);
    on(u"EditCopy"_s, [this] { FocusedField(focusWidget()).copy(); });
    on(u"EditPaste"_s, [this] { FocusedField(focusWidget()).paste(); });
    on(u"EditClear"_s, [this] { FocusedField(focusWidget()).clear(); });
    on(u"EditMarkAll"_s, &MainWin::EditMarkAll_Action);

    for (QAction *size : bar->sizeItems()) {
        const int points = size->data().toInt();
        connect(size, &QAction::triggered, this, [this, points] { TextStorlek_Action(points); });
    }
    on(u"Storretext"_s, &MainWin::Storretext_Action);
    on(u"Mindretext"_s, &MainWin::Mindretext_Action);
    on(u"GotoURL"_s, &MainWin::GotoURL_Action);
    on(u"OmPinafile"_s, &MainWin::OmPinafile_Action);

    for (QMenu *menu : bar->menus())
        connect(menu, &QMenu::aboutToShow, this, &MainWin::Event_EnableMenuItems);
    new ShortcutEnabling(this);
    watchMenuStates();
    Event_EnableMenuItems();
}

void MainWin::watchMenuStates()
{
    m_menuStates.setSingleShot(true);
    m_menuStates.setInterval(0);
    connect(&m_menuStates, &QTimer::timeout, this, &MainWin::applyMenuRules);
    const auto changed = [this] { menuStatesMayHaveChanged(); };
    for (QPushButton *button : {SaveButton, SearchButton, RemoveButton, PrintButton})
        connect(new EnablingWatch(button), &EnablingWatch::changed, this, changed);
    connect(qApp, &QApplication::focusChanged, this, changed);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, changed);
    for (QLineEdit *field : {static_cast<QLineEdit *>(Rubrik), static_cast<QLineEdit *>(Hiddenfield)}) {
        connect(field, &QLineEdit::textChanged, this, changed);
        connect(field, &QLineEdit::selectionChanged, this, changed);
    }
    connect(Textarea, &QPlainTextEdit::textChanged, this, changed);
    connect(Textarea, &QPlainTextEdit::selectionChanged, this, changed);
    connect(Textarea, &QPlainTextEdit::undoAvailable, this, changed);
}

void MainWin::menuStatesMayHaveChanged()
{
    if (!m_menuStates.isActive())
        m_menuStates.start();
}

void MainWin::Event_EnableMenuItems()
{
    if (cursor().shape() != Qt::ArrowCursor)
        setCursor(Qt::ArrowCursor);
    applyMenuRules();
}

void MainWin::applyMenuRules()
{
    m_menuStates.stop();
    const auto enable = [this](const QString &name, bool on) { m_menu->item(name)->setEnabled(on); };
    enable(u"ArkivNypost"_s, true);
    enable(u"ArkivSparapost"_s, SaveButton->isEnabled());
    enable(u"ArkivSearch"_s, SearchButton->isEnabled());
    enable(u"ArkivTabortpost"_s, RemoveButton->isEnabled());
    enable(u"ArkivUtskrift"_s, true);
    enable(u"PreviousVersions"_s, !reg().path().isEmpty());
    enable(u"ArkivSkrivut"_s, PrintButton->isEnabled());
    const bool headlineToSelect = CurField == 1 && !Rubrik->text().isEmpty();
    const bool textToSelect = CurField == 2 && !Textarea->document()->isEmpty();
    enable(u"EditMarkAll"_s, headlineToSelect || textToSelect);
    enable(u"GotoURL"_s, textToSelect);
    enable(u"TextStorlek"_s, true);
    for (QAction *size : m_menu->sizeItems())
        size->setEnabled(true);
    enable(u"Mindretext"_s, Prefs.TxtSize > 9);
    enable(u"Storretext"_s, Prefs.TxtSize < 18);
    enable(u"OmPinafile"_s, true);
    enable(u"TextFont"_s, true);
    enable(u"FileQuit"_s, true);
    for (QAction *font : m_menu->fontItems()) {
        font->setEnabled(true);
        font->setChecked(font->data().toString().compare(Prefs.TxtStil, Qt::CaseInsensitive) == 0);
    }

    // The Edit items are the focused field's to allow.
    const FocusedField field(focusWidget());
    enable(u"EditUndo"_s, field.canUndo());
    enable(u"EditCut"_s, field.editable());
    enable(u"EditCopy"_s, field.hasSelection());
    enable(u"EditPaste"_s, field.editable() && clipboardHasText());
    enable(u"EditClear"_s, field.editable() && field.hasSelection());
}

void MainWin::EditMarkAll_Action()
{
    // The fields clip the length to their text.
    if (CurField == 1)
        Rubrik->select(0, 32767);
    else
        Textarea->select(0, 32767);
}

void MainWin::EditCut_Action()
{
    const FocusedField field(focusWidget());
    if (field.editable() && field.hasSelection())
        field.cut();
    else
        toolkit::beep();
}

#include "mainwin_menus.moc"

/*
 * Tests the main window's menu bar: its items and order, which items are enabled in each window
 * state, how shortcuts and the edit commands behave, what Quit does, and the style's overflow
 * icon. Most tests start a window through startIn, which loads the two-card register written fresh
 * by init, then moves focus, edits text or sets a size to reach a State. The enabling tests first
 * invert every item with makeEnablingStale, so they pass only if the program works the states out
 * again when a menu opens or a shortcut is pressed. URLs meant for the desktop are caught in
 * m_urls by handlers that initTestCase installs for the whole run. cleanup closes menus and the
 * window, then requires every queued dialog answer to have been used and no unexpected message to
 * have appeared.
 */
#include "menudriver.h"
#include "support/scenario.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace scenario;
using namespace Qt::Literals::StringLiterals;

namespace {

// One item of the menu table: its objectName, its text ("-" for a separator) and its shortcuts in
// portable text, in the order the item reports them.
struct Expected {
    QString name;
    QString text;
    QStringList keys;
};

// Every named item of the bar, submenus included, in the bar's order.
QList<QAction *> allItems(const QMenu *menu)
{
    // Depth first: an item that opens a submenu comes just before that submenu's items, so Size's
    // items follow TextStorlek.
    QList<QAction *> items;
    for (QAction *action : menu->actions()) {
        items.append(action);
        if (action->menu())
            items.append(allItems(action->menu()));
    }
    return items;
}

// Returns the sorted, duplicate-free objectNames of the enabled items in the bar's menus; the many
// FontFontName items count as one name.
QStringList enabledItems(Menu *bar)
{
    QStringList enabled;
    for (const QMenu *menu : bar->menus()) {
        for (const QAction *action : allItems(menu)) {
            // Undo follows the field's own history, which card loading sets.
            if (action->objectName() == u"EditUndo"_s)
                continue;
            // The contains check keeps each name once, so one enabled font adds FontFontName once
            // however many fonts are installed.
            if (!action->isSeparator() && action->isEnabled() && !enabled.contains(action->objectName()))
                enabled.append(action->objectName());
        }
    }
    // Sorting makes the result independent of the bar's order, so it matches the expected lists,
    // which are sorted the same way.
    enabled.sort();
    return enabled;
}

// Turns every item the other way, so only a fresh enabling can put it right.
void makeEnablingStale(Menu *bar)
{
    // Separators and submenu items are flipped as well, so any item the program does not reset
    // ends up wrong and the comparison fails.
    for (const QMenu *menu : bar->menus()) {
        for (QAction *action : allItems(menu))
            action->setEnabled(!action->isEnabled());
    }
}

// A register of two cards; the first is shown once it opens.
const QStringList TwoCards{u"Apple∆see example.org now"_s, u"Banana∆yellow"_s};

// Captures what would be handed to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // URLs in the order they were opened; init clears the list before each test.
    QList<QUrl> opened;

public slots:
    // setUrlHandler calls this by its slot name "open", so it must stay a slot with this
    // signature.
    void open(const QUrl &url) { opened.append(url); }
};

// HeadlineFocused, TextFocused and Unsaved open the register; NoCard and the three size states
// start without one.
enum class State { NoCard, HeadlineFocused, TextFocused, Unsaved, Size9, Size18, Size12 };

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void barHoldsTheItemsInOrder();
    void enablingBeforeAMenuOpens_data();
    void enablingBeforeAMenuOpens();
    void statesHeldWithoutAMenuOpening_data() { enablingBeforeAMenuOpens_data(); }
    void statesHeldWithoutAMenuOpening();
    void statesFollowEveryChange();
    void sizeItemSetsTheSizeOnce();
    void enablingBeforeAShortcut_data();
    void enablingBeforeAShortcut();
    void editItemsReachTheFocusedField();
    void quitClosesAsTheCloseBoxDoes();
    void extensionButtonIconDrawsWhenAsked();

private:
    // Starts a window and brings it into the given State; a problem while loading only logs a
    // warning, so the test's own comparison reports the failure.
    MainWin *startIn(State state);
    // Must outlive the URL handlers that point at it; cleanupTestCase removes them.
    UrlCatcher m_urls;
    QString m_register;
};

void TestMenus::initTestCase()
{
    // Sends QDesktopServices::openUrl for these schemes to m_urls.open, so Goto URL records the
    // address instead of starting a browser.
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urls, "open");
}

void TestMenus::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestMenus::init()
{
    // Removing the preferences and the recent-register list makes Open Recent begin empty, so
    // RecentRegister and ClearRecent are enabled only when this test opens a register.
    removePreferences();
    QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                      .filePath(u"Pinafile Recent Registers"_s));
    // An empty clipboard means a clipboard check can only see what the test itself cut or copied.
    QGuiApplication::clipboard()->clear();
    m_urls.opened.clear();
    // A new folder for each test keeps earlier saves out of the register's bytes.
    m_register = writeRegister(QDir(freshFolder()).filePath(u"Fruit"_s), TwoCards);
}

void TestMenus::cleanup()
{
    // Menus close first so closing the window is not blocked by an open popup; a non-zero
    // pendingAnswers means a queued dialog answer was never used.
    menudriver::closeMenus();
    closeWithoutSaving();
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
}

MainWin *TestMenus::startIn(State state)
{
    const bool withCards = state == State::HeadlineFocused || state == State::TextFocused || state == State::Unsaved;
    MainWin *main = withCards ? start({m_register}) : start();
    // The first card splits at ∆ into headline "Apple" and text "see example.org now".
    if (withCards && ui(main).Rubrik->fieldText() != u"Apple"_s)
        qWarning("the first card is not shown");
    // The opened register joins the recent ones once its card is painted.
    if (withCards && !QTest::qWaitFor([main] { return !menuOf(main)->recentItems().isEmpty(); }, 5000))
        qWarning("the register did not join the recent ones");
    switch (state) {
    // Even with no card the headline takes focus, so Ctrl+A has a field to act on.
    case State::NoCard: ui(main).Rubrik->setFocus(); break;
    case State::HeadlineFocused: ui(main).Rubrik->setFocus(); break;
    case State::TextFocused:
        ui(main).Textarea->setFocus();
        ui(main).Textarea->setInsertionPoint(6);
        break;
    case State::Unsaved:
        ui(main).Textarea->setFocus();
        // The caret goes to the end, so typing "!" turns the text into "see example.org now!",
        // which the save checks look for.
        ui(main).Textarea->setInsertionPoint(int(ui(main).Textarea->fieldText().size()));
        type(main, u"!"_s);
        break;
    // The size states set the size directly, with no menu involved.
    case State::Size9: main->findChild<MenuCommands *>()->TextStorlek_Action(9); break;
    case State::Size18: main->findChild<MenuCommands *>()->TextStorlek_Action(18); break;
    case State::Size12: main->findChild<MenuCommands *>()->TextStorlek_Action(12); break;
    }
    return main;
}

void TestMenus::barHoldsTheItemsInOrder()
{
    MainWin *main = start();
    Menu *bar = menuOf(main);
    QCOMPARE(main->menuBar(), bar);

    // Each entry pairs a menu title with its items in display order.
    const QList<std::pair<QString, QList<Expected>>> menus{
        {u"Pinafile"_s,
         {{u"NewRegister"_s, u"New Register"_s, {u"Ctrl+Shift+N"_s}},
          {u"OpenRegister"_s, u"Open Register…"_s, {u"Ctrl+O"_s}},
          {u"OpenRecent"_s, u"Open Recent"_s, {}},
          {u"SaveRegisterAs"_s, u"Save Register As…"_s, {u"Ctrl+Shift+S"_s}},
          {u"RegisterCommands"_s, u"-"_s, {}},
          {u"ArkivNypost"_s, u"New Card"_s, {u"Ctrl+N"_s}},
          {u"ArkivSearch"_s, u"Search..."_s, {u"Ctrl+F"_s}},
          {u"ArkivSparapost"_s, u"Save Card"_s, {u"Ctrl+S"_s}},
          {u"ArkivTabortpost"_s, u"Remove Card"_s, {u"Ctrl+T"_s}},
          {u"PreviousVersions"_s, u"Previous Versions…"_s, {u"Ctrl+Shift+R"_s}},
          {u"RemovedCards"_s, u"Removed and Changed Cards…"_s, {u"Ctrl+Shift+B"_s}},
          {u"UntitledMenu8"_s, u"-"_s, {}},
          {u"ArkivUtskrift"_s, u"Printer Setup…"_s, {u"Ctrl+Alt+P"_s}},
          {u"ArkivSkrivut"_s, u"Print..."_s, {u"Ctrl+P"_s}},
          {u"UntitledMenu7"_s, u"-"_s, {}},
          {u"FileQuit"_s, u"Quit"_s, {u"Ctrl+Q"_s}}}},
        {u"Edit"_s,
         {{u"EditUndo"_s, u"Undo"_s, {u"Ctrl+Z"_s}},
          {u"UntitledMenu5"_s, u"-"_s, {}},
          {u"EditCut"_s, u"Cut"_s, {u"Ctrl+X"_s}},
          {u"EditCopy"_s, u"Copy"_s, {u"Ctrl+C"_s}},
          {u"EditPaste"_s, u"Paste"_s, {u"Ctrl+V"_s}},
          {u"EditClear"_s, u"Clear"_s, {}},
          {u"UntitledMenu4"_s, u"-"_s, {}},
          {u"EditMarkAll"_s, u"Select All"_s, {u"Ctrl+A"_s}}}},
        {u"Text"_s,
         {{u"TextFont"_s, u"Font"_s, {}},
          {u"TextStorlek"_s, u"Size"_s, {}},
          {u"UntitledMenu2"_s, u"-"_s, {}},
          {u"Storretext"_s, u"Increase"_s, {u"Ctrl++"_s, u"Ctrl+="_s}},
          {u"Mindretext"_s, u"Decrease"_s, {u"Ctrl+-"_s}},
          {u"UntitledMenu1"_s, u"-"_s, {}},
          {u"GotoURL"_s, u"Goto URL"_s, {u"Ctrl+G"_s}},
          {u"OmPinafile"_s, u"About Pinafile…"_s, {}}}},
        {u"Size"_s,
         {{u"z18"_s, u"18 pt"_s, {}},
          {u"z16"_s, u"16 pt"_s, {}},
          {u"z14"_s, u"14 pt"_s, {}},
          {u"z12"_s, u"12 pt"_s, {}},
          {u"z11"_s, u"11 pt"_s, {}},
          {u"z10"_s, u"10 pt"_s, {}},
          {u"z9"_s, u"\u00A09 pt"_s, {}}}},
    };
    QList<QMenu *> shown = bar->menus();
    // The bar holds three menus; Size is reached below through the Text menu's TextStorlek item
    // and checked as a fourth table entry.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(bar->actions().size(), 3);
    shown.append(bar->item(u"TextStorlek"_s)->menu());
    for (qsizetype m = 0; m < menus.size(); ++m) {
        const QMenu *menu = shown.at(m);
        QCOMPARE(menu->title(), menus.at(m).first);
        const QList<Expected> &items = menus.at(m).second;
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QAction *action = actions.at(i);
            const Expected &e = items.at(i);
            QCOMPARE(action->objectName(), e.name);
            QCOMPARE(action->isSeparator() ? u"-"_s : action->text(), e.text);
            QStringList keys;
            for (const QKeySequence &key : action->shortcuts())
                keys << key.toString(QKeySequence::PortableText);
            QCOMPARE(keys, e.keys);
        }
    }
    // QuitRole lets the platform move Quit into an application menu where it has one.
    QCOMPARE(bar->item(u"FileQuit"_s)->menuRole(), QAction::QuitRole);
    for (const QAction *size : bar->sizeItems())
        QVERIFY(size->isCheckable());

    // The Font submenu: one item per installed font, in the toolkit's order.
    const QStringList families = QFontDatabase::families();
    QVERIFY(!families.isEmpty());
    const QList<QAction *> fonts = bar->item(u"TextFont"_s)->menu()->actions();
    // One font item for each family, in the same order as QFontDatabase::families().
    QCOMPARE(fonts.size(), families.size());
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        QCOMPARE(fonts.at(i)->objectName(), u"FontFontName"_s);
        QCOMPARE(fonts.at(i)->text(), Menu::literal(families.at(i)));
        QCOMPARE(fonts.at(i), bar->fontItems().at(i));
    }
}

void TestMenus::enablingBeforeAMenuOpens_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QStringList>("programItems");
    QTest::addColumn<QStringList>("editItems");

    // Enabled in every state, with or without a register or card.
    const QStringList always{u"ArkivNypost"_s, u"ArkivUtskrift"_s, u"FileQuit"_s, u"FontFontName"_s,
                             u"NewRegister"_s, u"OmPinafile"_s, u"OpenRecent"_s, u"OpenRegister"_s,
                             u"SaveRegisterAs"_s, u"TextFont"_s, u"TextStorlek"_s, u"z10"_s, u"z11"_s,
                             u"z12"_s, u"z14"_s, u"z16"_s, u"z18"_s, u"z9"_s};
    // At the default size, 10, both Increase and Decrease are enabled; at 9 only Increase and at
    // 18 only Decrease.
    const QStringList sizes{u"Mindretext"_s, u"Storretext"_s};
    // The register opened is listed in Open Recent, which can be cleared.
    const QStringList card{u"ArkivSearch"_s, u"ArkivSkrivut"_s, u"ArkivTabortpost"_s, u"ClearRecent"_s,
                           u"PreviousVersions"_s, u"RecentRegister"_s, u"RemovedCards"_s};
    // EditCut is enabled in every row, even with nothing selected; editItemsReachTheFocusedField
    // shows it beeps when there is nothing to cut.
    QTest::newRow("no register, no card") << State::NoCard << always + sizes << QStringList{u"EditCut"_s};
    QTest::newRow("headline focused") << State::HeadlineFocused << always + sizes + card + QStringList{u"EditMarkAll"_s}
                                      << QStringList{u"EditCut"_s};
    QTest::newRow("text focused") << State::TextFocused
                                  << always + sizes + card + QStringList{u"EditMarkAll"_s, u"GotoURL"_s}
                                  << QStringList{u"EditCut"_s};
    // An unsaved edit enables Save Card (ArkivSparapost) and disables Remove Card
    // (ArkivTabortpost), unlike the card rows.
    QTest::newRow("unsaved text")
        << State::Unsaved
        << always + sizes
               + QStringList{u"ArkivSearch"_s, u"ArkivSkrivut"_s, u"ArkivSparapost"_s, u"ClearRecent"_s, u"EditMarkAll"_s,
                             u"GotoURL"_s, u"PreviousVersions"_s, u"RecentRegister"_s, u"RemovedCards"_s}
        << QStringList{u"EditCut"_s};
    QTest::newRow("size 9") << State::Size9 << always + QStringList{u"Storretext"_s} << QStringList{u"EditCut"_s};
    QTest::newRow("size 18") << State::Size18 << always + QStringList{u"Mindretext"_s} << QStringList{u"EditCut"_s};
}

void TestMenus::enablingBeforeAMenuOpens()
{
    QFETCH(State, state);
    QFETCH(QStringList, programItems);
    QFETCH(QStringList, editItems);
    QStringList expected = programItems + editItems;
    expected.sort();

    MainWin *main = startIn(state);
    // Each of the three menus works the rules out as it opens.
    for (const QString &first : {u"ArkivNypost"_s, u"EditUndo"_s, u"TextFont"_s}) {
        makeEnablingStale(menuOf(main));
        menudriver::openTo(main, first);
        QCOMPARE(enabledItems(menuOf(main)), expected);
        menudriver::closeMenus();
    }
}

// Screen readers read the states without opening a menu: they hold from
// the start, whatever state the window is in.
void TestMenus::statesHeldWithoutAMenuOpening()
{
    QFETCH(State, state);
    QFETCH(QStringList, programItems);
    QFETCH(QStringList, editItems);
    QStringList expected = programItems + editItems;
    expected.sort();
    MainWin *main = startIn(state);
    // The retry waits for states set after start-up; the popup check confirms they appeared
    // without any menu opening.
    QTRY_COMPARE(enabledItems(menuOf(main)), expected);
    QVERIFY(!QApplication::activePopupWidget());
}

namespace {
// Returns item texts rather than objectNames, since each font item shares the name FontFontName.
QStringList checkedItems(const QList<QAction *> &items)
{
    QStringList names;
    for (const QAction *item : items) {
        if (item->isChecked())
            names << item->text();
    }
    return names;
}
} // namespace

// Changes made by the buttons, by code and by items a screen reader
// triggers (no menu opens) show in the states at once.
void TestMenus::statesFollowEveryChange()
{
    MainWin *main = start({m_register});
    Menu *bar = menuOf(main);
    // Looks the item up by objectName on each call, so it always reads the current state.
    const auto enabled = [bar](const QString &name) { return bar->item(name)->isEnabled(); };
    QCOMPARE(main->prefs().TxtSize, 10);
    // The size starts at 10, between the bounds 9 and 18, so both Increase and Decrease are
    // enabled.
    QTRY_VERIFY(enabled(u"Mindretext"_s) && enabled(u"Storretext"_s));
    QCOMPARE(checkedItems(bar->sizeItems()), QStringList{u"10 pt"_s});
    // "Geneva" is not installed here: no font carries the mark.
    QCOMPARE(checkedItems(bar->fontItems()), QStringList());
    QVERIFY(enabled(u"ArkivTabortpost"_s) && enabled(u"ArkivSkrivut"_s) && !enabled(u"ArkivSparapost"_s));

    ui(main).Textarea->setFocus();
    ui(main).Textarea->insertText(u"more "_s);
    // Typing into the card's text leaves unsaved changes, which enables Save Card and disables
    // Remove Card.
    QTRY_VERIFY(enabled(u"ArkivSparapost"_s) && !enabled(u"ArkivTabortpost"_s) && enabled(u"GotoURL"_s));
    // Saving blanks the editor: nothing to save, no card to remove.
    click(ui(main).SaveButton);
    QTRY_VERIFY(!enabled(u"ArkivSparapost"_s) && !enabled(u"ArkivTabortpost"_s) && enabled(u"ArkivSkrivut"_s));

    // Triggering an action runs its command the way a screen reader would, with no menu opening.
    QAction *lastFont = bar->fontItems().constLast();
    lastFont->trigger();
    QTRY_COMPARE(checkedItems(bar->fontItems()), QStringList{lastFont->text()});
    // 9 is the smallest size, so Decrease turns off; Increase then moves the size from 9 to 10, as
    // the check mark shows.
    bar->item(u"z9"_s)->trigger();
    QTRY_VERIFY(!enabled(u"Mindretext"_s));
    QCOMPARE(checkedItems(bar->sizeItems()), QStringList{u"\u00A09 pt"_s});
    bar->item(u"Storretext"_s)->trigger();
    QTRY_VERIFY(enabled(u"Mindretext"_s));
    QCOMPARE(checkedItems(bar->sizeItems()), QStringList{u"10 pt"_s});
    QVERIFY(!QApplication::activePopupWidget());
}

// An item connected twice would set the size twice: one choice is one
// change of the text style.
void TestMenus::sizeItemSetsTheSizeOnce()
{
    MainWin *main = start({m_register});
    Menu *bar = menuOf(main);
    // A new spy for each item counts only that item's signals; for each item the new size must
    // equal the point size stored in its data.
    for (QAction *size : bar->sizeItems()) {
        QSignalSpy styles(&main->commands(), &CommandState::textStyleChanged);
        size->trigger();
        QCOMPARE(styles.count(), 1);
        QCOMPARE(main->prefs().TxtSize, size->data().toInt());
    }
}

// What a shortcut should do; Nothing means the whole snapshot stays the same.
enum class Effect { Nothing, RemoveAsked, Saved, Blanked, SearchShown, UrlOpened, Bigger, Smaller, HeadlineSelected };

void TestMenus::enablingBeforeAShortcut_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("key");
    QTest::addColumn<Effect>("effect");

    // Rows pair a state with a key whose item is disabled there (Nothing) or enabled (a visible
    // effect).
    QTest::newRow("Ctrl+T without a card") << State::NoCard << int(Qt::Key_T) << Effect::Nothing;
    QTest::newRow("Ctrl+T with a card") << State::HeadlineFocused << int(Qt::Key_T) << Effect::RemoveAsked;
    QTest::newRow("Ctrl+T with unsaved changes") << State::Unsaved << int(Qt::Key_T) << Effect::Nothing;
    QTest::newRow("Ctrl+S with unsaved changes") << State::Unsaved << int(Qt::Key_S) << Effect::Saved;
    QTest::newRow("Ctrl+S with nothing to save") << State::HeadlineFocused << int(Qt::Key_S) << Effect::Nothing;
    QTest::newRow("Ctrl+N with a card") << State::HeadlineFocused << int(Qt::Key_N) << Effect::Blanked;
    QTest::newRow("Ctrl+F without cards") << State::NoCard << int(Qt::Key_F) << Effect::Nothing;
    QTest::newRow("Ctrl+F with cards") << State::HeadlineFocused << int(Qt::Key_F) << Effect::SearchShown;
    QTest::newRow("Ctrl+P without cards") << State::NoCard << int(Qt::Key_P) << Effect::Nothing;
    QTest::newRow("Ctrl+G in the headline") << State::HeadlineFocused << int(Qt::Key_G) << Effect::Nothing;
    QTest::newRow("Ctrl+G in the text") << State::TextFocused << int(Qt::Key_G) << Effect::UrlOpened;
    QTest::newRow("Ctrl++ at 12") << State::Size12 << int(Qt::Key_Plus) << Effect::Bigger;
    QTest::newRow("Ctrl+= at 12") << State::Size12 << int(Qt::Key_Equal) << Effect::Bigger;
    QTest::newRow("Ctrl+= at 18") << State::Size18 << int(Qt::Key_Equal) << Effect::Nothing;
    QTest::newRow("Ctrl+- at 12") << State::Size12 << int(Qt::Key_Minus) << Effect::Smaller;
    QTest::newRow("Ctrl+- at 9") << State::Size9 << int(Qt::Key_Minus) << Effect::Nothing;
    QTest::newRow("Ctrl+A in the headline") << State::HeadlineFocused << int(Qt::Key_A) << Effect::HeadlineSelected;
    QTest::newRow("Ctrl+A in an empty headline") << State::NoCard << int(Qt::Key_A) << Effect::Nothing;
}

void TestMenus::enablingBeforeAShortcut()
{
    QFETCH(State, state);
    QFETCH(int, key);
    QFETCH(Effect, effect);

    MainWin *main = startIn(state);
    // Covers the fields, the selection, the size, the save button, the opened URLs, the register's
    // bytes on disk and the count of top-level windows, so any dialog, write or change counts as
    // an effect.
    const auto snapshot = [main, this] {
        return QStringList{ui(main).Rubrik->fieldText(), ui(main).Textarea->fieldText(), ui(main).Rubrik->selectedText(),
                           QString::number(main->prefs().TxtSize), QString::number(ui(main).SaveButton->isEnabled()),
                           QString::number(m_urls.opened.size()), QString::fromLatin1(readBytes(m_register).toHex()),
                           QString::number(QApplication::topLevelWidgets().size())};
    };
    const QStringList before = snapshot();
    const int size = main->prefs().TxtSize;
    // The answer is queued before the key is pressed, so the removal dialog is cancelled as soon
    // as it appears.
    if (effect == Effect::RemoveAsked)
        whenModalClick(u"RemoveWin"_s, u"Cancel"_s);
    // With the states inverted, Ctrl+= at size 18 finds Increase wrongly enabled, so doing nothing
    // proves the states were worked out again before the shortcut ran.
    makeEnablingStale(menuOf(main));
    press(main, Qt::Key(key), Qt::ControlModifier);

    switch (effect) {
    case Effect::Nothing:
        QCOMPARE(snapshot(), before);
        break;
    case Effect::RemoveAsked:
        QTRY_COMPARE(pendingAnswers(), 0);
        // Cancelling leaves both cards in the register.
        QCOMPARE(main->reg().cards().PostCnt, 2);
        break;
    case Effect::Saved:
        QVERIFY(!ui(main).SaveButton->isEnabled());
        QVERIFY(readCards(m_register).contains(u"Apple∆see example.org now!"_s));
        break;
    case Effect::Blanked:
        QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
        QVERIFY(ui(main).Textarea->fieldText().isEmpty());
        break;
    case Effect::SearchShown: {
        QWidget *search = nullptr;
        QTRY_VERIFY((search = QApplication::activeWindow()) && search->objectName() == u"SearchWin"_s);
        search->close();
        break;
    }
    case Effect::UrlOpened:
        // The caret set by TextFocused lies inside example.org, giving exactly this one URL.
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(u"http://example.org"_s)});
        break;
    case Effect::Bigger:
        // From 12, Increase gives 13: one point, not the next item on the Size menu.
        QCOMPARE(main->prefs().TxtSize, size + 1);
        break;
    case Effect::Smaller:
        QCOMPARE(main->prefs().TxtSize, size - 1);
        break;
    case Effect::HeadlineSelected:
        QCOMPARE(ui(main).Rubrik->selectedText(), u"Apple"_s);
        break;
    }
}

void TestMenus::editItemsReachTheFocusedField()
{
    MainWin *main = startIn(State::TextFocused);
    TextArea *text = ui(main).Textarea;
    const QString original = text->fieldText();
    QClipboard *clipboard = QGuiApplication::clipboard();

    // Keys first: on the offscreen platform a menu closed by a click leaves
    // the window's shortcuts unmatched (under X they keep working).
    // Cut takes a selection; with nothing to cut it beeps, by key or menu.
    text->select(0, 3);
    press(main, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), u"see"_s);
    QCOMPARE(text->fieldText(), original.mid(3));
    const int beeps = toolkit::beepCount();
    // Nothing is selected after the cut, so the second Ctrl+X only beeps.
    press(main, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(toolkit::beepCount(), beeps + 1);
    press(main, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text->fieldText(), original);
    ui(main).Rubrik->setFocus();
    // Selects "Ap" from the headline "Apple".
    ui(main).Rubrik->select(0, 2);
    press(main, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), u"Ap"_s);

    text->setFocus();
    // Nothing is selected in the text, so Cut from the menu beeps too, the second beep counted
    // from beeps.
    menudriver::choose(main, u"EditCut"_s);
    QCOMPARE(toolkit::beepCount(), beeps + 2);
    QCOMPARE(text->fieldText(), original);
    menudriver::choose(main, u"EditMarkAll"_s);
    QCOMPARE(text->selLength(), original.size());
    menudriver::choose(main, u"EditCopy"_s);
    QCOMPARE(clipboard->text(), original);
    // Clearing the whole selection counts as a change and enables the Save button.
    menudriver::choose(main, u"EditClear"_s);
    QVERIFY(text->fieldText().isEmpty());
    QVERIFY(ui(main).SaveButton->isEnabled());
    menudriver::choose(main, u"EditUndo"_s);
    QCOMPARE(text->fieldText(), original);
    // With the caret at the end, pasting the copied text appends a second copy.
    text->setInsertionPoint(int(original.size()));
    menudriver::choose(main, u"EditPaste"_s);
    QCOMPARE(text->fieldText(), original + original);
}

void TestMenus::quitClosesAsTheCloseBoxDoes()
{
    // QPointer turns null once the window is deleted, which shows Quit closed it.
    QPointer<MainWin> main = startIn(State::Unsaved);
    // Answers the save question that Quit raises for the unsaved text.
    whenModalClick(u"SaveWin"_s, u"Save"_s);
    press(main, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(main.isNull());
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(readCards(m_register).contains(u"Apple∆see example.org now!"_s));
    // After quitting, the seventh preference line holds the register's path.
    QCOMPARE(preferenceLines().value(6), m_register);
}

// The menu bar's overflow button gets its icon only when it is drawn; drawn,
// it is the desktop style's own.
void TestMenus::extensionButtonIconDrawsWhenAsked()
{
    start();
    // The application's style is a QProxyStyle; each icon must equal the one its base style draws.
    auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(style);
    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QImage drawn = style->standardIcon(which).pixmap(16).toImage();
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn, style->baseStyle()->standardIcon(which).pixmap(16).toImage());
    }
}

PINAFILE_SCENARIO_MAIN(TestMenus)
#include "test_menus.moc"

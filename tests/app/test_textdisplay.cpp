/*
 * Drives the text size and font menus of the in-process program and checks where each choice
 * lands: the card text's font, the checked menu marks, the saved preferences and the next run.
 * checked() reduces a list of menu actions to the texts of those that are checked.
 * preferencesWithSize() builds an 11-line preference list in which only the size (index 7) and the
 * font (index 8) vary. init removes any preference file, so each test starts from the same
 * defaults. cleanup closes open menus before it closes the window unsaved.
 */
#include "menudriver.h"
#include "support/scenario.h"

#include <QDir>
#include <QFontDatabase>

using namespace scenario;
using namespace Qt::Literals::StringLiterals;

namespace {
// The names of the checked items among these.
QStringList checked(const QList<QAction *> &items)
{
    QStringList names;
    for (const QAction *item : items) {
        if (item->isChecked())
            names << item->text();
    }
    return names;
}

QStringList preferencesWithSize(const QString &size, const QString &font)
{
    // Index 6, where a run records its register, is left empty here.
    return {u"40"_s, u"40"_s, u"592"_s, u"633"_s, u"0"_s, u"0"_s, QString(), size, font, u"65"_s, u"45"_s};
}
} // namespace

class TestTextDisplay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sizeOutsideTheRangeStartsAtTen();
    void increaseAndDecreaseStepAndStopAtTheEnds();
    void fontAndSizeApplyAtOnceAndLast();
    void fontThatIsNotInstalledStaysInForce();
};

void TestTextDisplay::init()
{
    removePreferences();
}

void TestTextDisplay::cleanup()
{
    menudriver::closeMenus();
    closeWithoutSaving();
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestTextDisplay::sizeOutsideTheRangeStartsAtTen()
{
    writePreferences(preferencesWithSize(u"25"_s, u"Geneva"_s));
    MainWin *main = start();
    // 25 lies outside the 9 to 18 steps the menu test reaches, so the program holds 10 instead,
    // and the menu and font agree.
    QCOMPARE(main->prefs().TxtSize, 10);
    QCOMPARE(checked(menuOf(main)->sizeItems()), QStringList{u"10 pt"_s});
    QCOMPARE(ui(main).Textarea->font().pointSize(), 10);
}

void TestTextDisplay::increaseAndDecreaseStepAndStopAtTheEnds()
{
    MainWin *main = start();
    const QList<QAction *> &sizes = menuOf(main)->sizeItems();
    menudriver::choose(main, u"z12"_s);
    QCOMPARE(main->prefs().TxtSize, 12);
    QCOMPARE(checked(sizes), QStringList{u"12 pt"_s});
    menudriver::choose(main, u"Storretext"_s);
    QCOMPARE(main->prefs().TxtSize, 13);
    // 13 has no item of its own, so no size is checked, though the text is shown at 13.
    QCOMPARE(checked(sizes), QStringList());
    QCOMPARE(ui(main).Textarea->font().pointSize(), 13);
    menudriver::choose(main, u"Storretext"_s);
    QCOMPARE(main->prefs().TxtSize, 14);
    QCOMPARE(checked(sizes), QStringList{u"14 pt"_s});

    // At the ends the item is disabled, and the handler itself stops too.
    menudriver::choose(main, u"z18"_s);
    menudriver::choose(main, u"Storretext"_s);
    // Calling the slot directly gets past the disabled item, so a size still at 18 shows the
    // handler's own limit.
    main->findChild<MenuCommands *>()->Storretext_Action();
    QCOMPARE(main->prefs().TxtSize, 18);
    QCOMPARE(checked(sizes), QStringList{u"18 pt"_s});
    menudriver::choose(main, u"z9"_s);
    menudriver::choose(main, u"Mindretext"_s);
    main->findChild<MenuCommands *>()->Mindretext_Action();
    QCOMPARE(main->prefs().TxtSize, 9);
    // The 9 pt item's text begins with a no-break space, and the comparison includes it.
    QCOMPARE(checked(sizes), QStringList{u"\u00A09 pt"_s});
    menudriver::choose(main, u"Storretext"_s);
    // Once stopped at 9, one increase moves on to 10 as usual.
    QCOMPARE(main->prefs().TxtSize, 10);
}

void TestTextDisplay::fontAndSizeApplyAtOnceAndLast()
{
    const QString path = writeRegister(QDir(freshFolder()).filePath(u"Fruit"_s), {u"Apple∆red"_s, u"Avocado∆green"_s});
    const QStringList families = QFontDatabase::families();
    // The last installed family is used, and the font menu is taken to list families in this same
    // order, so one index gives both the family and its item.
    const qsizetype index = families.size() - 1;
    const QString family = families.at(index);

    MainWin *main = start({path});
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Apple"_s);
    menudriver::choose(main, u"z16"_s);
    QCOMPARE(ui(main).Textarea->font().pointSize(), 16);

    QAction *fontItem = menuOf(main)->fontItems().at(index);
    QMenu *fonts = menudriver::openTo(main, u"FontFontName"_s);
    // The item is clicked at its place in the open menu, as a user would click it.
    QTest::mouseClick(fonts, Qt::LeftButton, {}, fonts->actionGeometry(fontItem).center());
    menudriver::closeMenus();
    QCOMPARE(main->prefs().TxtStil, family);
    QCOMPARE(ui(main).Textarea->font().family(), family);
    QCOMPARE(ui(main).Textarea->font().pointSize(), 16);
    // The mark moves to the chosen font when a menu next opens.
    menudriver::openTo(main, u"TextFont"_s);
    QCOMPARE(checked(menuOf(main)->fontItems()), QStringList{fontItem->text()});
    menudriver::closeMenus();

    // Every card shown afterwards, and the next run, keep both.
    ui(main).RubPop->setListIndex(1);
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Avocado"_s);
    QCOMPARE(ui(main).Textarea->font().family(), family);
    QCOMPARE(ui(main).Textarea->font().pointSize(), 16);
    closeMainWindow();
    // Indexes 7 and 8 of the saved preferences are the size and the family: here 16 and the family
    // clicked.
    QCOMPARE(preferenceLines().mid(7, 2), (QStringList{u"16"_s, family}));

    // A run with no register given reads those two back.
    main = start();
    QCOMPARE(main->prefs().TxtSize, 16);
    QCOMPARE(main->prefs().TxtStil, family);
    QCOMPARE(ui(main).Textarea->font().family(), family);
    QCOMPARE(checked(menuOf(main)->sizeItems()), QStringList{u"16 pt"_s});
}

void TestTextDisplay::fontThatIsNotInstalledStaysInForce()
{
    // A family that no font database lists.
    writePreferences(preferencesWithSize(u"11"_s, u"No Such Font"_s));
    MainWin *main = start();
    QCOMPARE(main->prefs().TxtStil, u"No Such Font"_s);
    QCOMPARE(ui(main).Textarea->font().family(), u"No Such Font"_s);
    menudriver::openTo(main, u"TextFont"_s);
    // No installed family matches, so no font item is checked even though the name stays in force.
    QCOMPARE(checked(menuOf(main)->fontItems()), QStringList());
    menudriver::closeMenus();

    // The name matches an installed font whatever its letter case.
    main->setTextStyle(QFontDatabase::families().constFirst().toUpper(), main->prefs().TxtSize);
    menudriver::openTo(main, u"TextFont"_s);
    QCOMPARE(checked(menuOf(main)->fontItems()), QStringList{menuOf(main)->fontItems().constFirst()->text()});
}

PINAFILE_SCENARIO_MAIN(TestTextDisplay)
#include "test_textdisplay.moc"

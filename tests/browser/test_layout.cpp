/*
 * Checks the main window's placement, looks, accessible names and resize behaviour against a fixed
 * design at 592 × 633. Each test opens a fresh window with start(), after init has removed any
 * stored preferences. Cleanup closes the window and fails if an answer queued for a dialog was
 * never used. DesignedControls gives each control's design rectangle and anchored edges, and
 * anchored() turns one entry into the geometry expected after the window grows by dx and dy.
 * inkAboveAndBelow draws an arrow at a large size and counts its dark pixels, which tells which
 * way it points.
 */
#include "support/scenario.h"

#include <QAccessible>
#include <QMenuBar>
#include <QImage>

using namespace scenario;

namespace {
// Bit flags for the window edges a control keeps its distance to; Design::anchors holds several of
// them combined with |.
enum Anchor { L = 1, T = 2, R = 4, B = 8 };

struct Design {
    const char *name;
    // Laid out as if the canvas filled the whole 592 × 633 window; the menu bar takes its height
    // from the canvas, so even at design size the tests pass dy = -menu.
    QRect rect;
    int anchors;
};

// Every visible or focusable control of the main window at 592 × 633, in
// creation order (later ones are drawn over earlier ones).
const Design DesignedControls[] = {
    {"RoundRectangle2", {17, 85, 556, 483}, L | T | R | B},
    {"Textarea", {22, 90, 546, 474}, L | T | R | B},
    {"RoundRectangle1", {17, 52, 556, 25}, L | T | R},
    {"Rubrik", {23, 56, 542, 18}, L | T | R},
    {"Rectangle1", {-1, 617, 594, 17}, L | R | B},
    {"StaticText1", {20, 618, 556, 16}, L | R | B},
    {"StaticText2", {476, 618, 96, 16}, R | B},
    {"TabPop", {18, 13, 46, 24}, L | T},
    {"RubPop", {75, 13, 500, 22}, L | T | R},
    {"Hiddenfield", {-22, 241, 17, 19}, L | T},
    {"info", {543, 4, 31, 13}, T | R},
    {"Separator1", {10, 42, 570, 4}, L | T | R},
    {"NewArrow", {44, 573, 10, 10}, L | B},
    {"SaveArrow", {537, 573, 10, 10}, R | B},
    {"UpArrow", {580, 17, 5, 5}, T | R},
    {"DownArrow", {580, 24, 5, 5}, T | R},
    {"NewButt", {22, 585, 52, 21}, L | B},
    {"SearchButton", {76, 585, 70, 21}, L | B},
    {"RemoveButton", {148, 585, 70, 21}, L | B},
    {"SaveButton", {517, 585, 50, 21}, R | B},
    {"PrintButton", {456, 585, 59, 21}, R | B},
    {"Rectangle2", {220, 585, 234, 21}, L | R | B},
};

// Searches all of the main window's descendants by object name and returns null when none matches,
// which the placement test checks before using the result.
QWidget *control(MainWin *main, const char *name)
{
    return main->findChild<QWidget *>(QString::fromLatin1(name));
}

// Where a control belongs when the window is dx wider and dy taller than
// its design: it keeps its distance to every edge it is anchored to.
QRect anchored(const Design &d, int dx, int dy)
{
    // Example: Textarea {22, 90, 546, 474} is anchored on all four edges, so with dx 108 and dy 43
    // it grows to {22, 90, 654, 517}; StaticText2 {476, 618, 96, 16} is anchored only right and
    // bottom, so it moves to {584, 661, 96, 16}.
    QRect r = d.rect;
    // A control anchored on the right stretches by dx when it is also anchored on the left, and
    // otherwise moves by dx; a control anchored only on the left stays where it is.
    if (d.anchors & R) {
        if (d.anchors & L)
            r.setWidth(r.width() + dx);
        else
            r.translate(dx, 0);
    }
    // The same rule applies vertically: top plus bottom stretches, bottom alone moves, and top
    // alone stays.
    if (d.anchors & B) {
        if (d.anchors & T)
            r.setHeight(r.height() + dy);
        else
            r.translate(0, dy);
    }
    return r;
}

// Dark pixels in the upper and lower half of an arrow drawn large.
std::pair<int, int> inkAboveAndBelow(Arrow::Facing facing)
{
    Arrow arrow(facing);
    // At 40 × 40 the shape covers enough pixels for the two halves to differ clearly.
    arrow.resize(40, 40);
    const QImage image = arrow.grab().toImage();
    int above = 0, below = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts only if it is more than half opaque and darker than mid-grey; rows
            // 0–19 count as above and rows 20–39 as below.
            if (c.alpha() > 128 && c.lightness() < 128)
                (y < image.height() / 2 ? above : below) += 1;
        }
    }
    return {above, below};
}
} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsSitAtTheirDesignPlaces();
    void controlsLookAsDesigned();
    void controlsCarryAccessibleNames();
    void resizingFollowsTheAnchors_data();
    void resizingFollowsTheAnchors();
    void windowCannotShrinkBelowItsMinimum();
    void arrowsFaceTheRightWay();
};

void TestLayout::init()
{
    // A window size remembered from the test before would move everything.
    removePreferences();
}

void TestLayout::cleanup()
{
    closeMainWindow();
    // A queued answer still pending means a dialog the test expected never opened.
    QCOMPARE(pendingAnswers(), 0);
    // Cleared so that messages shown by one test are not seen by the next.
    clearUnexpectedMessages();
}

void TestLayout::controlsSitAtTheirDesignPlaces()
{
    MainWin *main = start();
    // With no preferences the window opens at its design size.
    QCOMPARE(main->size(), QSize(592, 633));
    // The menu bar sits in the window above the controls.
    const int menu = main->menuBar()->height();
    QVERIFY(menu > 0);
    // With a menu bar of height m, the canvas starts at y = m and is 633 − m tall.
    QCOMPARE(ui(main).Canvas->geometry(), QRect(0, menu, 592, 633 - menu));
    const Qt::WindowFlags flags = main->windowFlags();
    // Only the close button is offered; the window has no minimize or maximize button.
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    QStringList stacking;
    for (const Design &d : DesignedControls) {
        QWidget *widget = control(main, d.name);
        QVERIFY2(widget, d.name);
        QCOMPARE(widget->parentWidget(), ui(main).Canvas);
        // The canvas lost menu pixels of height, so bottom-anchored controls sit menu higher and
        // controls anchored top and bottom are menu shorter.
        QCOMPARE(widget->geometry(), anchored(d, 0, -menu));
        stacking << QString::fromLatin1(d.name);
    }
    // Qt keeps a widget's children in stacking order, bottom first, so the canvas children
    // filtered to the designed names must appear in table order; children that are not in the
    // table are ignored.
    QStringList children;
    for (const QObject *child : ui(main).Canvas->children()) {
        if (stacking.contains(child->objectName()))
            children << child->objectName();
    }
    QCOMPARE(children, stacking);
}

void TestLayout::controlsLookAsDesigned()
{
    MainWin *main = start();
    const struct {
        QPushButton *button;
        const char *caption;
        bool enabled;
    } buttons[] = {{ui(main).NewButt, "New", true},
                   {ui(main).SearchButton, "Search", false},
                   {ui(main).RemoveButton, "Remove", false},
                   {ui(main).SaveButton, "Save", false},
                   {ui(main).PrintButton, "Print", false}};
    // None of the five buttons takes keyboard focus, and only New starts enabled.
    for (const auto &b : buttons) {
        QCOMPARE(b.button->text(), QString::fromLatin1(b.caption));
        QCOMPARE(b.button->isEnabled(), b.enabled);
        QCOMPARE(b.button->focusPolicy(), Qt::NoFocus);
    }

    const struct {
        Shape *shape;
        QColor fill, border;
    } shapes[] = {{ui(main).RoundRectangle2, QColor(0xFF, 0xFF, 0xF8), QColor(0x7F, 0x7F, 0x7F)},
                  {ui(main).Rectangle1, QColor(0xD8, 0xD8, 0xD0), QColor(0x66, 0x66, 0x66)},
                  {ui(main).Rectangle2, QColor(0xD8, 0xD8, 0xD0), QColor(0xBF, 0xBF, 0xBF)}};
    for (const auto &s : shapes) {
        QCOMPARE(s.shape->fillColor(), s.fill);
        QCOMPARE(s.shape->borderColor(), s.border);
    }
    // The headline frame has the focus at start, which its border shows.
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    QCOMPARE(ui(main).RoundRectangle1->fillColor(), QColor(0xD8, 0xD8, 0xD0));

    QCOMPARE(ui(main).StaticText1->text(), QStringLiteral("Pinafile Multi-purpose Organizer"));
    QCOMPARE(ui(main).StaticText2->text(), QStringLiteral("Version 1.36"));
    QVERIFY(ui(main).StaticText2->alignment() & Qt::AlignRight);
    QVERIFY(ui(main).Hiddenfield->isReadOnly());
    QVERIFY(!ui(main).info->isVisible());
    QVERIFY(ui(main).NewArrow->isVisible());
    // The casts give the initializer list a single element type.
    for (const QWidget *hidden : {static_cast<QWidget *>(ui(main).SaveArrow), static_cast<QWidget *>(ui(main).UpArrow),
                                  static_cast<QWidget *>(ui(main).DownArrow)})
        QVERIFY(!hidden->isVisible());
    QVERIFY(!ui(main).TabPop->isEnabled());
    QVERIFY(!ui(main).RubPop->isEnabled());
}

void TestLayout::controlsCarryAccessibleNames()
{
    MainWin *main = start();
    const std::pair<QWidget *, QString> named[] = {
        {ui(main).NewButt, QStringLiteral("New")},       {ui(main).SearchButton, QStringLiteral("Search")},
        {ui(main).RemoveButton, QStringLiteral("Remove")}, {ui(main).SaveButton, QStringLiteral("Save")},
        {ui(main).PrintButton, QStringLiteral("Print")},  {ui(main).Rubrik, QStringLiteral("Headline")},
        {ui(main).Textarea, QStringLiteral("Card text")},
    };
    for (const auto &[widget, name] : named) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(iface, qPrintable(widget->objectName()));
        QCOMPARE(iface->text(QAccessible::Name), name);
    }
}

void TestLayout::resizingFollowsTheAnchors_data()
{
    QTest::addColumn<QSize>("size");
    // One size grows in both directions, one grows wider but shorter than the design, and one
    // equals the minimum, which shrinks the window both ways.
    QTest::newRow("larger") << QSize(700, 700);
    QTest::newRow("wider, shorter") << QSize(900, 500);
    QTest::newRow("minimum") << QSize(420, 320);
}

void TestLayout::resizingFollowsTheAnchors()
{
    QFETCH(QSize, size);
    MainWin *main = start();
    main->resize(size);
    // Waits, because the window system may apply the resize later.
    QTRY_COMPARE(main->size(), size);
    const int menu = main->menuBar()->height();
    const int dx = size.width() - 592;
    // Example: at 700 × 700 with a 24-pixel menu, dx = 108 and dy = 700 − 633 − 24 = 43.
    const int dy = size.height() - 633 - menu;
    for (const Design &d : DesignedControls)
        QCOMPARE(control(main, d.name)->geometry(), anchored(d, dx, dy));

    // Back to the design size, everything is where it started.
    main->resize(592, 633);
    QTRY_COMPARE(main->size(), QSize(592, 633));
    for (const Design &d : DesignedControls)
        QCOMPARE(control(main, d.name)->geometry(), anchored(d, 0, -menu));
}

void TestLayout::windowCannotShrinkBelowItsMinimum()
{
    MainWin *main = start();
    // A 200 × 100 request is clamped to the 420 × 320 minimum.
    QCOMPARE(main->minimumSize(), QSize(420, 320));
    QCOMPARE(main->maximumSize(), QSize(32000, 32000));
    main->resize(200, 100);
    QTRY_COMPARE(main->size(), QSize(420, 320));
}

void TestLayout::arrowsFaceTheRightWay()
{
    MainWin *main = start();
    // Only UpArrow faces up; the other three point down.
    QCOMPARE(ui(main).NewArrow->facing(), Arrow::Down);
    QCOMPARE(ui(main).SaveArrow->facing(), Arrow::Down);
    QCOMPARE(ui(main).UpArrow->facing(), Arrow::Up);
    QCOMPARE(ui(main).DownArrow->facing(), Arrow::Down);

    // A downward arrow has its broad side at the top, an upward one at
    // the bottom.
    const auto [downAbove, downBelow] = inkAboveAndBelow(Arrow::Down);
    // On failure, the message shows both pixel counts.
    QVERIFY2(downAbove > downBelow, qPrintable(QStringLiteral("%1 %2").arg(downAbove).arg(downBelow)));
    const auto [upAbove, upBelow] = inkAboveAndBelow(Arrow::Up);
    QVERIFY2(upBelow > upAbove, qPrintable(QStringLiteral("%1 %2").arg(upAbove).arg(upBelow)));
}

PINAFILE_SCENARIO_MAIN(TestLayout)
#include "test_layout.moc"

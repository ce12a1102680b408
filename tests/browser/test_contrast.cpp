/*
 * Measures how well the main window's text and arrow indicators stand out from what they are
 * painted on, under the light palette the application starts with and under a dark palette built
 * here. inBothStates sets the application palette before opening a register, then runs a measuring
 * lambda on the card as shown and again after an edit. The lambda uses look to grab the window and
 * list its visible controls, surface to find the background of each control's area, and strongest
 * to find an arrow's colour. contrast::ratio then compares each pair with contrast::ForText or
 * contrast::ForShapes. Each test gathers the names it measured and every pair that falls short,
 * and fails once at the end with all of them listed.
 */
#include "platform/contrast.h"
#include "support/scenario.h"

#include <QAbstractItemView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>

using namespace scenario;

namespace {
// The palette a dark desktop theme hands to every Qt program at its start.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2a, 0x2e, 0x32), text(0xfc, 0xfc, 0xfc), base(0x1b, 0x1e, 0x20),
        button(0x31, 0x36, 0x3b), disabled(0x6e, 0x71, 0x73);
    // Each role is set in all three groups, so a window that turns inactive or a control that is
    // disabled paints with these same colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Only WindowText, Text and ButtonText take the dimmer colour in the Disabled group;
        // HighlightedText and ToolTipText keep the full text colour there too.
        const QColor shownText = group == QPalette::Disabled ? disabled : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, shownText);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, shownText);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, shownText);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Highlight, QColor(0x2a, 0x6f, 0xb0));
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::ToolTipBase, window);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
        palette.setColor(group, QPalette::Light, QColor(0x40, 0x46, 0x4c));
        palette.setColor(group, QPalette::Midlight, QColor(0x36, 0x3b, 0x40));
        palette.setColor(group, QPalette::Mid, QColor(0x20, 0x23, 0x26));
        palette.setColor(group, QPalette::Dark, QColor(0x18, 0x1b, 0x1d));
        palette.setColor(group, QPalette::Shadow, QColor(0x0f, 0x10, 0x11));
    }
    return palette;
}

// What most of the area shows: the surface the text or shape stands on,
// whether the control fills it or something under the control does.
QColor surface(const QImage &image, const QRect &area)
{
    // Counts exact RGB values, so anti-aliased edge pixels spread over many keys and rarely
    // outnumber the background. For example, in a 100-pixel area with 70 background pixels, 20
    // text pixels and 10 edge shades, the background wins.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // With an empty area nothing is counted and the result is built from 0.
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Only a strictly larger count replaces the current pick, so on a tie the colour the hash
        // yields first is kept.
        if (it.value() > mostCount)
            std::tie(most, mostCount) = std::pair(it.key(), it.value());
    }
    return QColor(most);
}

// The pixel that stands out most from the surface: a shape's own colour.
QColor strongest(const QImage &image, const QRect &area, const QColor &under)
{
    // Starting from the surface itself means a uniform area returns the surface, which gives a
    // ratio of 1 and fails any threshold above that.
    QColor found = under;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            // Strictly greater, so among equally strong pixels the first one in top-to-bottom,
            // left-to-right order is kept.
            if (contrast::ratio(pixel, under) > contrast::ratio(found, under))
                found = pixel;
        }
    }
    return found;
}

// The role each kind of control paints its text in.
QPalette::ColorRole textRole(const QWidget *control)
{
    if (qobject_cast<const QLabel *>(control))
        return QPalette::WindowText;
    // QAbstractScrollArea covers the plain text editor and the popup list views; anything not
    // matched here, such as buttons, combo boxes and the menu bar, is taken to paint in
    // ButtonText.
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractScrollArea *>(control))
        return QPalette::Text;
    return QPalette::ButtonText;
}

bool bearsText(const QWidget *control)
{
    // A label with no text paints none, so it is left out of the text check. Other widgets are
    // counted by their kind alone.
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return !label->text().isEmpty();
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control)
           || qobject_cast<const QAbstractButton *>(control) || qobject_cast<const QComboBox *>(control)
           || qobject_cast<const QMenuBar *>(control);
}

QString describe(const QString &name, const QColor &front, const QColor &back)
{
    // Used for failure messages: the name, both colours as #rrggbb and the ratio to two decimals.
    // An empty name leaves only the leading colon.
    return QStringLiteral("%1: %2 on %3 is %4:1")
        .arg(name, front.name(), back.name())
        .arg(contrast::ratio(front, back), 0, 'f', 2);
}

// The image and the control list come from the same call to look, so positions found through
// areaOf match what was painted.
struct Window {
    QImage image;
    QList<std::pair<QString, QWidget *>> controls;
};

// The window as it is painted, and its named controls that a user sees.
Window look(MainWin *main)
{
    // Grabbed anew on each call, so the second measurement in inBothStates sees the edited state's
    // buttons and arrows.
    Window window{main->grab().toImage(), {}};
    const Controls found = ui(main);
// Appends one entry per control in PINAFILE_MAINWIN_CONTROLS, named by its member name, which is
// what the expected list in everyTextStandsOut matches. A control that is not a widget casts to
// null and is dropped below.
#define PINAFILE_LIST_CONTROL(Class, name) window.controls.append({QStringLiteral(#name), qobject_cast<QWidget *>(found.name)});
    PINAFILE_MAINWIN_CONTROLS(PINAFILE_LIST_CONTROL)
#undef PINAFILE_LIST_CONTROL
    window.controls.append({QStringLiteral("menu bar"), main->findChild<QMenuBar *>()});
    // Drops null, hidden and wholly off-window controls. A control that vanished therefore ends up
    // in no measured list, which the closing checks of both tests report.
    window.controls.removeIf([main](const std::pair<QString, QWidget *> &control) {
        return !control.second || !control.second->isVisible()
               || !main->rect().intersects(QRect(control.second->mapTo(main, QPoint()), control.second->size()));
    });
    return window;
}

QRect areaOf(MainWin *main, QWidget *control)
{
    // Clipping to the window keeps the pixel loops in surface and strongest inside the grabbed
    // image.
    return QRect(control->mapTo(main, QPoint()), control->size()).intersected(main->rect());
}
} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ratioAsTheGuidelinesMeasureIt_data();
    void ratioAsTheGuidelinesMeasureIt();
    void everyTextStandsOut_data();
    void everyTextStandsOut();
    void indicatorsStandOut_data();
    void indicatorsStandOut();

private:
    // Opens a register in the palette and calls `measure` on the card as
    // shown and again once it is edited: each state shows other buttons
    // and arrows.
    void inBothStates(const QString &paletteName, const std::function<void(MainWin *)> &measure);
    // The palette in force before any test ran. The light rows measure with it, and cleanup puts
    // it back.
    QPalette m_light;
};

void TestContrast::initTestCase()
{
    // Captured once, before any row has switched to the dark palette.
    m_light = QApplication::palette();
}

void TestContrast::cleanup()
{
    closeWithoutSaving();
    // Restored after the window is closed, so the next test function starts under the light
    // palette.
    QApplication::setPalette(m_light);
}

void TestContrast::ratioAsTheGuidelinesMeasureIt_data()
{
    // Each expected ratio is given to two decimals and checked within 0.01.
    QTest::addColumn<QColor>("front");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("the same") << QColor(0x2a, 0x2e, 0x32) << QColor(0x2a, 0x2e, 0x32) << 1.0;
    // These two rows sit on either side of 4.5: 0x76 gives 4.54 and one step lighter, 0x77, gives
    // 4.48.
    QTest::newRow("lightest grey for text on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("one step too light") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << 4.54;
    QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
}

void TestContrast::ratioAsTheGuidelinesMeasureIt()
{
    QFETCH(QColor, front);
    QFETCH(QColor, back);
    QFETCH(double, ratio);
    // The failure message omits a name, since only the colours and the measured ratio matter here.
    QVERIFY2(qAbs(contrast::ratio(front, back) - ratio) < 0.01, qPrintable(describe(QString(), front, back)));
}

void TestContrast::inBothStates(const QString &paletteName, const std::function<void(MainWin *)> &measure)
{
    // Set before the window exists, as a platform theme does.
    QApplication::setPalette(paletteName == QLatin1String("dark") ? darkPalette() : m_light);
    // The first card is shown after opening, so the first measurement sees a stored, unchanged
    // card.
    MainWin *main = openRegister({QStringLiteral("Apple pie\u2206Apples"), QStringLiteral("Apricots\u2206Dried"),
                                  QStringLiteral("Bread\u2206Flour")});
    measure(main);
    // After the edit the card counts as unsaved, which changes which buttons are enabled and which
    // arrow is shown.
    editShownCard(main, QStringLiteral(" and cinnamon"));
    measure(main);
}

void TestContrast::everyTextStandsOut_data()
{
    QTest::addColumn<QString>("paletteName");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}

void TestContrast::everyTextStandsOut()
{
    QFETCH(QString, paletteName);
    QStringList measured, faint;
    // The name is recorded before the threshold test, so a control counts as measured if either
    // state reaches it. Every shortfall is kept with its colours.
    const auto check = [&](const QString &name, const QColor &text, const QColor &under) {
        measured.append(name);
        if (contrast::ratio(text, under) < contrast::ForText)
            faint.append(describe(name, text, under));
    };
    inBothStates(paletteName, [&](MainWin *main) {
        const Window window = look(main);
        for (const auto &[name, control] : window.controls) {
            // Inactive controls are exempt, as the guidelines have it.
            if (bearsText(control) && control->isEnabled())
                check(name, control->palette().color(textRole(control)),
                      surface(window.image, areaOf(main, control)));
        }
        // The lists the popups open. The chosen row is shown in the
        // desktop's own highlight, a pair of colours that is the theme's to
        // choose; the others must stand out.
        for (Popup *popup : {ui(main).TabPop, ui(main).RubPop}) {
            // Opened one at a time and closed at the end of the loop, so only one list is on
            // screen when its viewport is grabbed.
            popup->showPopup();
            QAbstractItemView *list = popup->view();
            QTRY_VERIFY(list->isVisible());
            // Grabbing the viewport itself makes visualRect coordinates line up with the image's
            // pixels.
            const QImage image = list->viewport()->grab().toImage();
            for (int row = 0; row < popup->count(); ++row) {
                const QModelIndex index = list->model()->index(row, popup->modelColumn(), list->rootIndex());
                // Clipped to the image so that a row extending past the viewport is sampled only
                // where it is visible.
                const QRect area = list->visualRect(index).intersected(image.rect());
                // The current row's colours are only required to be the palette's Highlight, not
                // to meet a ratio.
                if (index == list->currentIndex())
                    QCOMPARE(surface(image, area), list->palette().color(QPalette::Highlight));
                else
                    check(popup->objectName() + QStringLiteral(" list"), list->palette().color(QPalette::Text),
                          surface(image, area));
            }
            popup->hidePopup();
        }
        // Opening the popups may take activation from the window, so it is made active again
        // before the next measurement grabs it.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
    });
    // Each name must have been measured in at least one of the two states. This catches a control
    // that look dropped or bearsText skipped.
    const QStringList expected{QStringLiteral("Textarea"),     QStringLiteral("Rubrik"),
                               QStringLiteral("StaticText1"),  QStringLiteral("StaticText2"),
                               QStringLiteral("TabPop"),       QStringLiteral("RubPop"),
                               QStringLiteral("NewButt"),      QStringLiteral("SearchButton"),
                               QStringLiteral("RemoveButton"), QStringLiteral("SaveButton"),
                               QStringLiteral("PrintButton"),  QStringLiteral("menu bar"),
                               QStringLiteral("TabPop list"),  QStringLiteral("RubPop list")};
    for (const QString &name : expected)
        QVERIFY2(measured.contains(name), qPrintable(name + QStringLiteral(" was not measured")));
    // All shortfalls from both states are reported together.
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
}

void TestContrast::indicatorsStandOut_data()
{
    // The same light and dark rows as the text test.
    everyTextStandsOut_data();
}

void TestContrast::indicatorsStandOut()
{
    QFETCH(QString, paletteName);
    QStringList measured, faint;
    inBothStates(paletteName, [&](MainWin *main) {
        const Window window = look(main);
        for (const auto &[name, control] : window.controls) {
            // Only the arrows are checked here. Hidden ones are already gone, so each state
            // measures the arrow it shows.
            if (!qobject_cast<Arrow *>(control))
                continue;
            const QRect area = areaOf(main, control);
            const QColor under = surface(window.image, area);
            // The arrow's drawn colour is taken as the pixel farthest in contrast from its
            // background.
            const QColor shape = strongest(window.image, area, under);
            measured.append(name);
            if (contrast::ratio(shape, under) < contrast::ForShapes)
                faint.append(describe(name, shape, under));
        }
    });
    // Both arrows must have been measured. Since each state shows one of them, both states are
    // needed.
    QVERIFY2(measured.contains(QStringLiteral("NewArrow")) && measured.contains(QStringLiteral("SaveArrow")),
             qPrintable(measured.join(QLatin1Char(' '))));
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
}

// Provides main() for this test class.
PINAFILE_SCENARIO_MAIN(TestContrast)
#include "test_contrast.moc"

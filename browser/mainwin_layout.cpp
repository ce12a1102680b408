// The controls of the main window, where they sit, how they look, and
// which handler each of their events runs.
#include "browser/mainwin.h"
#include "platform/fonts.h"

#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace {
// The design rectangles given to place are measured against this size. layoutControls adds the
// difference between it and the real Canvas size to the anchored edges.
constexpr QSize DesignSize{Preferences::DefaultWidth, Preferences::DefaultHeight};
const QString Geneva = QStringLiteral("Geneva");
const QString Verdana = QStringLiteral("verdana");
const QString System = QString::fromLatin1(fonts::SystemFont);

// The classic sizes are pixel sizes; the fixed layout depends on them.
QFont pixelFont(const QString &name, int pixels, bool bold = false)
{
    // A pixel size does not scale with the screen's DPI the way a point size does, so text keeps
    // fitting the fixed rectangles.
    QFont font(name);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void setColors(QWidget *widget, const QColor &text, const QColor &base)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, base);
    // Window is set as well as Base, so any part painted with the window role matches the text
    // background.
    palette.setColor(QPalette::Window, base);
    widget->setPalette(palette);
}

// The selection shows only while the area has the focus.
void hideInactiveSelection(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Text));
    widget->setPalette(palette);
}

QPushButton *bevelButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // A click on a NoFocus button leaves the focus in the text field or area the user was typing
    // in, so that selection stays visible.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(pixelFont(System, 12));
    button->setAccessibleName(caption);
    return button;
}

Label *statusLabel(const QString &caption, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new Label(parent);
    label->setText(caption);
    // Callers give only the horizontal alignment; vertical centring is always added.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(pixelFont(Verdana, 9));
    label->setTextColor(QColor(0x26, 0x26, 0x26));
    return label;
}
} // namespace

// Sets the design geometry at once and records it in m_placements, so layoutControls can replay it
// against any later Canvas size. Controls not passed through here never move. The pointer comes
// back typed as its own class for further setup.
template<typename Control>
Control *MainWin::place(Control *control, const char *name, QRect design, int anchors)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(design);
    m_placements.append({control, design, anchors});
    return control;
}

void MainWin::createControls()
{
    // Canvas is created first because every other control is parented to it. Later-created
    // siblings are stacked above earlier ones, so each Shape is placed before the control that
    // sits on it.
    Canvas = new QWidget(this);
    Canvas->setObjectName(QStringLiteral("Canvas"));
    setCentralWidget(Canvas);
    resize(DesignSize);
    setMinimumSize(420, 320);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral(" Pinafile "));
    Timer2 = new Timer(1500, this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // With CustomizeWindowHint only the listed hints apply. The title bar gets a system menu and a
    // close button, but no minimize or maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Anchored on all four sides, it grows in both directions with the window.
    RoundRectangle2 = place(new Shape(Canvas, 8), "RoundRectangle2", {17, 85, 556, 483}, Left | Top | Right | Bottom);
    RoundRectangle2->setFillColor(QColor(0xFF, 0xFF, 0xF8));
    RoundRectangle2->setBorderColor(QColor(0x7F, 0x7F, 0x7F));

    // Inset 5 px inside RoundRectangle2 (17+5 = 22, 556−10 = 546), so the rounded border stays
    // visible around the text.
    Textarea = place(new TextArea(Canvas), "Textarea", {22, 90, 546, 474}, Left | Top | Right | Bottom);
    Textarea->setFrameShape(QFrame::NoFrame);
    Textarea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Textarea->setFont(pixelFont(Geneva, 12));
    setColors(Textarea, Qt::black, QColor(0xFF, 0xFF, 0xF8));
    hideInactiveSelection(Textarea);
    Textarea->setAccessibleName(tr("Card text"));

    RoundRectangle1 = place(new Shape(Canvas, 8), "RoundRectangle1", {17, 52, 556, 25}, Left | Top | Right);
    RoundRectangle1->setFillColor(QColor(0xD8, 0xD8, 0xD0));
    RoundRectangle1->setBorderColor(QColor(0x7F, 0x7F, 0x7F));

    Rubrik = place(new TextField(Canvas), "Rubrik", {23, 56, 542, 18}, Left | Top | Right);
    Rubrik->setFrame(false);
    Rubrik->setFont(pixelFont(System, 14, true));
    // Given the same colour as RoundRectangle1's fill, so the frameless field blends into the bar
    // behind it.
    setColors(Rubrik, Qt::black, QColor(0xD8, 0xD8, 0xD0));
    Rubrik->setAccessibleName(tr("Headline"));

    // At x = −1 the strip's left border lies just outside the Canvas.
    Rectangle1 = place(new Shape(Canvas), "Rectangle1", {-1, 617, 594, 17}, Left | Right | Bottom);
    Rectangle1->setFillColor(QColor(0xD8, 0xD8, 0xD0));
    Rectangle1->setBorderColor(QColor(0x66, 0x66, 0x66));

    StaticText1 = place(statusLabel(tr("Pinafile Multi-purpose Organizer"), Qt::AlignLeft, Canvas), "StaticText1",
                        {20, 618, 556, 16}, Left | Right | Bottom);
    // Anchored only Right and Bottom, so it keeps its 96 px width and follows the right edge.
    StaticText2 = place(statusLabel(tr("Version 1.36"), Qt::AlignRight, Canvas), "StaticText2",
                        {476, 618, 96, 16}, Right | Bottom);

    TabPop = place(new Popup(Canvas), "TabPop", {18, 13, 46, 24}, Left | Top);
    TabPop->setAccessibleName(tr("Tab"));
    RubPop = place(new Popup(Canvas), "RubPop", {75, 13, 500, 22}, Left | Top | Right);
    RubPop->setAccessibleName(tr("Headlines"));
    // Both popups start disabled and never take focus from a click.
    for (Popup *popup : {TabPop, RubPop}) {
        popup->setEnabled(false);
        popup->setFont(pixelFont(System, 12));
        popup->setFocusPolicy(Qt::NoFocus);
    }

    // It spans x −22 to −5, wholly left of the Canvas. It can still hold focus and receive keys,
    // and with Left|Top anchors it never moves into view.
    Hiddenfield = place(new TextField(Canvas), "Hiddenfield", {-22, 241, 17, 19}, Left | Top);
    Hiddenfield->setReadOnly(true);
    Hiddenfield->setFont(pixelFont(Geneva, 10));
    Hiddenfield->setAccessibleName(tr("Find by typing"));

    info = place(new Label(Canvas), "info", {543, 4, 31, 13}, Top | Right);
    info->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    info->setFont(pixelFont(Geneva, 9));
    info->setVisible(false);

    Separator1 = place(new QFrame(Canvas), "Separator1", {10, 42, 570, 4}, Left | Top | Right);
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);

    NewArrow = place(new Arrow(Arrow::Down, Canvas), "NewArrow", {44, 573, 10, 10}, Left | Bottom);
    SaveArrow = place(new Arrow(Arrow::Down, Canvas), "SaveArrow", {537, 573, 10, 10}, Right | Bottom);
    SaveArrow->setVisible(false);
    UpArrow = place(new Arrow(Arrow::Up, Canvas), "UpArrow", {580, 17, 5, 5}, Top | Right);
    UpArrow->setVisible(false);
    DownArrow = place(new Arrow(Arrow::Down, Canvas), "DownArrow", {580, 24, 5, 5}, Top | Right);
    DownArrow->setVisible(false);

    NewButt = place(bevelButton(tr("New"), Canvas), "NewButt", {22, 585, 52, 21}, Left | Bottom);
    SearchButton = place(bevelButton(tr("Search"), Canvas), "SearchButton", {76, 585, 70, 21}, Left | Bottom);
    RemoveButton = place(bevelButton(tr("Remove"), Canvas), "RemoveButton", {148, 585, 70, 21}, Left | Bottom);
    SaveButton = place(bevelButton(tr("Save"), Canvas), "SaveButton", {517, 585, 50, 21}, Right | Bottom);
    PrintButton = place(bevelButton(tr("Print"), Canvas), "PrintButton", {456, 585, 59, 21}, Right | Bottom);
    // New is the only button enabled at start. The other four follow CommandState through
    // wireCommandState.
    for (QPushButton *button : {SearchButton, RemoveButton, SaveButton, PrintButton})
        button->setEnabled(false);

    // This fills the gap between RemoveButton, which ends at 148+70 = 218, and PrintButton, which
    // starts at 456. It runs from 220 to 454 with a 2 px margin each side, and Left|Right lets it
    // stretch with the buttons.
    Rectangle2 = place(new Shape(Canvas), "Rectangle2", {220, 585, 234, 21}, Left | Right | Bottom);
    Rectangle2->setFillColor(QColor(0xD8, 0xD8, 0xD0));
    Rectangle2->setBorderColor(QColor(0xBF, 0xBF, 0xBF));

    m_editor.attach({Rubrik, Textarea, RoundRectangle1, RoundRectangle2, info, NewArrow, SaveArrow});
    // Installed after every place call, so any layout pass sees the complete m_placements list.
    Canvas->installEventFilter(this);
}

void MainWin::wireHandlers()
{
    // A key handler answers whether it consumed the key.
    const auto keyHandler = [this](bool (MainWin::*handler)(QChar)) {
        // Adapts a member returning bool to the signal's (QChar, bool *) shape by writing the
        // answer through the pointer. The emitter must pass a valid pointer.
        return [this, handler](QChar key, bool *consumed) { *consumed = (this->*handler)(key); };
    };
    connect(Textarea, &TextArea::keyDown, this, keyHandler(&MainWin::Textarea_KeyDown));

    connect(Rubrik, &TextField::keyDown, this, keyHandler(&MainWin::Rubrik_KeyDown));

    connect(Hiddenfield, &TextField::keyDown, this, keyHandler(&MainWin::Hiddenfield_KeyDown));
    connect(Hiddenfield, &TextField::gotFocus, this, &MainWin::Hiddenfield_GotFocus);
    connect(Hiddenfield, &TextField::lostFocus, this, &MainWin::Hiddenfield_LostFocus);

    // The label's signal takes no answer: whether the handler took the
    // click changes nothing here.
    connect(StaticText1, &Label::mouseDown, this, [this](int x, int y) { (void)StaticText1_MouseDown(x, y); });

    connect(TabPop, &Popup::changed, this, &MainWin::TabPop_Change);
    connect(RubPop, &Popup::changed, this, &MainWin::RubPop_Change);

    connect(NewButt, &QPushButton::clicked, this, &MainWin::NewButt_Action);
    connect(SaveButton, &QPushButton::clicked, this, &MainWin::SaveButton_Action);
    connect(RemoveButton, &QPushButton::clicked, this, &MainWin::RemoveButton_Action);
    connect(SearchButton, &QPushButton::clicked, this, &MainWin::SearchButton_Action);
    // Print goes straight to CommandState rather than through a MainWin handler.
    connect(PrintButton, &QPushButton::clicked, &m_commands, &CommandState::askForPrintWindow);

    connect(Timer2, &Timer::action, this, &MainWin::Timer2_Action);
}

void MainWin::wireCommandState()
{
    using Command = CommandState::Command;
    // Each command maps to one button's enabled state.
    connect(&m_commands, &CommandState::enabledChanged, this, [this](Command command, bool enabled) {
        switch (command) {
        case Command::SaveCard:
            SaveButton->setEnabled(enabled);
            break;
        case Command::RemoveCard:
            RemoveButton->setEnabled(enabled);
            break;
        case Command::Search:
            SearchButton->setEnabled(enabled);
            break;
        case Command::Print:
            PrintButton->setEnabled(enabled);
            break;
        }
        // Runs after the switch for every command value, whether or not a case matched it.
        m_commands.tellMayHaveChanged();
    });
    const auto tell = [this] { m_commands.tellMayHaveChanged(); };
    // The casts let both TextField pointers share one loop over QLineEdit's signals.
    for (QLineEdit *field : {static_cast<QLineEdit *>(Rubrik), static_cast<QLineEdit *>(Hiddenfield)}) {
        connect(field, &QLineEdit::textChanged, this, tell);
        connect(field, &QLineEdit::selectionChanged, this, tell);
    }
    // Changes to the text, the selection or undo availability all prompt CommandState to check
    // again.
    connect(Textarea, &QPlainTextEdit::textChanged, this, tell);
    connect(Textarea, &QPlainTextEdit::selectionChanged, this, tell);
    connect(Textarea, &QPlainTextEdit::undoAvailable, this, tell);
}

void MainWin::layoutControls()
{
    // Example: a Canvas 100 px wider than DesignSize gives dx = 100. SaveButton (Right only) moves
    // from x 517 to 617, while Rectangle2 (Left|Right) widens from 234 to 334. Shrinking gives
    // negative offsets, bounded by setMinimumSize.
    const int dx = Canvas->width() - DesignSize.width();
    const int dy = Canvas->height() - DesignSize.height();
    for (const Placement &p : std::as_const(m_placements)) {
        QRect r = p.design;
        if (p.anchors & Right) {
            if (p.anchors & Left)
                r.setWidth(r.width() + dx);
            else
                r.moveLeft(r.left() + dx);
        }
        if (p.anchors & Bottom) {
            if (p.anchors & Top)
                r.setHeight(r.height() + dy);
            else
                r.moveTop(r.top() + dy);
        }
        p.control->setGeometry(r);
    }
}

bool MainWin::eventFilter(QObject *watched, QEvent *event)
{
    // Only Canvas events are looked at. Every event, Canvas ones included, is then handed to the
    // base filter rather than stopped here.
    if (watched == Canvas) {
        if (event->type() == QEvent::Resize)
            layoutControls();
        else if (event->type() == QEvent::MouseButtonPress) {
            // The position is relative to Canvas, the same space as the design rectangles.
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            Event_MouseDown(at.x(), at.y());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

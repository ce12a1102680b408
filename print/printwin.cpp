/*
 * Builds the print dialog from controls at fixed pixel positions: four choices in a button group,
 * a disclosure triangle that makes the window taller to show two margin fields, and Cancel and
 * Print buttons. The constructor builds every control, then Event_Open fills them from the Opening
 * values: the counts in the labels, the last choice made, choices disabled when no headline is
 * selected or there are no cards, and the current margins. Toggles in the group keep m_printWhat
 * at the checked button's id, which the owner reads after the dialog finishes with Print or
 * Cancel.
 */
#include "print/printwin.h"
#include "dialogs/dialoglayout.h"
#include "platform/fonts.h"
#include "platform/pictures.h"
#include "store/preferences.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QToolButton>

namespace {
constexpr int Width = 300;
// Tall enough for the choices and buttons only; the margin controls start at y 266, below this
// edge.
constexpr int ClosedHeight = 265;
constexpr int OpenHeight = 375;
// Pixels between the owner's top edge and the dialog's top edge.
constexpr int DropBelowPlacement = 55;
// Allows at most two characters, so a margin typed in a field stays within 0 to 99.
constexpr int MarginFieldLength = 2;

QFont captionFont(bool bold = false)
{
    QFont font(QString::fromLatin1(fonts::SystemFont));
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

// Every control goes through here, so each one gets its parent, object name, absolute geometry and
// the plain caption font; a caller that wants another font, such as the bold group title, sets it
// afterwards.
template<typename Control>
Control *place(Control *control, QWidget *parent, const char *name, QRect where)
{
    control->setParent(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(where);
    control->setFont(captionFont());
    return control;
}

QLabel *picture(QWidget *parent, const char *name, QRect where, const QPixmap &pixmap)
{
    auto *label = place(new QLabel, parent, name, where);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QFrame *separator(QWidget *parent, const char *name, QRect where)
{
    auto *line = place(new QFrame, parent, name, where);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLineEdit *marginField(QWidget *parent, const char *name, const QString &accessibleName, QRect where)
{
    auto *field = place(new QLineEdit, parent, name, where);
    field->setMaxLength(MarginFieldLength);
    field->setAccessibleName(accessibleName);
    return field;
}
} // namespace

PrintWin::PrintWin(QWidget *parent, const Opening &opening)
    : QDialog(parent)
{
    dialoglayout::setUp(this, "PrintWin", tr("Print cards"), {Width, ClosedHeight});
    createChoices();
    createMargins();
    CancelButton = dialoglayout::button(this, "CancelButton", tr("Cancel"), {110, 228, 70, 21});
    PrintButton = dialoglayout::button(this, "PrintButton", tr("Print"), {197, 228, 70, 21});
    for (QPushButton *button : {CancelButton, PrintButton})
        button->setFont(captionFont());
    PrintButton->setDefault(true);
    connect(PrintButton, &QPushButton::clicked, this, &PrintWin::PrintButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &PrintWin::CancelButton_Action);
    connect(this, &QDialog::finished, this, [this] { dialoglayout::returnToParent(this); });
    // Invisible widgets are passed over by tabbing, so the margin fields in this chain are skipped
    // until the triangle opens them.
    setTabOrder(RadioLista, DisclosureTriangle1);
    setTabOrder(DisclosureTriangle1, upmargfield);
    setTabOrder(upmargfield, leftmargfield);
    setTabOrder(leftmargfield, CancelButton);
    setTabOrder(CancelButton, PrintButton);
    // Comes last because it checks buttons in m_choices and gives focus to the checked one, so
    // every control must already exist.
    Event_Open(opening);
}

void PrintWin::createChoices()
{
    GroupBox1 = place(new QGroupBox(tr("Print:")), this, "GroupBox1", {20, 14, 260, 197});
    GroupBox1->setFont(captionFont(true));
    Canvas4 = picture(this, "Canvas4", {21, 34, 65, 168}, pictures::Icoons());
    RadioPost = place(new QRadioButton(tr("This card only")), this, "RadioPost", {93, 44, 165, 20});
    Separator1 = separator(this, "Separator1", {86, 72, 181, 4});
    RadioRubriker = place(new QRadioButton(tr("Selected cards (0)")), this, "RadioRubriker", {93, 87, 165, 20});
    Separator2 = separator(this, "Separator2", {86, 116, 181, 4});
    RadioAll = place(new QRadioButton(tr("All cards")), this, "RadioAll", {93, 130, 165, 20});
    Separator3 = separator(this, "Separator3", {86, 159, 181, 4});
    RadioLista = place(new QRadioButton(tr("Only headlines")), this, "RadioLista", {93, 173, 165, 20});

    // The ids 1 to 4 are the numbers PrintWhat returns and Opening::LastPrinted holds.
    m_choices = new QButtonGroup(this);
    m_choices->addButton(RadioPost, 1);
    m_choices->addButton(RadioRubriker, 2);
    m_choices->addButton(RadioAll, 3);
    m_choices->addButton(RadioLista, 4);
    // idToggled fires for the button being unchecked as well as the one being checked; only the
    // checked one sets the choice.
    connect(m_choices, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_printWhat = id;
    });

    DisclosureTriangle1 = place(new QToolButton, this, "DisclosureTriangle1", {12, 233, 12, 12});
    DisclosureTriangle1->setCheckable(true);
    DisclosureTriangle1->setAutoRaise(true);
    DisclosureTriangle1->setArrowType(Qt::RightArrow);
    DisclosureTriangle1->setFocusPolicy(Qt::StrongFocus);
    DisclosureTriangle1->setAccessibleName(tr("Margins"));
    connect(DisclosureTriangle1, &QToolButton::toggled, this, &PrintWin::DisclosureTriangle1_Action);
    StaticText6 = place(new QLabel(tr("Margins...")), this, "StaticText6", {28, 230, 58, 19});
}

void PrintWin::createMargins()
{
    GroupBox2 = place(new QGroupBox, this, "GroupBox2", {20, 266, 260, 96});
    Canvas1 = picture(this, "Canvas1", {20, 271, 56, 40}, pictures::margin1());
    StaticText2 = place(new QLabel(tr("Upper margin:")), this, "StaticText2", {89, 283, 88, 20});
    upmargfield = marginField(this, "upmargfield", tr("Upper margin"), {181, 283, 25, 20});
    StaticText3 = place(new QLabel(tr("px")), this, "StaticText3", {210, 283, 39, 20});
    Separator5 = separator(this, "Separator5", {85, 312, 181, 4});
    Canvas2 = picture(this, "Canvas2", {20, 317, 56, 40}, pictures::margin2());
    StaticText4 = place(new QLabel(tr("Left margin:")), this, "StaticText4", {89, 327, 88, 20});
    leftmargfield = marginField(this, "leftmargfield", tr("Left margin"), {181, 327, 25, 20});
    StaticText5 = place(new QLabel(tr("px")), this, "StaticText5", {210, 327, 39, 20});
    // Hidden while the window is too short to show them, so the keyboard
    // cannot reach fields the user does not see.
    for (QWidget *control : marginControls())
        control->setVisible(false);
}

QList<QWidget *> PrintWin::marginControls() const
{
    return {GroupBox2, Canvas1,   StaticText2, upmargfield,   StaticText3,
            Separator5, Canvas2, StaticText4, leftmargfield, StaticText5};
}

void PrintWin::Event_Open(const Opening &opening)
{
    if (QWidget *owner = parentWidget()) {
        const QRect over = owner->geometry();
        // Centred over the owner: an owner at x 100 and 800 wide gives x = 100 + (800 - 300) / 2 =
        // 350.
        move(over.x() + (over.width() - width()) / 2, over.y() + DropBelowPlacement);
    }
    // Checking this first ensures some button is checked, so checkedButton at the end cannot be
    // null.
    select(RadioPost);
    RadioRubriker->setText(tr("Selected cards (%1)").arg(opening.headlineRows));
    RadioAll->setText(tr("All cards (%1)").arg(opening.PostCnt));
    const QList<QRadioButton *> byNumber{RadioPost, RadioRubriker, RadioAll, RadioLista};
    // A LastPrinted outside 1 to 4, such as the default 0, leaves "This card only" checked.
    if (opening.LastPrinted >= 1 && opening.LastPrinted <= 4)
        select(byNumber.at(opening.LastPrinted - 1));
    // Without a selected headline "All cards" is checked even over the last choice, since both
    // card-by-card choices are disabled.
    if (!opening.headlineSelected) {
        RadioPost->setEnabled(false);
        RadioRubriker->setEnabled(false);
        select(RadioAll);
    }
    // The checked button stays as chosen above even when it is disabled here.
    if (opening.PostCnt == 0) {
        RadioAll->setEnabled(false);
        RadioLista->setEnabled(false);
    }
    upmargfield->setText(QString::number(opening.UpperMarg));
    leftmargfield->setText(QString::number(opening.LeftMarg));
    // Selects the whole text, since the field holds at most two characters.
    upmargfield->setSelection(0, 3);
    m_choices->checkedButton()->setFocus(Qt::OtherFocusReason);
}

void PrintWin::select(QRadioButton *button)
{
    button->setChecked(true);
}

int PrintWin::upperMargin() const
{
    return preferences::leadingNumber(upmargfield->text());
}

int PrintWin::leftMargin() const
{
    return preferences::leadingNumber(leftmargfield->text());
}

void PrintWin::DisclosureTriangle1_Action()
{
    const bool open = DisclosureTriangle1->isChecked();
    // The fixed size also keeps the user from resizing the window to uncover hidden controls.
    setFixedSize(Width, open ? OpenHeight : ClosedHeight);
    DisclosureTriangle1->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    StaticText6->setText(open ? tr("Margins:") : tr("Margins..."));
    StaticText6->setFont(captionFont(open));
    for (QWidget *control : marginControls())
        control->setVisible(open);
    // Text in the upper margin field is selected so that typing replaces it at once.
    if (open) {
        upmargfield->setFocus(Qt::OtherFocusReason);
        upmargfield->selectAll();
    }
}

void PrintWin::PrintButton_Action()
{
    // Ends the dialog with result 2, told to the owner through finished; Cancel is 3, so both
    // differ from the close box's Rejected.
    done(Print);
}

void PrintWin::CancelButton_Action()
{
    done(Cancel);
}

void PrintWin::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Cancel button; only the close box leaves without an answer.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click emits clicked, so Escape takes the same done(Cancel) path as the button.
        CancelButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

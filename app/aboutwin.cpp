/*
 * Shows a fixed-size white dialog with a picture painted across it and two labels at set pixel
 * places: the version and a credit line. WindowSize sets both the dialog's fixed size and its
 * placement over the parent. Any mouse press closes the dialog, and the dialog deletes itself when
 * closed. Once it is done, the parent gets the activation back.
 */
#include "app/aboutwin.h"
#include "platform/pictures.h"

#include <QLabel>
#include <QPainter>

namespace {
constexpr QSize WindowSize{397, 156};

// Builds a label owned by parent at a fixed rectangle; the given alignment is always combined with
// vertical centring.
QLabel *textAt(const QString &text, QRect place, int pixels, bool bold, QColor color, Qt::Alignment alignment,
               QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(place);
    QFont font(QStringLiteral("Geneva"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}
} // namespace

AboutWin::AboutWin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutWin"));
    // A closed dialog is deleted, so each opening after a close builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("About Pinafile"));
    setFixedSize(WindowSize);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    StaticText8 = textAt(QStringLiteral("v 1.36"), {23, 102, 35, 17}, 9, true, QColor(0x59, 0x59, 0x59),
                         Qt::AlignRight, this);
    StaticText8->setObjectName(QStringLiteral("StaticText8"));
    StaticText1 = textAt(tr("The Pinafile developers, 2026"), {156, 119, 228, 23}, 10, false,
                         QColor(0x3F, 0x3F, 0x3F), Qt::AlignHCenter, this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setWordWrap(true);
    placeOverParent();
}

void AboutWin::placeOverParent()
{
    const QWidget *over = parentWidget();
    if (!over)
        return;
    const QRect area = over->geometry();
    // Centres horizontally: a parent 800 wide at left 100 gives 100 + (800 - 397) / 2 = 301.
    const int left = area.left() + (area.width() - WindowSize.width()) / 2;
    // The top sits 50 above the parent's middle: top 50 and height 600 give 50 + 300 - 50 = 300.
    setGeometry(QRect(QPoint(left, area.top() + over->height() / 2 - 50), WindowSize));
}

void AboutWin::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // Drawn after the base class paints the white background; the labels are child widgets and are
    // painted over the picture.
    painter.drawPixmap(0, 0, pictures::splash());
}

void AboutWin::done(int result)
{
    QDialog::done(result);
    // Keys go back to the main window even where no window manager hands
    // the activation back.
    if (QWidget *over = parentWidget())
        over->activateWindow();
}

void AboutWin::mousePressEvent(QMouseEvent *)
{
    close();
}

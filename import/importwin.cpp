/*
 * Shows a fixed-layout dialog for a Word import and moves it between two states: Event_Open gives
 * a busy bar with the button disabled and places the dialog over its parent, and showDone fills
 * the bar and enables the button, which accepts the dialog.
 */
#include "import/importwin.h"

#include "dialogs/dialoglayout.h"
#include "platform/pictures.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr int DropBelowCentre = 75;
}

ImportWin::ImportWin(QWidget *parent)
    : QDialog(parent)
{
    dialoglayout::setUp(this, "ImportWin", QStringLiteral(" PF: Word-import 1.2 "), {222, 136});
    setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog, so whoever opened it must not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, 222, 136);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(19, 20, 80, 32);
    Canvas1->setPixmap(pictures::Word2K());

    StaticText1 = dialoglayout::label(this, "StaticText1", tr("Importing \nWord-file..."), {114, 22, 101, 39});

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(25, 64, 183, 12);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(tr("Import progress"));

    PushButton1 = dialoglayout::button(this, "PushButton1", tr("Done!"), {117, 97, 84, 22});
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &QDialog::accept);
}

void ImportWin::Event_Open()
{
    // No measured progress: a range of 0 to 0 is Qt's busy bar.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    PushButton1->setEnabled(false);
    if (const QWidget *over = parentWidget()) {
        const QRect frame = over->geometry();
        // Centred on the parent, then lowered: a 222×136 dialog over an 800×600 frame at (100, 50)
        // goes to (389, 357).
        move(frame.x() + (frame.width() - width()) / 2,
             frame.y() + (frame.height() - height()) / 2 + DropBelowCentre);
    }
}

void ImportWin::showDone()
{
    // A non-empty range ends the busy animation, and a value at the maximum shows the bar full.
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(10);
    PushButton1->setEnabled(true);
    PushButton1->setFocus(Qt::OtherFocusReason);
}

/*
 * Asks for the name of a new register and checks it before the window may close. ask builds the
 * window, runs it modally and returns the field's text whichever button closed it. Every close,
 * Save or Don't save, passes through done, which asks mayUseName first. mayUseName resolves the
 * typed name with pathFor against the given folder or the documents folder. It refuses a folder,
 * or an existing file the user does not agree to replace.
 */
#include "dialogs/namewin.h"
#include "dialogs/dialoglayout.h"
#include "store/cardstring.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

NameWIn::NameWIn(QWidget *parent, QString folder)
    : QDialog(parent)
    , m_folder(std::move(folder))
{
    dialoglayout::setUp(this, "NameWIn", tr("Create new file"), {329, 136});
    StaticText1 = dialoglayout::label(
        this, "StaticText1", tr("Your new file needs a name in order to be saved. Type a name below..."),
        {67, 17, 234, 36});
    EditField1 = dialoglayout::field(this, "EditField1", {65, 58, 236, 22});
    EditField1->setAccessibleName(tr("File name"));
    // With a folder given, the prompt names only the folder's last part; the full path is in the
    // tooltip.
    if (!m_folder.isEmpty()) {
        const QString folderName = QFileInfo(m_folder).fileName();
        StaticText1->setText(tr("Name this register to save it in the folder “%1”:").arg(folderName));
        StaticText1->setToolTip(QDir::toNativeSeparators(m_folder));
    }
    OKButton = dialoglayout::button(this, "OKButton", tr("Save"), {217, 95, 82, 21});
    CancelButton = dialoglayout::button(this, "CancelButton", tr("Don't save"), {71, 95, 86, 21});
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // This comes last because it centres by the dialog's size, which setUp fixed.
    dialoglayout::placeOverParent(this);
}

QString NameWIn::ask(QWidget *parent, const QString &folder)
{
    NameWIn window(parent, folder);
    window.exec();
    dialoglayout::returnToParent(&window);
    return window.EditField1->text();
}

void NameWIn::paintEvent(QPaintEvent *)
{
    dialoglayout::paintIcon(this, toolkit::Icon::Stop, {20, 15});
}

bool NameWIn::mayUseName()
{
    const QString typed = EditField1->text();
    // An empty name or card::Delta is let through with no file check.
    if (typed.isEmpty() || typed == QString(card::Delta))
        return true;
    const QString path = pathFor(typed);
    if (!QFileInfo::exists(path))
        return true;
    // A folder can never be replaced by a register.
    if (QFileInfo(path).isDir()) {
        toolkit::showProblem(this, tr("“%1” is a folder.").arg(QFileInfo(path).fileName()),
                             tr("%1\n\nChoose another name for the new register.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Replacing another file silently would lose it.
    QMessageBox ask(QMessageBox::Warning, tr("Create new file"),
                    tr("A file named “%1” already exists.").arg(QFileInfo(path).fileName()),
                    QMessageBox::NoButton, this);
    ask.setInformativeText(tr("%1\n\nReplace it with the new register?").arg(QDir::toNativeSeparators(path)));
    QPushButton *replace = ask.addButton(tr("Replace"), QMessageBox::DestructiveRole);
    QPushButton *other = ask.addButton(tr("Choose Another Name"), QMessageBox::RejectRole);
    ask.setDefaultButton(other);
    ask.exec();
    // This is true only for Replace; choosing another name or escaping the box keeps the file and
    // leaves the window open.
    return ask.clickedButton() == replace;
}

QString NameWIn::pathFor(const QString &typed) const
{
    // Example: the folder /home/u/Regs and the typed name Books give /home/u/Regs/Books.
    return m_folder.isEmpty() ? toolkit::pathForName(typed) : QDir(m_folder).filePath(typed);
}

void NameWIn::done(int result)
{
    // The window stays open with the name selected, ready to be typed over.
    if (!mayUseName()) {
        EditField1->setFocus();
        EditField1->selectAll();
        return;
    }
    QDialog::done(result);
}

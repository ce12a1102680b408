/*
 * Lets the user pick a register from a Qt file dialog whose folder view hides every file that is
 * not one. makeDialog puts a RegisterFilter over the dialog's file system model. The filter reads
 * a file's codes only on first sight or after its size or time changed. chooseRegister runs the
 * dialog modally and then deletes it.
 */
#include "dialogs/openregisterdialog.h"
#include "platform/toolkit.h"
#include "store/filecodes.h"
#include "store/files.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPointer>

namespace openregister {

bool isRegisterFile(const QString &path)
{
    // isFile comes first, so readCodes is only reached for an ordinary file.
    return QFileInfo(path).isFile() && filecodes::isRegister(files::readCodes(path));
}

RegisterFilter::RegisterFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setObjectName(QStringLiteral("RegisterFilter"));
}

bool RegisterFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *model = qobject_cast<const QFileSystemModel *>(sourceModel());
    // Any other source model is shown unfiltered.
    if (!model)
        return true;
    const QFileInfo info = model->fileInfo(model->index(sourceRow, 0, sourceParent));
    // Folders always show, so the user can move through them.
    if (info.isDir())
        return true;
    if (!info.isFile())
        return false;
    // The view asks again at every change of the folder; a file is read
    // again only once it has changed.
    const QString path = info.absoluteFilePath();
    const auto seen = m_seen.constFind(path);
    // A cached verdict holds only while both size and modification time match; otherwise the file
    // is read again and its entry is overwritten.
    if (seen != m_seen.cend() && seen->size == info.size() && seen->modified == info.lastModified())
        return seen->isRegister;
    const bool isRegister = isRegisterFile(path);
    m_seen.insert(path, {info.size(), info.lastModified(), isRegister});
    return isRegister;
}

QFileDialog *makeDialog(QWidget *parent, const QString &folder)
{
    auto *dialog = new QFileDialog(parent, QObject::tr("Open Register"));
    dialog->setObjectName(QStringLiteral("OpenRegisterDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Registers have no extension: the filter below does the choosing.
    dialog->setNameFilter(QObject::tr("Pinafile registers (*)"));
    dialog->setProxyModel(new RegisterFilter(dialog));
    dialog->setDirectory(QFileInfo(folder).isDir() ? folder : toolkit::documentsFolder());
    return dialog;
}

QString chooseRegister(QWidget *parent, const QString &folder)
{
    // The parent may go while the dialog waits (the session ends).
    const QPointer<QFileDialog> dialog = makeDialog(parent, folder);
    // The QPointer is null if the dialog was deleted during exec, so it is checked before
    // selectedFiles is read.
    const bool chosen = dialog->exec() == QDialog::Accepted && dialog;
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return path;
}

} // namespace openregister

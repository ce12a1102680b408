#pragma once

#include <QDateTime>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QString>

class QFileDialog;
class QWidget;

namespace openregister {

// Whether the file is a register by its codes, or by its content where it
// carries none. Only an ordinary file is looked at, and only its start:
// a named pipe or a device is never opened for reading.
bool isRegisterFile(const QString &path);

// The file dialog's view of a folder: its folders, and of its files only
// the registers. Each file is looked at once while it stays unchanged.
class RegisterFilter : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterFilter)

public:
    explicit RegisterFilter(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    struct Verdict {
        qint64 size = 0;
        QDateTime modified;
        bool isRegister = false;
    };
    mutable QHash<QString, Verdict> m_seen;
};

// Qt's own file dialog rather than the desktop's: only it can be shown
// the registers alone, which are known by content, not by name. Starts in
// `folder`, or in the documents folder when that is gone.
QFileDialog *makeDialog(QWidget *parent, const QString &folder);
// Shows the dialog modally; the register chosen, or empty when cancelled.
QString chooseRegister(QWidget *parent, const QString &folder);

} // namespace openregister

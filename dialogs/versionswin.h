#pragma once

#include "store/versions.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

// Lists a register's previous versions, newest first, with the time each
// was kept and its number of cards; accepted means open the chosen one as a
// copy, or restore it, as choice() says.
class VersionsWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionsWin)

public:
    VersionsWin(QWidget *parent, const QString &registerName, const QList<PreviousVersions::Version> &versions);

    // The version chosen, when the window was accepted.
    QString chosenPath() const;
    enum class Choice { OpenAsCopy, Restore };
    Choice choice() const { return m_choice; }

    QTreeWidget *VersionList = nullptr;
    QPushButton *OpenButton = nullptr;
    QPushButton *RestoreButton = nullptr;
    QPushButton *CloseButton = nullptr;

private:
    void choose(Choice choice);

    Choice m_choice = Choice::OpenAsCopy;
};

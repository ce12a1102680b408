#pragma once

#include "store/versions.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

// Lists a register's previous versions, newest first, with the time each
// was kept and its number of cards; accepted means open the chosen one.
class VersionsWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionsWin)

public:
    VersionsWin(QWidget *parent, const QString &registerName, const QList<PreviousVersions::Version> &versions);

    // The version chosen, when the window was accepted.
    QString chosenPath() const;

    QTreeWidget *VersionList = nullptr;
    QPushButton *OpenButton = nullptr;
    QPushButton *CloseButton = nullptr;
};

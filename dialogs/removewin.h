#pragma once

#include "platform/toolkit.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Confirms the removal of the shown card.
class RemoveWin : public SingleDialog<RemoveWin, QDialog>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoveWin)

public:
    RemoveWin();

    QLabel *StaticText1 = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    void Event_Open();
    void OKButton_Action();
    void CancelButton_Action();

protected:
    void paintEvent(QPaintEvent *event) override;
};

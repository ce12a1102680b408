#pragma once

#include "platform/toolkit.h"

#include <QDialog>

class QPushButton;
class QLabel;

// Asks whether the changes to the shown card are to be saved before a
// command leaves it. Either answer leaves the Save button disabled.
class SaveWin : public SingleDialog<SaveWin, QDialog>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaveWin)

public:
    SaveWin();

    QLabel *StaticText1 = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    void Event_Open();
    void OKButton_Action();
    void CancelButton_Action();
    void Event_Close() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

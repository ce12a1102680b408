#pragma once

#include "platform/toolkit.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a file name for a new register before it would be lost. The
// typed name, or the delta sign for none, is left in the main window's
// FilePath.
class NameWIn : public SingleDialog<NameWIn, QDialog>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameWIn)

public:
    NameWIn();

    QLabel *StaticText1 = nullptr;
    QLineEdit *EditField1 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void Event_Open();
    void Event_Close() override;
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // False when the name is that of an existing file the user keeps.
    bool mayUseName();
};

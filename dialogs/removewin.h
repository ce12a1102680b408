#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Confirms the removal of the shown card: accepted means remove.
class RemoveWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoveWin)

public:
    explicit RemoveWin(QWidget *parent);

    QLabel *StaticText1 = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

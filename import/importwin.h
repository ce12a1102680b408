#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

// Shows that a Word document is being imported, then that it is done.
// Modal to the window it is opened over; "Done!" or the close box close it.
class ImportWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportWin)

public:
    explicit ImportWin(QWidget *parent);

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Canvas1 = nullptr;
    QLabel *StaticText1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *PushButton1 = nullptr;

    // A busy bar and "Done!" disabled, placed over the parent window.
    void Event_Open();
    // A full bar and "Done!" enabled.
    void showDone();
};

#pragma once

#include "platform/toolkit.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the text to find in all cards. Built anew each time it opens.
class SearchWin : public SingleDialog<SearchWin, QDialog>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchWin)

public:
    SearchWin();

    QLabel *StaticText1 = nullptr;
    QLineEdit *EditField1 = nullptr;
    QPushButton *Avbryt = nullptr;
    QPushButton *Begin = nullptr;

    void Event_Open();
    void Begin_Action();
    void Avbryt_Action();
    void Event_Close() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

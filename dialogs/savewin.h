#pragma once

#include <QDialog>

class QPushButton;
class QLabel;

// Asks whether the changes to the shown card are to be saved before a
// command leaves it. There is no way around the question: Escape and the
// close box do nothing, only the two buttons answer.
class SaveWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaveWin)

public:
    enum class Answer { Save, DontSave };

    explicit SaveWin(QWidget *parent);
    // Shows the window modally over the parent and returns the answer.
    static Answer ask(QWidget *parent);

    QLabel *StaticText1 = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

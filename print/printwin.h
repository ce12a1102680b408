#pragma once

#include "store/preferences.h"

#include <QDialog>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// Asks what to print and with which margins. It prints nothing itself: it
// answers Print or Cancel through finished() (the close box answers
// Closed) and holds the choice and the typed margins for its owner.
class PrintWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintWin)

public:
    enum Answer { Closed = QDialog::Rejected, Print = 2, Cancel = 3 };

    // What the window opens with.
    struct Opening {
        int headlineRows = 0;          // rows of the headline list
        bool headlineSelected = false; // a row of it is chosen
        int PostCnt = 0;
        int LastPrinted = 0;
        int UpperMarg = Preferences::DefaultUpperMarg;
        int LeftMarg = Preferences::DefaultLeftMarg;
    };

    PrintWin(QWidget *parent, const Opening &opening);

    // 1 this card, 2 the listed cards, 3 all cards, 4 the headlines only.
    int PrintWhat() const { return m_printWhat; }
    // The margins as typed: the leading number of each field, 0 for none.
    int upperMargin() const;
    int leftMargin() const;

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Canvas4 = nullptr;
    QRadioButton *RadioPost = nullptr;
    QFrame *Separator1 = nullptr;
    QRadioButton *RadioRubriker = nullptr;
    QFrame *Separator2 = nullptr;
    QRadioButton *RadioAll = nullptr;
    QFrame *Separator3 = nullptr;
    QRadioButton *RadioLista = nullptr;
    QToolButton *DisclosureTriangle1 = nullptr;
    QLabel *StaticText6 = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *PrintButton = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Canvas1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLineEdit *upmargfield = nullptr;
    QLabel *StaticText3 = nullptr;
    QFrame *Separator5 = nullptr;
    QLabel *Canvas2 = nullptr;
    QLabel *StaticText4 = nullptr;
    QLineEdit *leftmargfield = nullptr;
    QLabel *StaticText5 = nullptr;

    void DisclosureTriangle1_Action();
    void PrintButton_Action();
    void CancelButton_Action();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createChoices();
    void createMargins();
    void Event_Open(const Opening &opening);
    void select(QRadioButton *button);
    QList<QWidget *> marginControls() const;

    QButtonGroup *m_choices = nullptr;
    int m_printWhat = 0;
};

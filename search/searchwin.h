#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the text to find in all cards. "Search.." accepts, "Cancel"
// rejects; the text typed is searchText(). Window-modal over its parent.
class SearchWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchWin)

public:
    explicit SearchWin(QWidget *parent);

    QLabel *StaticText1 = nullptr;
    QLineEdit *EditField1 = nullptr;
    QPushButton *Avbryt = nullptr;
    QPushButton *Begin = nullptr;

    QString searchText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

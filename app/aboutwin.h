#pragma once

#include <QDialog>

class QLabel;

// The program's picture with its version. It sits over its parent, blocks
// it while open, and closes at a click anywhere in it.
class AboutWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutWin)

public:
    explicit AboutWin(QWidget *parent);

    QLabel *StaticText8 = nullptr;
    QLabel *StaticText1 = nullptr;

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void placeOverParent();
};

#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a file name for a new register before it would be lost. Either
// button closes it; only the field counts. A bare name lands in the user's
// documents folder, or in the folder the window was given.
class NameWIn : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameWIn)

public:
    explicit NameWIn(QWidget *parent, QString folder = QString());
    // Shows the window modally over the parent; returns the name typed,
    // exactly as typed, or an empty text for none.
    static QString ask(QWidget *parent, const QString &folder = QString());

    QLabel *StaticText1 = nullptr;
    QLineEdit *EditField1 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // False when the name is that of an existing file the user keeps.
    bool mayUseName();
    QString pathFor(const QString &typed) const;

    QString m_folder; // empty: the documents folder
};

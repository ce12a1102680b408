#pragma once

#include <QComboBox>
#include <functional>

// A popup menu whose change handler runs for the user's picks and, nested
// and every time, whenever code sets the selected row. Filling and emptying
// run no handler and leave the selection as it was. A closed popup changes
// only by a click or a key, never by the wheel.
class Popup : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Popup)

public:
    explicit Popup(QWidget *parent = nullptr);

    // A row text may hold "&&", shown and read back as one "&".
    void addRow(const QString &text);
    // Appends all rows at once: one update of the list instead of one per row.
    void addRows(const QStringList &texts);
    void insertRow(int position, const QString &text);
    void deleteAllRows();
    int rowCount() const { return count(); }
    QString rowText(int row) const { return itemText(row); }
    QString selectedText() const { return currentText(); }

    int listIndex() const { return currentIndex(); }
    // -1 clears the selection; a row that does not exist is not selected.
    // The change handler runs, as for a row the user chose.
    void setListIndex(int row);
    // The same, as the program's own doing: no change handler runs.
    void setListIndexQuietly(int row);
    // Whether the pointer is over the popup or its open list.
    bool pointerIsOver() const { return m_pointerOver; }

signals:
    // A row chosen, by the user or by code (nested, before the setter
    // returns); the pointer over the closed popup, and gone from it.
    void changed();
    void mouseMove();
    void mouseExit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void userPicked(int row);
    void runChange();
    // Whether the row may be selected; -1 clears the selection.
    bool selectQuietly(int row);

    bool m_pointerOver = false;
};

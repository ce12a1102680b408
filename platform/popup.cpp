#include "platform/popup.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace {
QString shownText(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}
} // namespace

Popup::Popup(QWidget *parent)
    : QComboBox(parent)
{
    setMouseTracking(true);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    view()->setMouseTracking(true);
    connect(this, &QComboBox::activated, this, &Popup::userPicked);
}

void Popup::addRow(const QString &text)
{
    insertRow(count(), text);
}

void Popup::insertRow(int position, const QString &text)
{
    // QComboBox selects row 0 when the first row arrives; the selection
    // must stay what it was.
    const QSignalBlocker blocker(this);
    const bool wasEmptySelection = currentIndex() < 0;
    insertItem(position, shownText(text));
    if (wasEmptySelection)
        setCurrentIndex(-1);
}

void Popup::addRows(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const QSignalBlocker blocker(this);
    const bool wasEmptySelection = currentIndex() < 0;
    QStringList shown;
    shown.reserve(texts.size());
    for (const QString &text : texts)
        shown.append(shownText(text));
    insertItems(count(), shown);
    if (wasEmptySelection)
        setCurrentIndex(-1);
}

void Popup::deleteAllRows()
{
    const QSignalBlocker blocker(this);
    clear();
}

void Popup::setListIndex(int row)
{
    if (selectQuietly(row))
        runChange();
}

void Popup::setListIndexQuietly(int row)
{
    (void)selectQuietly(row); // a row that does not exist is simply not selected
}

bool Popup::selectQuietly(int row)
{
    if (row < -1 || row >= count())
        return false;
    const QSignalBlocker blocker(this);
    setCurrentIndex(row);
    return true;
}

void Popup::wheelEvent(QWheelEvent *event)
{
    // Scrolling the page past a popup must not step through its rows.
    event->ignore();
}

void Popup::userPicked(int)
{
    runChange();
}

void Popup::runChange()
{
    emit changed();
}

bool Popup::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Enter:
        m_pointerOver = true;
        emit mouseMove();
        break;
    case QEvent::Leave:
        // Opening the list moves the pointer over the list, not away.
        if (watched == this && !view()->isVisible()) {
            m_pointerOver = false;
            emit mouseExit();
        }
        break;
    default:
        break;
    }
    return QComboBox::eventFilter(watched, event);
}

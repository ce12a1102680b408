#include "platform/fields.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>

#include <limits>

namespace keys {

QChar characterOf(const QKeyEvent *event)
{
    // Shortcuts with Ctrl or Alt belong to the menus and the editors.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (event->key()) {
    case Qt::Key_Enter: return Enter;
    case Qt::Key_Return: return Return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Tab;
    case Qt::Key_Up: return Up;
    case Qt::Key_Down: return Down;
    case Qt::Key_Left: return QChar(28);
    case Qt::Key_Right: return QChar(29);
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Delete: return QChar(127);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace keys

namespace {
QString withCarriageReturns(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(u'\n', u'\r');
    text.replace(QChar::ParagraphSeparator, u'\r');
    text.replace(QChar::LineSeparator, u'\r');
    return text;
}

QString withNewlines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Offers a key to the field's handlers; true when one consumed it.
template <class Field>
bool handleKey(Field &field, QKeyEvent *event)
{
    const QChar key = keys::characterOf(event);
    if (key.isNull())
        return false;
    bool consumed = false;
    emit field.keyDown(key, &consumed);
    if (consumed)
        event->accept();
    return consumed;
}

bool isTabPress(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

// Focus that only moves to a popup's list, and back, is not a change of field.
bool countsAsFocusChange(const QFocusEvent *event)
{
    return event->reason() != Qt::PopupFocusReason;
}

} // namespace

bool FieldHandlers::textChangedSinceLastSeen(const QString &now)
{
    if (now == m_lastText)
        return false;
    m_lastText = now;
    return true;
}

bool FieldHandlers::takeTabAsKey(QEvent *event, const std::function<void(QKeyEvent *)> &keyPress)
{
    if (!isTabPress(event))
        return false;
    keyPress(static_cast<QKeyEvent *>(event));
    return true;
}

TextField::TextField(QWidget *parent)
    : QLineEdit(parent)
{
    // QLineEdit cuts text past 32,767 characters without a word; a card's
    // headline from a register or a document may be longer.
    setMaxLength(std::numeric_limits<int>::max());
    setMouseTracking(true);
    connect(this, &QLineEdit::textChanged, this, &TextField::textMayHaveChanged);
}

QString TextField::fieldText() const
{
    return withCarriageReturns(text());
}

void TextField::setFieldText(const QString &text)
{
    setText(text);
}

void TextField::select(int start, int length)
{
    const int size = static_cast<int>(text().size());
    start = qBound(0, start, size);
    length = qBound(0, length, size - start);
    setSelection(start, length);
}

void TextField::clearUndoHistory()
{
    // QLineEdit forgets its history when its text is set, even to the same.
    const int cursor = cursorPosition();
    setText(text());
    setCursorPosition(cursor);
}

int TextField::selStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TextField::textMayHaveChanged()
{
    if (textChangedSinceLastSeen(text()))
        emit textChange();
}

bool TextField::event(QEvent *event)
{
    return takeTabAsKey(event, [this](QKeyEvent *key) { keyPressEvent(key); }) || QLineEdit::event(event);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(*this, event))
        return;
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return;
    QLineEdit::keyPressEvent(event);
}

void TextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (countsAsFocusChange(event))
        emit gotFocus();
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (countsAsFocusChange(event))
        emit lostFocus();
}

void TextField::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    QLineEdit::mouseMoveEvent(event);
}

void TextField::leaveEvent(QEvent *event)
{
    emit mouseExit();
    QLineEdit::leaveEvent(event);
}

namespace {
bool hasUnbrokenRun(QStringView text, qsizetype length)
{
    qsizetype run = 0;
    for (const QChar ch : text) {
        run = ch.isSpace() ? 0 : run + 1;
        if (run >= length)
            return true;
    }
    return false;
}
} // namespace

TextArea::TextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TextArea::textMayHaveChanged);
}

QString TextArea::fieldText() const
{
    // The raw text keeps non-breaking spaces, which toPlainText() flattens.
    return withCarriageReturns(document()->toRawText());
}

void TextArea::setFieldText(const QString &text)
{
    chooseWrapFor(text, true);
    setPlainText(withNewlines(text));
}

void TextArea::insertText(const QString &text)
{
    chooseWrapFor(text, false);
    insertPlainText(withNewlines(text));
}

void TextArea::chooseWrapFor(QStringView text, bool replacesAll)
{
    // Wrapping at word boundaries costs time quadratic in the length of a
    // run without a break (a pasted blob, an encoded picture): a megabyte
    // would freeze the window for minutes. Text holding such a run wraps
    // anywhere instead, which stays linear; prose keeps its word wrap.
    // Chosen before the text goes in, so it is laid out only once.
    if (hasUnbrokenRun(text, LongestWrappedRun)) {
        setWordWrapMode(QTextOption::WrapAnywhere);
    } else if (replacesAll && wordWrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
        // Emptied first: a new mode lays out again what is there, and the
        // text shown so far held such a run. The change handler sees only
        // the new text.
        const QSignalBlocker quiet(this);
        clear();
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}

void TextArea::select(int start, int length)
{
    QTextCursor cursor = textCursor();
    const int size = document()->characterCount() - 1;
    start = qBound(0, start, size);
    length = qBound(0, length, size - start);
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

int TextArea::selStart() const
{
    return textCursor().selectionStart();
}

int TextArea::selLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TextArea::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void TextArea::setTextStyle(const QString &family, int pointSize)
{
    QFont font(family);
    font.setPointSize(pointSize);
    // A new font lays the whole text out again; the same one need not.
    if (font != this->font())
        setFont(font);
}

void TextArea::textMayHaveChanged()
{
    // QPlainTextEdit reports format changes too; only the text counts.
    if (textChangedSinceLastSeen(document()->toRawText()))
        emit textChange();
}

bool TextArea::event(QEvent *event)
{
    return takeTabAsKey(event, [this](QKeyEvent *key) { keyPressEvent(key); }) || QPlainTextEdit::event(event);
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(*this, event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    if (countsAsFocusChange(event))
        emit gotFocus();
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (countsAsFocusChange(event))
        emit lostFocus();
}

bool TextArea::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        emit mouseMove(at.x(), at.y());
    } else if (event->type() == QEvent::Leave) {
        emit mouseExit();
    }
    return QPlainTextEdit::viewportEvent(event);
}

void TextArea::insertFromMimeData(const QMimeData *source)
{
    // Pasted CR LF would otherwise become two line breaks.
    if (source->hasText())
        insertText(withCarriageReturns(source->text()));
}

void TextArea::clearUndoHistory()
{
    document()->clearUndoRedoStacks();
}

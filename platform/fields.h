#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

// What the key handlers of the fields receive: one character, with the
// control keys the program cares about mapped to their classic codes.
namespace keys {
inline constexpr QChar Enter{3};
inline constexpr QChar Tab{9};
inline constexpr QChar Return{13};
inline constexpr QChar Up{30};
inline constexpr QChar Down{31};
// The key as one character; a null QChar for keys the handlers never see.
QChar characterOf(const QKeyEvent *event);
} // namespace keys

// Handlers shared by both kinds of field. Text set by code runs the change
// handler, nested, exactly when the text actually changes, just as an edit
// by the user does.
struct FieldHandlers {
    std::function<void()> onTextChange;
    std::function<bool(QChar)> onKeyDown; // true: the key is consumed
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;
    std::function<void(int, int)> onMouseMove;
    std::function<void()> onMouseExit;

protected:
    // Runs the change handler when the text differs from the one it saw
    // last: the widgets also signal changes that leave the text as it was.
    void reportTextChange(const QString &now);
    // Tab is a key like any other in a field: a Tab press goes to
    // `keyPress`, where the handlers decide where the focus goes, instead
    // of moving the focus. True when the event was one.
    static bool takeTabAsKey(QEvent *event, const std::function<void(QKeyEvent *)> &keyPress);

private:
    QString m_lastText;
};

// A one-line field. Line breaks in its text read as CR.
class TextField : public QLineEdit, public FieldHandlers
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextField)

public:
    explicit TextField(QWidget *parent = nullptr);

    QString fieldText() const;
    void setFieldText(const QString &text);
    // A start outside the text (-1 included) is clipped to it.
    void select(int start, int length);
    int selStart() const;
    int selLength() const { return static_cast<int>(selectedText().size()); }
    // Text set by code is no step the user can undo.
    void clearUndoHistory();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void textMayHaveChanged();
};

// A multi-line plain text area. Line breaks in its text are CR, as in a card.
class TextArea : public QPlainTextEdit, public FieldHandlers
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextArea)

public:
    explicit TextArea(QWidget *parent = nullptr);

    QString fieldText() const;
    void setFieldText(const QString &text);
    // Replaces the selection (or inserts at the insertion point).
    void insertText(const QString &text);
    void select(int start, int length);
    void setInsertionPoint(int position) { select(position, 0); }
    int selStart() const;
    int selLength() const;
    void scrollToTop();
    void clearUndoHistory();
    // Font for text typed or inserted from now on; the area is unstyled,
    // so this is the font of all of its text.
    void setTextStyle(const QString &family, int pointSize);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Longer runs without a space or line break switch to wrapping anywhere.
    static constexpr qsizetype LongestWrappedRun = 1000;
    void chooseWrapFor(QStringView text, bool replacesAll);
    void textMayHaveChanged();
};

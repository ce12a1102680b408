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

// What both kinds of field share. Each signals, through direct
// connections, so handlers nest: text set by code signals textChange before
// the setter returns, exactly when the text actually changes, just as an
// edit by the user does. keyDown hands over one character; a handler that
// consumes the key sets *consumed.
struct FieldHandlers {
protected:
    // Whether the text differs from the one seen last: the widgets also
    // signal changes that leave the text as it was.
    bool textChangedSinceLastSeen(const QString &now);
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

signals:
    void textChange();
    void keyDown(QChar key, bool *consumed);
    void gotFocus();
    void lostFocus();
    void mouseMove(int x, int y);
    void mouseExit();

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

signals:
    void textChange();
    void keyDown(QChar key, bool *consumed);
    void gotFocus();
    void lostFocus();
    void mouseMove(int x, int y);
    void mouseExit();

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

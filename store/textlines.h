#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// Line-oriented Mac OS Roman text, as the register and preferences files hold it.
namespace textlines {

// The terminator written after every line. CR keeps a line break at the
// end of a card: CR LF read as one line end would swallow it.
inline constexpr char Terminator = '\r';

// Splits at CR, LF or CR LF. A terminator at the very end makes no further
// line; a last line without one still counts; an empty text has no lines.
QList<QStringView> split(QStringView text);

// Reads lines one at a time from bytes already in memory.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes);
    bool atEnd() const { return m_pos >= m_lines.size(); }
    // The next line, or an empty text at the end.
    QString readText();

private:
    QString m_text;
    QList<QStringView> m_lines;
    qsizetype m_pos = 0;
};

// Appends one line in Mac OS Roman followed by the terminator.
void writeText(QByteArray &out, QStringView line, QString *unmappable = nullptr);

} // namespace textlines

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace wordtext {

// Watches the bytes of an XML part on their way to QXmlStreamReader, which
// is fed a block at a time and scans a token that spans blocks again from
// its start with each block: a tag, comment or other markup may hold no
// more than a bound, and a tag no more attributes than a bound (the reader
// compares each attribute's name with all before it). A long run of text,
// which the reader hands over only whole, is cut by empty comments into
// pieces it hands over one by one.
class MarkupScanner
{
public:
    // The longest markup token any document needs, in bytes.
    static constexpr qsizetype TokenLimit = 1024 * 1024;
    static constexpr int AttributeLimit = 256;
    // How much text goes between two cuts, in bytes.
    static constexpr qsizetype TextPiece = 64 * 1024;

    // Appends `block` to `out`, cut where text runs long; false, with the
    // reason in problem(), when the markup passes a bound: `out` then ends
    // before the unit that passed it.
    bool scan(QByteArrayView block, QByteArray &out);
    const QString &problem() const { return m_problem; }

private:
    enum class State { Start, Text, Reference, Open, Tag, Quoted, Comment, CData, Instruction, Declaration };

    void findEncoding(QByteArrayView block);
    qsizetype plainBytes(QByteArrayView block, qsizetype from);
    char32_t unitAt(QByteArrayView block, qsizetype at) const;
    bool take(char32_t unit);
    void startMarkup(char32_t unit);
    void endMarkup();
    void open(char32_t unit);
    bool safeToCut(char32_t unit) const;
    void appendCut(QByteArray &out) const;

    State m_state = State::Start;
    // Bytes per unit scanned: 1 for UTF-8, 2 for UTF-16; big-endian or not.
    int m_width = 1;
    bool m_bigEndian = false;
    qsizetype m_tokenLength = 0;
    int m_attributes = 0;
    qsizetype m_textLength = 0;
    char32_t m_quote = 0;
    char32_t m_previous = 0;
    char32_t m_beforePrevious = 0;
    int m_brackets = 0;
    // What follows "<!" so far, to tell a comment from CDATA and the rest.
    QByteArray m_opening;
    QString m_problem;
};

} // namespace wordtext

#pragma once

// Word documents made from scratch for tests and benchmarks: a compound
// file written with libgsf's OLE2 writer and a ZIP with its ZIP writer,
// holding just the structures a reader of the text needs.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace wordfiles {

// Property changes ("sprms") of a .doc's characters and paragraphs, each
// with the operand Word stores beside it.
namespace sprm {
// Tracked changes, with the author and time Word records with each mark.
QByteArray deleted();
QByteArray inserted();
QByteArray bold();
// Insert → Symbol: the character of a font of the font table, shown in
// place of the "(" stored in the text.
QByteArray symbol(quint16 font, char16_t character);
// The font (index in the font table) of ordinary characters.
QByteArray font(quint16 font);
// A paragraph of list `list` (1-based, as lists are numbered in the file)
// at `level` (0-8), with tab stops as Word writes them beside it.
QByteArray listItem(quint16 list, quint8 level);
QByteArray inTable();
// The paragraph that ends a table row: only its row mark.
QByteArray tableRowEnd();
// A paragraph in a cell of a table inside a table's cell, and the mark
// that ends a row of that inner table.
QByteArray nestedCell();
QByteArray nestedTableRowEnd();
} // namespace sprm

// One run of characters of a .doc, stored as Windows-1252 or UTF-16, with
// the character properties of all of its characters.
struct Piece {
    Piece() = default;
    Piece(const QString &characters, bool wide = false, const QByteArray &characterProperties = {})
        : text(characters), utf16(wide), properties(characterProperties)
    {
    }
    QString text;
    bool utf16 = false;
    QByteArray properties;
};

// One level of a list: its first number, number format (0 decimal, 1 and
// 2 upper and lower roman, 3 and 4 upper and lower letter, 23 bullet, 255
// none), its label with the numbers of levels 1-9 as the characters
// U+0000 to U+0008, the properties of the label's characters and what
// follows the label (0 tab, 1 space, 2 nothing).
struct ListLevel {
    int start = 1;
    quint8 format = 0;
    QString label;
    QByteArray properties;
    quint8 follow = 0;
};

struct List {
    // One level: a simple list; otherwise nine.
    QList<ListLevel> levels;
    // The first number of level 1 where the document uses the list, when
    // it starts again at another number (-1: none).
    int startAgainAt = -1;
};

struct Doc {
    QList<Piece> pieces;
    // Characters stored after the main text (notes, headers, text boxes):
    // not its text.
    QString afterMainText;
    // Properties of the paragraphs of the main text, ended by CR or a
    // table's cell mark, in order; the paragraphs after the last listed
    // one have none.
    QList<QByteArray> paragraphs;
    QStringList fonts;
    QList<List> lists;
    bool encrypted = false;
    // Damage: the WordDocument stream cut to this many bytes (-1: whole),
    // and a piece's offset moved this far past the end of the stream.
    qsizetype cutWordDocumentTo = -1;
    bool pieceOffsetPastEnd = false;
    // The table stream stored under the name the header does not give.
    bool wrongTableStream = false;
};

QByteArray doc(const Doc &spec);
// A document of one piece.
QByteArray doc(const QString &text, bool utf16);

// A compound file of these streams.
QByteArray compound(const QList<QPair<QByteArray, QByteArray>> &streams);
// The compound file with the size its directory gives the stream `name`
// changed, as damage or a hostile hand leaves it.
QByteArray withStreamSize(QByteArray compoundFile, const QByteArray &name, quint32 size);
// A ZIP archive of these entries (paths with "/").
QByteArray zip(const QList<QPair<QByteArray, QByteArray>> &entries);
// A .docx whose word/document.xml has this body markup (inside w:body),
// and, when given, whose word/numbering.xml has this markup inside
// w:numbering and word/styles.xml this markup inside w:styles. All know the
// prefixes w, mc, wps, wp, a, v and w10.
QByteArray docx(const QString &bodyXml, const QString &numberingXml = {}, const QString &stylesXml = {});
// A .docx whose body markup is `before`, `unit` repeated `times` times and
// `after`, written without ever holding the whole: for markup far larger
// than the file.
QByteArray repeatedDocx(const QByteArray &before, const QByteArray &unit, qint64 times, const QByteArray &after);
// Body markup of plain paragraphs.
QString paragraphsXml(const QStringList &paragraphs);

} // namespace wordfiles

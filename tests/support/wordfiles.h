#pragma once

// Word documents made from scratch for tests and benchmarks: a compound
// file written with libgsf's OLE2 writer and a ZIP with its ZIP writer,
// holding just the structures a reader of the text needs.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace wordfiles {

// One run of characters of a .doc, stored as Windows-1252 or UTF-16.
struct Piece {
    QString text;
    bool utf16 = false;
};

struct Doc {
    QList<Piece> pieces;
    // Characters stored after the main text (notes, headers): not its text.
    QString afterMainText;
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
// A ZIP archive of these entries (paths with "/").
QByteArray zip(const QList<QPair<QByteArray, QByteArray>> &entries);
// A .docx whose word/document.xml has this body markup (inside w:body).
QByteArray docx(const QString &bodyXml);
// Body markup of plain paragraphs.
QString paragraphsXml(const QStringList &paragraphs);

} // namespace wordfiles

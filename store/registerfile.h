#pragma once

#include "store/cardstore.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The register file: every live card as one or more Mac OS Roman lines,
// the first holding the delta byte 0xC6.
namespace registerfile {

// The cards of a file in file order. A line with a delta starts a card;
// other lines continue it after a CR; lines before the first card are
// dropped. The cards keep the file's bytes: moved in, they are not copied.
EncodedCards split(QByteArray file);
// The same cards decoded.
QList<QString> parse(QByteArrayView file);

// A card whose characters the file cannot hold.
struct Unmappable {
    int slot = 0;
    QString headline;
    QString characters;
};

// The live cards of the store in slot order, each ended by the terminator.
QByteArray serialize(const CardStore &store, QList<Unmappable> *unmappable = nullptr);

} // namespace registerfile

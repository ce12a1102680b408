#include "store/registerfile.h"
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/textlines.h"

namespace registerfile {

QList<QString> parse(QByteArrayView bytes)
{
    const QString text = macroman::decode(bytes);
    QList<QString> cards;
    for (QStringView line : textlines::split(text)) {
        if (line.contains(card::Delta))
            cards.append(line.toString());
        else if (!cards.isEmpty())
            cards.last().append(card::LineBreak).append(line);
    }
    return cards;
}

namespace {
void findUnmappable(const CardStore &store, QList<Unmappable> *unmappable)
{
    for (int i = 1; i <= store.Poster; ++i) {
        const QString &cardString = store.Post[i];
        if (card::isRemoved(cardString))
            continue;
        QString characters;
        macroman::encode(cardString, &characters);
        if (!characters.isEmpty())
            unmappable->append({i, card::headline(cardString), characters});
    }
}
} // namespace

QByteArray serialize(const CardStore &store, QList<Unmappable> *unmappable)
{
    // One encoder pass over the whole register; only when it reports a
    // loss are the cards looked at one by one to name them.
    QString all;
    for (int i = 1; i <= store.Poster; ++i) {
        const QString &cardString = store.Post[i];
        if (card::isRemoved(cardString))
            continue;
        all += cardString;
        all += QChar::fromLatin1(textlines::Terminator);
    }
    QString lost;
    QByteArray bytes = macroman::encode(all, &lost);
    if (!lost.isEmpty() && unmappable)
        findUnmappable(store, unmappable);
    return bytes;
}

} // namespace registerfile

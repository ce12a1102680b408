#pragma once

#include "store/cardstore.h"
#include "store/versions.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The cards that previous versions of a register hold and the register no
// longer does: what a user can put back, card by card.
namespace versionedcards {

// A card of some previous version that the register lacks.
struct Card {
    enum class Since {
        Removed, // no card of this headline is in the register
        Changed, // a card of this headline is, with another text
    };
    QString headline;
    QString text;
    // The kept time of the newest version holding the card: until then the
    // register held it.
    QDateTime lastHeld;
    Since since = Since::Removed;
};

// The cards of one previous version, as its file holds them.
struct Version {
    QDateTime kept;
    EncodedCards cards;
};

// Every card of `versions` (newest first) that `store` does not hold,
// headline and text alike, once each, in the order of the newest version
// holding it. Costs one hash per card of the versions and the store.
QList<Card> missing(const CardStore &store, const QList<Version> &versions);

// The same for the versions a register has on disk; versions that cannot
// be read count as holding no cards, and their number comes back in
// `unreadable`.
QList<Card> missingFromVersions(const CardStore &store, const QList<PreviousVersions::Version> &versions,
                                int *unreadable = nullptr);

} // namespace versionedcards

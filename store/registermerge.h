#pragma once

#include "store/cardstore.h"

#include <QList>
#include <QString>
#include <QStringList>

// Three-way merge of a register's cards, for when another program changed
// the file while the window held cards not yet written. This window's new,
// changed and removed cards are applied onto the file's cards as they are
// now, so that neither side's work is lost.
//
// Cards are card strings (headline, delta, text), live cards only. The three
// lists are:
//   base   - the cards of the bytes last read or written
//            (registerfile::parse of those bytes);
//   mine   - the cards in the window (liveCards of the store);
//   theirs - the cards of the file now (registerfile::parse of its bytes).
//
// Matching: a card equal in headline and text is the same card (duplicates
// count one for one). What is left is paired by headline (letter case
// ignored), then by text: such a pair is a changed card, and a card left
// unpaired was added or removed. Among several left-over cards sharing a
// headline or text, the most alike pair first. A wrong pairing can only move
// the mark below onto another of those cards; which cards the result holds
// does not depend on it.
//
// Rules, card by card:
//   changed or added on one side only  -> that side's card;
//   removed on one side, untouched     -> gone;
//   removed on one side, changed there -> the changed card (no change lost);
//   changed on both sides, differently -> both: the file's card, and right
//                                         after it this window's, marked;
//   the same change or addition on both sides -> once.
//
// Order: the file's order, this window's changes in place of the cards they
// change; this window's new cards, and its changes of cards the file no
// longer holds, come last in the window's order, as new cards do in a store.
//
// The 999-card limit: the file's own cards (or this window's changes in
// their place) always fit, since the file was read. The cards added to them
// (new cards, second copies, kept changes) fill the register up to
// CardStore::Capacity; those that do not fit go to `leftOver`, in order, and
// are named in the report. A caller with a non-empty `leftOver` writes those
// cards to a register of their own in the rescue folder
// (Register::rescueFolder()) before it adopts `cards`, and passes that file's
// path to describe(); if it cannot write them it must not adopt the merge.
namespace registermerge {

// Added to the end of the headline of this window's copy of a card changed
// on both sides. A headline suffix shows in the headline list and the
// editor at once without moving the card to another tab, and every
// character of it is in Mac OS Roman (the bullet is 0xA5). A headline that
// already ends with it is not marked again, so repeated merges never grow it.
inline constexpr QStringView Mark = u" \u2022 mine";

// The card string with Mark at the end of its headline, once.
QString markedAsMine(const QString &cardString);

// What the merge did, by headline, for the message to the user.
struct Report {
    // From the window, applied onto the file's cards.
    QStringList added;
    QStringList changed;
    QStringList removed;
    // From the file, kept.
    QStringList addedThere;
    QStringList changedThere;
    QStringList removedThere;
    // Changed on both sides: the file's card kept, and the window's marked
    // beside it.
    QStringList keptTwice;
    // Removed in the window but changed in the file: the file's card kept.
    QStringList removalKeptBack;
    // Changed in the window but removed in the file: the window's card kept.
    QStringList removalThereKeptBack;
    // Cards that do not fit into the register; see Result::leftOver.
    QStringList leftOver;

    // Whether nothing at all differs between the three.
    bool isEmpty() const;
};

struct Result {
    // The merged register in store order, at most CardStore::Capacity cards,
    // ready for CardStore::fill.
    QList<QString> cards;
    // Cards that did not fit, in order; empty when all fit.
    QList<QString> leftOver;
    Report report;

    bool fits() const { return leftOver.isEmpty(); }
};

Result merge(const QList<QString> &base, const QList<QString> &mine, const QList<QString> &theirs);

// The store's live cards in slot order: the window's side of a merge.
QList<QString> liveCards(const CardStore &store);

// The report in words, for a message box: what was merged and what was
// kept twice. `leftOverAt` names the file the left-over cards went to.
QString describe(const Report &report, const QString &leftOverAt = QString());

} // namespace registermerge

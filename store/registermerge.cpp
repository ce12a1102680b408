/*
 * Merges three lists of card strings (a base and two sides that each descend from it) into one
 * register and a report of what happened. Each side is first paired with the base by pairCards:
 * identical cards, then cards sharing a case-folded headline, then cards sharing a non-empty text.
 * Merger then walks the file's cards in order, notes base cards the file dropped, and appends the
 * window's new and kept cards last. cut() caps the result at CardStore::Capacity, and describe()
 * turns the Report into message lines.
 */
#include "store/registermerge.h"
#include "store/cardstring.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <optional>
#include <tuple>

namespace registermerge {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RegisterMerge", text);
}

// Groups of left-over cards larger than this (product of both sides) are
// paired in order instead of by likeness, which costs a comparison a pair.
constexpr qsizetype LikenessLimit = 256;

// How one side's cards descend from the base's.
struct Pairing {
    QList<int> partner; // per base card: its card on the side, -1 if removed
    QList<int> origin;  // per side card: its base card, -1 if added

    Pairing(qsizetype baseSize, qsizetype sideSize)
        : partner(baseSize, -1)
        , origin(sideSize, -1)
    {
    }
    // Sets both directions at once, so partner and origin always mirror each other; every caller
    // pairs only a base card and a side card that are both still unpaired.
    void pair(int b, int s)
    {
        partner[b] = s;
        origin[s] = b;
    }
};

QList<QString> liveOnly(const QList<QString> &cards)
{
    // A lone delta is how a store marks a removed slot; the writer drops it.
    QList<QString> live;
    live.reserve(cards.size());
    for (const QString &cardString : cards) {
        if (!card::isRemoved(cardString))
            live.append(cardString);
    }
    return live;
}

void pairEqual(const QList<QString> &base, const QList<QString> &side, Pairing &pairing)
{
    // Base indices of each card string, last first, so takeLast() hands out
    // the earliest unpaired one.
    QHash<QString, QList<int>> unpaired;
    for (int b = int(base.size()) - 1; b >= 0; --b)
        unpaired[base[b]].append(b);
    // Duplicates pair in order: with "A" at base 0 and 3 and at side 1, 5 and 7, the list for "A"
    // is [3, 0], so side 1 gets 0, side 5 gets 3, and side 7 stays unpaired.
    for (int s = 0; s < side.size(); ++s) {
        const auto found = unpaired.find(side[s]);
        if (found != unpaired.end() && !found->isEmpty())
            pairing.pair(found->takeLast(), s);
    }
}

// Characters the two strings share at their start and end.
qsizetype likeness(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype prefix = 0;
    while (prefix < shorter && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The bound keeps the suffix from counting characters the prefix already took: "aa" against
    // "aaa" gives a prefix of 2 and no suffix, so 2 rather than 4.
    while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    return prefix + suffix;
}

void pairGroup(const QList<int> &bases, const QList<int> &sides, const QList<QString> &base,
               const QList<QString> &side, Pairing &pairing)
{
    // For example, 16 by 16 candidates are still compared by likeness, but 17 by 16 are paired by
    // position, lowest index with lowest index, leaving the extra base card unpaired.
    if (bases.size() * sides.size() > LikenessLimit) {
        for (qsizetype k = 0; k < std::min(bases.size(), sides.size()); ++k)
            pairing.pair(bases[k], sides[k]);
        return;
    }
    // Most alike first; ties in store order.
    QList<std::tuple<qsizetype, int, int>> candidates;
    for (const int b : bases) {
        for (const int s : sides)
            candidates.append({-likeness(base[b], side[s]), b, s});
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto &[negativeLikeness, b, s] : std::as_const(candidates)) {
        // A greedy pass: a pair is skipped once either of its cards has been taken by a better
        // candidate.
        if (pairing.partner[b] < 0 && pairing.origin[s] < 0)
            pairing.pair(b, s);
    }
}

// Pairs the cards still unpaired whose key is equal; a card without a key
// pairs with none.
template<typename KeyOf>
void pairByKey(const QList<QString> &base, const QList<QString> &side, Pairing &pairing, KeyOf keyOf)
{
    QHash<QString, QList<int>> baseGroups;
    for (int b = 0; b < base.size(); ++b) {
        if (pairing.partner[b] < 0) {
            if (std::optional<QString> key = keyOf(base[b]))
                baseGroups[*key].append(b);
        }
    }
    QHash<QString, QList<int>> sideGroups;
    for (int s = 0; s < side.size(); ++s) {
        if (pairing.origin[s] < 0) {
            if (std::optional<QString> key = keyOf(side[s]))
                sideGroups[*key].append(s);
        }
    }
    // Each unpaired card falls in at most one group, so the unspecified QHash iteration order
    // cannot change the pairing.
    for (auto group = baseGroups.cbegin(); group != baseGroups.cend(); ++group) {
        const auto sides = sideGroups.constFind(group.key());
        if (sides != sideGroups.cend())
            pairGroup(group.value(), sides.value(), base, side, pairing);
    }
}

Pairing pairCards(const QList<QString> &base, const QList<QString> &side)
{
    Pairing pairing(base.size(), side.size());
    // Exact matches go first so that an unchanged card is never taken by another card that merely
    // shares its headline; text pairing runs last, on what both earlier passes left.
    pairEqual(base, side, pairing);
    // The key is always present, so all cards with an empty headline form one group.
    pairByKey(base, side, pairing,
              [](const QString &c) { return std::optional<QString>(card::headline(c).toCaseFolded()); });
    // A headline changed over the same text; an empty text says nothing.
    pairByKey(base, side, pairing, [](const QString &c) {
        QString text = card::text(c);
        return text.isEmpty() ? std::nullopt : std::optional<QString>(std::move(text));
    });
    return pairing;
}

// Builds the merged list from the two pairings.
class Merger
{
public:
    // The references must outlive the Merger; merge() builds and runs it in one expression over
    // its own local lists.
    Merger(const QList<QString> &base, const QList<QString> &mine, const QList<QString> &theirs)
        : m_base(base)
        , m_mine(mine)
        , m_theirs(theirs)
        , m_ours(pairCards(base, mine))
        , m_their(pairCards(base, theirs))
        , m_keepMine(mine.size(), false)
    {
        // What the file holds that the base did not: the window's same
        // change or addition is then already there.
        for (int t = 0; t < theirs.size(); ++t) {
            // A multiset of the file's added or changed cards, counted per string; alreadyThere()
            // consumes it one copy at a time.
            if (changedThere(t))
                ++m_newThere[theirs[t]];
        }
    }

    Result run()
    {
        // Order matters: the removal pass must run before takeMineLast, because it sets
        // m_keepMine, which decides which of the window's changed cards go to the end.
        for (int t = 0; t < m_theirs.size(); ++t)
            takeTheirs(t);
        for (int b = 0; b < m_base.size(); ++b) {
            if (m_their.partner[b] < 0)
                removedThere(b);
        }
        for (int m = 0; m < m_mine.size(); ++m)
            takeMineLast(m);
        return cut();
    }

private:
    struct Entry {
        QString card;
        bool added = false; // a card beyond the file's own
    };

    bool changedThere(int t) const
    {
        const int b = m_their.origin[t];
        return b < 0 || m_theirs[t] != m_base[b];
    }
    bool changedHere(int m) const
    {
        const int b = m_ours.origin[m];
        return b < 0 || m_mine[m] != m_base[b];
    }
    // Whether the file already holds this new card of the window's.
    bool alreadyThere(const QString &cardString)
    {
        // Consuming a count means two identical window cards match only as many copies as the file
        // added or changed.
        const auto found = m_newThere.find(cardString);
        if (found == m_newThere.end() || *found == 0)
            return false;
        --*found;
        return true;
    }
    void put(const QString &cardString, bool added) { m_entries.append({cardString, added}); }

    void takeTheirs(int t)
    {
        const QString &theirs = m_theirs[t];
        const int b = m_their.origin[t];
        if (b < 0) {
            put(theirs, false);
            m_report.addedThere.append(card::headline(theirs));
            return;
        }
        const bool theyChanged = theirs != m_base[b];
        const int m = m_ours.partner[b];
        // The window removed this base card; the file's card survives only if the file changed it.
        if (m < 0) {
            if (theyChanged) {
                put(theirs, false);
                m_report.removalKeptBack.append(card::headline(theirs));
            } else {
                m_report.removed.append(card::headline(theirs));
            }
            return;
        }
        const QString &mine = m_mine[m];
        // Unchanged here means the file's card wins whether or not the file changed it; changed
        // only here means the window's card takes the file card's place.
        if (!changedHere(m)) {
            put(theirs, false);
            if (theyChanged)
                m_report.changedThere.append(card::headline(theirs));
        } else if (!theyChanged) {
            if (!alreadyThere(mine))
                put(mine, false);
            m_report.changed.append(card::headline(mine));
        } else {
            takeBothChanges(theirs, mine);
        }
    }

    void takeBothChanges(const QString &theirs, const QString &mine)
    {
        put(theirs, false);
        // The file's version goes first and the marked window copy right after it, flagged as
        // added so it counts against the room left in cut().
        const QString marked = markedAsMine(mine);
        // The file may hold this very change, or this window's marked copy
        // from an earlier merge.
        if (alreadyThere(mine) || alreadyThere(marked)) {
            m_report.changed.append(card::headline(mine));
            return;
        }
        put(marked, true);
        m_report.keptTwice.append(card::headline(mine));
    }

    void removedThere(int b)
    {
        const int m = m_ours.partner[b];
        // The card is gone from both sides, so there is nothing to keep or report.
        if (m < 0)
            return;
        if (changedHere(m)) {
            // The card is not put here; takeMineLast appends it at the end because the file has no
            // place for it.
            m_keepMine[m] = true;
            m_report.removalThereKeptBack.append(card::headline(m_mine[m]));
        } else {
            m_report.removedThere.append(card::headline(m_base[b]));
        }
    }

    void takeMineLast(int m)
    {
        const bool isNew = m_ours.origin[m] < 0;
        // A paired card that is not kept was already placed or dropped by takeTheirs.
        if (!isNew && !m_keepMine[m])
            return;
        const QString &mine = m_mine[m];
        if (alreadyThere(mine))
            return;
        put(mine, true);
        if (isNew)
            m_report.added.append(card::headline(mine));
    }

    // The file's own cards first, then the added ones while there is room.
    Result cut()
    {
        qsizetype own = 0;
        for (const Entry &entry : std::as_const(m_entries))
            own += entry.added ? 0 : 1;
        // Entries not flagged as added are the file's own count; only the remaining room goes to
        // added entries, never below zero.
        qsizetype room = std::max<qsizetype>(0, CardStore::Capacity - own);
        Result result;
        for (Entry &entry : m_entries) {
            // Short-circuiting decrements room only for added entries: if room is 9 and 12 added
            // entries come, the first 9 fit and the last 3 go to leftOver. The size check also
            // stops any entry once the list is full.
            const bool fits = result.cards.size() < CardStore::Capacity && (!entry.added || room-- > 0);
            if (fits) {
                result.cards.append(std::move(entry.card));
            } else {
                m_report.leftOver.append(card::headline(entry.card));
                result.leftOver.append(std::move(entry.card));
            }
        }
        // Entries and report are moved out, so run() gives a meaningful result only once per
        // Merger.
        result.report = std::move(m_report);
        return result;
    }

    const QList<QString> &m_base;
    const QList<QString> &m_mine;
    const QList<QString> &m_theirs;
    const Pairing m_ours;
    const Pairing m_their;
    QHash<QString, int> m_newThere;
    // The window's changes of cards the file no longer holds.
    QList<bool> m_keepMine;
    QList<Entry> m_entries;
    Report m_report;
};

// "“Apple”, “Pear” and 3 more"
QString nameList(const QStringList &headlines)
{
    constexpr qsizetype Shown = 8;
    QStringList names;
    // With 10 headlines, the first 8 are named and " and 2 more" follows.
    for (qsizetype i = 0; i < std::min(Shown, headlines.size()); ++i) {
        const QString &headline = headlines[i];
        names.append(headline.isEmpty() ? tr("a card without headline")
                                        : QStringLiteral("\u201C%1\u201D").arg(headline));
    }
    QString list = names.join(QStringLiteral(", "));
    if (headlines.size() > Shown)
        list += tr(" and %1 more").arg(headlines.size() - Shown);
    return list;
}

void addLine(QStringList &lines, const char *label, const QStringList &headlines)
{
    if (!headlines.isEmpty())
        lines.append(tr(label).arg(nameList(headlines)));
}

} // namespace

QString markedAsMine(const QString &cardString)
{
    QString headline = card::headline(cardString);
    // Every trailing mark is stripped before one is added, so "Plum • mine • mine" becomes "Plum •
    // mine".
    while (headline.endsWith(Mark))
        headline.chop(Mark.size());
    headline.append(Mark);
    const qsizetype delta = card::deltaIndex(cardString);
    // The rest from the delta onward keeps the delta and the text unchanged; a string without a
    // delta gets a bare Delta after the new headline.
    return headline + (delta < 0 ? QString(card::Delta) : cardString.mid(delta));
}

bool Report::isEmpty() const
{
    return added.isEmpty() && changed.isEmpty() && removed.isEmpty() && addedThere.isEmpty()
           && changedThere.isEmpty() && removedThere.isEmpty() && keptTwice.isEmpty() && removalKeptBack.isEmpty()
           && removalThereKeptBack.isEmpty() && leftOver.isEmpty();
}

Result merge(const QList<QString> &base, const QList<QString> &mine, const QList<QString> &theirs)
{
    // Removed slots are dropped from all three lists, so lone deltas never pair with each other or
    // count as added or removed cards.
    const QList<QString> b = liveOnly(base), m = liveOnly(mine), t = liveOnly(theirs);
    return Merger(b, m, t).run();
}

QList<QString> liveCards(const CardStore &store)
{
    QList<QString> cards;
    cards.reserve(store.PostCnt);
    // Slots are numbered from 1 up to and including Poster.
    for (int i = 1; i <= store.Poster; ++i) {
        if (!store.isRemoved(i))
            cards.append(store.Post[i]);
    }
    return cards;
}

QString describe(const Report &report, const QString &leftOverAt)
{
    QStringList lines;
    // This line is always present, so the description is never empty even when the report is.
    lines.append(tr("Your cards were merged with the file as the other program left it."));
    addLine(lines, QT_TRANSLATE_NOOP("RegisterMerge", "Your new cards: %1."), report.added);
    addLine(lines, QT_TRANSLATE_NOOP("RegisterMerge", "Your changes: %1."), report.changed);
    addLine(lines, QT_TRANSLATE_NOOP("RegisterMerge", "Your removals: %1."), report.removed);
    addLine(lines, QT_TRANSLATE_NOOP("RegisterMerge", "Added by the other program: %1."), report.addedThere);
    addLine(lines, QT_TRANSLATE_NOOP("RegisterMerge", "Changed by the other program: %1."), report.changedThere);
    addLine(lines, QT_TRANSLATE_NOOP("RegisterMerge", "Removed by the other program: %1."), report.removedThere);
    if (!report.keptTwice.isEmpty())
        lines.append(tr("Changed both by you and by the other program, so kept twice: %1. Your version is the card whose "
                        "headline ends in \u201C%2\u201D.")
                         .arg(nameList(report.keptTwice), Mark.trimmed()));
    addLine(lines, QT_TRANSLATE_NOOP("RegisterMerge", "You removed these, but the other program changed them, so they are kept: %1."), report.removalKeptBack);
    addLine(lines, QT_TRANSLATE_NOOP("RegisterMerge", "The other program removed these, but you changed them, so they are kept: %1."),
            report.removalThereKeptBack);
    if (!report.leftOver.isEmpty()) {
        QString full = tr("A register holds at most %1 cards; these did not fit: %2.")
                           .arg(CardStore::Capacity)
                           .arg(nameList(report.leftOver));
        // With no rescue path given, the sentence naming the file is left out.
        if (!leftOverAt.isEmpty())
            full += QLatin1Char(' ') + tr("They are in %1.").arg(leftOverAt);
        lines.append(full);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace registermerge

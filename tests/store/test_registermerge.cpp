// The three-way merge of a register's cards: a table of what each side did,
// the full register, the report, and random edits against a plain model.
#include "store/cardstore.h"
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/registerfile.h"
#include "store/registermerge.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {
// The mark as a user reads it, written out here rather than taken from the code.
const QString MarkText = QStringLiteral(" \u2022 mine");

// "Apple|red" is the card string Apple∆red.
QList<QString> cards(const QStringList &written)
{
    // s is taken by value, so replace changes a copy and written stays untouched.
    QList<QString> strings;
    for (QString s : written)
        strings.append(s.replace(QLatin1Char('|'), card::Delta));
    return strings;
}

// The card string with the mark at the end of its headline.
QString marked(const QString &cardString)
{
    // MarkText goes just before the first delta, for example Beet∆root becomes Beet • mine∆root.
    QString s = cardString;
    return s.insert(s.indexOf(card::Delta), MarkText);
}

QString numbered(const char *prefix, int n)
{
    // numbered("Card", 3) gives Card 3∆text.
    return QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(n) + card::Delta + QStringLiteral("text");
}
} // namespace

class TestRegisterMerge : public QObject
{
    Q_OBJECT

private slots:
    void mergesCardByCard_data();
    void mergesCardByCard();
    void markShowsOnceAndFitsTheFile();
    void fullRegisterLeavesTheRestOver_data();
    void fullRegisterLeavesTheRestOver();
    void reportNamesWhatWasMerged();
    void windowSideIsTheLiveCards();
    void randomEditsAgreeWithAPlainModel();
};

void TestRegisterMerge::mergesCardByCard_data()
{
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("mine");
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QStringList>("merged");
    // In these rows the file's cards come first in the file's order, mine's additions follow, and
    // when both sides changed one card differently, theirs stays and mine follows it with the
    // mark.
    const QStringList abc{"Apple|red", "Beet|root", "Corn|yellow"};

    QTest::newRow("identical sides") << abc << abc << abc << abc;
    QTest::newRow("empty base, nothing anywhere") << QStringList() << QStringList() << QStringList() << QStringList();
    QTest::newRow("empty base, both add")
        << QStringList() << QStringList{"Mine|1"} << QStringList{"Theirs|2"} << QStringList{"Theirs|2", "Mine|1"};
    // A card added on both sides appears once.
    QTest::newRow("empty base, the same card added on both sides")
        << QStringList() << QStringList{"Fig|x", "Kiwi|y"} << QStringList{"Fig|x"} << QStringList{"Fig|x", "Kiwi|y"};
    QTest::newRow("both add different cards")
        << abc << abc + QStringList{"Date|mine"} << abc + QStringList{"Elder|theirs"}
        << abc + QStringList{"Elder|theirs", "Date|mine"};
    QTest::newRow("different cards changed, each in its place")
        << abc << QStringList{"Apple|green", "Beet|root", "Corn|yellow"}
        << QStringList{"Apple|red", "Beet|root", "Corn|white"} << QStringList{"Apple|green", "Beet|root", "Corn|white"};
    QTest::newRow("the same card changed alike on both sides")
        << abc << QStringList{"Apple|red", "Beet|beet", "Corn|yellow"}
        << QStringList{"Apple|red", "Beet|beet", "Corn|yellow"} << QStringList{"Apple|red", "Beet|beet", "Corn|yellow"};
    QTest::newRow("the same card changed differently: kept twice, mine marked after theirs")
        << abc << QStringList{"Apple|red", "Beet|mine", "Corn|yellow"}
        << QStringList{"Apple|red", "Beet|theirs", "Corn|yellow"}
        << QStringList{"Apple|red", "Beet|theirs", "Beet • mine|mine", "Corn|yellow"};
    // Both versions stay, theirs first, and the already marked card gets no second mark.
    QTest::newRow("a card marked before is not marked again")
        << QStringList{"Beet|theirs", "Beet • mine|mine"} << QStringList{"Beet|theirs", "Beet • mine|mine 2"}
        << QStringList{"Beet|theirs", "Beet • mine|mine 3"}
        << QStringList{"Beet|theirs", "Beet • mine|mine 3", "Beet • mine|mine 2"};
    QTest::newRow("my marked copy already in the file is not added again")
        << QStringList{"Beet|root"} << QStringList{"Beet|mine"} << QStringList{"Beet|theirs", "Beet • mine|mine"}
        << QStringList{"Beet|theirs", "Beet • mine|mine"};
    QTest::newRow("removed in mine") << abc << QStringList{"Apple|red", "Corn|yellow"} << abc
                                     << QStringList{"Apple|red", "Corn|yellow"};
    QTest::newRow("removed in theirs") << abc << abc << QStringList{"Beet|root", "Corn|yellow"}
                                       << QStringList{"Beet|root", "Corn|yellow"};
    QTest::newRow("removed on both sides") << abc << QStringList{"Apple|red", "Beet|root"}
                                           << QStringList{"Apple|red", "Beet|root"}
                                           << QStringList{"Apple|red", "Beet|root"};
    // Each side's removal stands, so only Beet is left.
    QTest::newRow("different cards removed") << abc << QStringList{"Apple|red", "Beet|root"}
                                             << QStringList{"Beet|root", "Corn|yellow"} << QStringList{"Beet|root"};
    QTest::newRow("removed in mine, changed in theirs: the change stays")
        << abc << QStringList{"Apple|red", "Corn|yellow"} << QStringList{"Apple|red", "Beet|sugar", "Corn|yellow"}
        << QStringList{"Apple|red", "Beet|sugar", "Corn|yellow"};
    // A change beats a removal. When theirs removed the card, mine's changed card goes after every
    // card of the file.
    QTest::newRow("changed in mine, removed in theirs: the change stays, last")
        << abc << QStringList{"Apple|red", "Beet|sugar", "Corn|yellow"} << QStringList{"Apple|red", "Corn|yellow"}
        << QStringList{"Apple|red", "Corn|yellow", "Beet|sugar"};
    QTest::newRow("headline changed in mine") << abc << QStringList{"Apple|red", "Beetroot|root", "Corn|yellow"}
                                              << abc << QStringList{"Apple|red", "Beetroot|root", "Corn|yellow"};
    QTest::newRow("headline changed in mine, text in theirs")
        << abc << QStringList{"Apple|red", "Beetroot|root", "Corn|yellow"}
        << QStringList{"Apple|red", "Beet|roots", "Corn|yellow"}
        << QStringList{"Apple|red", "Beet|roots", "Beetroot • mine|root", "Corn|yellow"};
    // A change in letter case alone counts as a headline change, so mine's card is kept separately
    // and marked.
    QTest::newRow("headline letter case changed in mine, text in theirs")
        << abc << QStringList{"apple|red", "Beet|root", "Corn|yellow"}
        << QStringList{"Apple|ripe", "Beet|root", "Corn|yellow"}
        << QStringList{"Apple|ripe", "apple • mine|red", "Beet|root", "Corn|yellow"};
    QTest::newRow("headline changed in theirs, text in mine")
        << abc << QStringList{"Apple|red", "Beet|mine", "Corn|yellow"}
        << QStringList{"Apple|red", "Chard|root", "Corn|yellow"}
        << QStringList{"Apple|red", "Chard|root", "Beet • mine|mine", "Corn|yellow"};
    // Of two cards with one headline, mine removed the first and changed
    // the second; pairing in order would take the change for the first.
    QTest::newRow("duplicate headlines: the alike card is the changed one")
        << QStringList{"Note|buy milk", "Note|call Bo"} << QStringList{"Note|call Bo at six"}
        << QStringList{"Note|buy oat milk", "Note|call Bo"} << QStringList{"Note|buy oat milk", "Note|call Bo at six"};
    QTest::newRow("duplicate headlines both changed, one in both places")
        << QStringList{"Note|a", "Note|b"} << QStringList{"Note|a1", "Note|b1"} << QStringList{"Note|a2", "Note|b"}
        << QStringList{"Note|a2", "Note • mine|a1", "Note|b1"};
    // Duplicates are counted one by one: mine dropped one of two identical cards and theirs left
    // both, so one stays.
    QTest::newRow("duplicate cards: one of two removed")
        << QStringList{"X|1", "X|1"} << QStringList{"X|1"} << QStringList{"X|1", "X|1"} << QStringList{"X|1"};
    // Base has two; mine added one and theirs removed one, so two remain.
    QTest::newRow("duplicate cards: one added, one removed there")
        << QStringList{"X|1", "X|1"} << QStringList{"X|1", "X|1", "X|1"} << QStringList{"X|1"}
        << QStringList{"X|1", "X|1"};
    QTest::newRow("a card moved in theirs keeps theirs' order")
        << abc << QStringList{"Apple|red", "Beet|root", "Corn|sweet"}
        << QStringList{"Corn|yellow", "Apple|red", "Beet|root"} << QStringList{"Corn|sweet", "Apple|red", "Beet|root"};
}

void TestRegisterMerge::mergesCardByCard()
{
    QFETCH(QStringList, base);
    QFETCH(QStringList, mine);
    QFETCH(QStringList, theirs);
    QFETCH(QStringList, merged);
    const registermerge::Result result = registermerge::merge(cards(base), cards(mine), cards(theirs));
    QCOMPARE(result.cards, cards(merged));
    // fits() is true when no card was left over.
    QVERIFY(result.fits());
}

void TestRegisterMerge::markShowsOnceAndFitsTheFile()
{
    const QString plain = card::compose(QStringLiteral("Apple"), QStringLiteral("red\rround"));
    const QString once = registermerge::markedAsMine(plain);
    QCOMPARE(once, QStringLiteral("Apple") + MarkText + card::Delta + QStringLiteral("red\rround"));
    // Marking a card that is already marked changes nothing.
    QCOMPARE(registermerge::markedAsMine(once), once);
    // The card stays under its tab, and the file holds every character.
    QCOMPARE(card::tabOf(once), card::tabOf(plain));
    // The mark only uses characters the file can hold.
    QCOMPARE(macroman::unmappable(once), QString());
    CardStore store;
    QVERIFY(store.fill(QList<QString>{once}));
    QCOMPARE(registerfile::parse(registerfile::serialize(store)), QList<QString>{once});
}

void TestRegisterMerge::fullRegisterLeavesTheRestOver_data()
{
    QTest::addColumn<int>("baseSize");
    QTest::addColumn<QStringList>("mineChanges"); // "add" or "change"
    QTest::addColumn<int>("leftOver");
    // The rows imply room for 999 cards: 997 base cards, plus theirs' one new card, plus two of
    // mine gives 1000, which is one too many.
    QTest::newRow("two new cards, room for one") << 997 << QStringList{"add", "add"} << 1;
    QTest::newRow("exactly full") << 997 << QStringList{"add"} << 0;
    // 998 base cards plus theirs' addition fill 999 slots, and the differing change to Card 0 adds
    // a marked copy, which is one too many.
    QTest::newRow("a card kept twice in a full register") << 998 << QStringList{"change"} << 1;
}

void TestRegisterMerge::fullRegisterLeavesTheRestOver()
{
    QFETCH(int, baseSize);
    QFETCH(QStringList, mineChanges);
    QFETCH(int, leftOver);
    QList<QString> base;
    for (int i = 0; i < baseSize; ++i)
        base.append(numbered("Card", i));
    QList<QString> theirs = base;
    theirs.append(numbered("Theirs", 0));
    // Theirs changes Card 0 too, so a change in mine differs from it and yields a marked copy.
    theirs[0] = QStringLiteral("Card 0∆theirs");
    QList<QString> mine = base;
    for (int i = 0; i < mineChanges.size(); ++i) {
        if (mineChanges[i] == QLatin1String("add"))
            mine.append(numbered("Mine", i));
        else
            mine[0] = QStringLiteral("Card 0∆mine");
    }
    const registermerge::Result result = registermerge::merge(base, mine, theirs);

    QCOMPARE(result.leftOver.size(), qsizetype(leftOver));
    QCOMPARE(result.fits(), leftOver == 0);
    QVERIFY(result.cards.size() <= CardStore::Capacity);
    // Every card of the file is in the register; the window's go over.
    for (const QString &cardString : std::as_const(theirs))
        QVERIFY2(result.cards.contains(cardString), qPrintable(cardString));
    // Mine's new cards may land in the register or among the left-over cards, marked or not.
    const QList<QString> all = result.cards + result.leftOver;
    for (const QString &cardString : std::as_const(mine)) {
        if (!base.contains(cardString))
            QVERIFY2(all.contains(cardString) || all.contains(marked(cardString)),
                     qPrintable(cardString));
    }
    // The report lists a headline for every left-over card.
    QCOMPARE(result.report.leftOver.size(), result.leftOver.size());
    for (const QString &cardString : result.leftOver)
        QVERIFY(result.report.leftOver.contains(card::headline(cardString)));
}

void TestRegisterMerge::reportNamesWhatWasMerged()
{
    // Undone is removed in mine but changed in theirs. Kept is changed in mine but removed in
    // theirs. Both is changed on both sides, differently.
    const QList<QString> base =
        cards({"Same|0", "Changed|0", "Removed|0", "ChangedThere|0", "RemovedThere|0", "Both|0", "Undone|0", "Kept|0"});
    const QList<QString> mine = cards({"Same|0", "Changed|1", "ChangedThere|0", "RemovedThere|0", "Both|mine", "Kept|1",
                                       "New|1", "|no headline"});
    const QList<QString> theirs = cards({"Same|0", "Changed|0", "Removed|0", "ChangedThere|1", "Both|theirs",
                                         "Undone|1", "NewThere|1"});
    const registermerge::Report report = registermerge::merge(base, mine, theirs).report;

    // A card with an empty headline is reported as an empty string, in mine's order.
    QCOMPARE(report.added, (QStringList{"New", ""}));
    QCOMPARE(report.changed, QStringList{"Changed"});
    QCOMPARE(report.removed, QStringList{"Removed"});
    QCOMPARE(report.addedThere, QStringList{"NewThere"});
    QCOMPARE(report.changedThere, QStringList{"ChangedThere"});
    QCOMPARE(report.removedThere, QStringList{"RemovedThere"});
    QCOMPARE(report.keptTwice, QStringList{"Both"});
    QCOMPARE(report.removalKeptBack, QStringList{"Undone"});
    QCOMPARE(report.removalThereKeptBack, QStringList{"Kept"});
    QVERIFY(report.leftOver.isEmpty());

    const QString message = registermerge::describe(report, QStringLiteral("/rescue/Recipes"));
    // Each headline is named in curly quotes.
    for (const char *headline : {"New", "Changed", "Removed", "NewThere", "RemovedThere", "Both", "Undone", "Kept"})
        QVERIFY2(message.contains(QStringLiteral("\u201C%1\u201D").arg(QLatin1String(headline))), headline);
    // The message shows the mark without its leading space.
    QVERIFY(message.contains(MarkText.trimmed()));
    QVERIFY(message.contains(QStringLiteral("without headline")));
    QVERIFY(!message.contains(QStringLiteral("/rescue/Recipes"))); // nothing was left over

    registermerge::Report many;
    for (int i = 0; i < 30; ++i)
        many.leftOver.append(QStringLiteral("Card %1").arg(i));
    const QString full = registermerge::describe(many, QStringLiteral("/rescue/Recipes"));
    QVERIFY(full.contains(QStringLiteral("/rescue/Recipes")));
    QVERIFY(full.contains(QStringLiteral("999")));
    // With thirty left over, "22 more" means eight headlines are named, so Card 29 is not among
    // them.
    QVERIFY2(full.contains(QStringLiteral("22 more")), qPrintable(full));
    QVERIFY(!full.contains(QStringLiteral("Card 29")));

    // Three identical sides give an empty report.
    QVERIFY(registermerge::merge(base, base, base).report.isEmpty());
}

void TestRegisterMerge::windowSideIsTheLiveCards()
{
    CardStore store;
    QVERIFY(store.fill(cards({"A|1", "B|2", "C|3"})));
    store.remove(2);
    // liveCards skips removed slots.
    QCOMPARE(registermerge::liveCards(store), cards({"A|1", "C|3"}));
}

// The plain model: every card keeps who it is, so what each side did to it
// is known rather than guessed from the strings.
namespace {
// Records one side's edits: the did and now lists are indexed like the base, and cards holds the
// kept or changed cards in base order followed by the additions.
struct Side {
    enum class Did { Kept, Changed, Removed };
    QList<Did> did;        // per base card
    QList<QString> now;    // per base card, when changed
    QList<QString> added;
    QList<QString> cards;  // what the side holds, in its order
};

class Model
{
public:
    // A fixed seed makes every round repeatable.
    explicit Model(quint32 seed)
        : m_random(seed)
    {
    }

    QList<QString> makeBase()
    {
        QList<QString> base;
        // bounded excludes its upper end, so a base has 0 to 25 cards.
        const int n = m_random.bounded(0, 26);
        for (int i = 0; i < n; ++i)
            base.append(headline() + card::Delta + freshText());
        return base;
    }

    // Random edits; `copyFrom` lets this side make some of the other's very edits.
    Side edit(const QList<QString> &base, const Side *copyFrom)
    {
        Side side;
        for (int i = 0; i < base.size(); ++i) {
            // When copying is allowed, 20 of 100 rolls repeat the other side's edit to a card the
            // other side did not keep. Otherwise, for mine: rolls below 55 keep the card, 55 to 69
            // remove it, and the rest change it.
            const int roll = m_random.bounded(100);
            if (copyFrom && copyFrom->did[i] != Side::Did::Kept && roll < 20) {
                side.did.append(copyFrom->did[i]);
                side.now.append(copyFrom->now[i]);
            } else if (roll < 55) {
                side.did.append(Side::Did::Kept);
                side.now.append(base[i]);
            } else if (roll < 70) {
                side.did.append(Side::Did::Removed);
                side.now.append(QString());
            } else {
                side.did.append(Side::Did::Changed);
                side.now.append(changed(base[i]));
            }
            if (side.did[i] != Side::Did::Removed)
                side.cards.append(side.now[i]);
        }
        // Adds 0 to 3 new cards.
        for (int k = m_random.bounded(0, 4); k > 0; --k)
            side.added.append(headline() + card::Delta + freshText());
        // One time in four, the side repeats the other side's first addition, so the same card is
        // added on both sides.
        if (copyFrom && !copyFrom->added.isEmpty() && m_random.bounded(4) == 0)
            side.added.append(copyFrom->added.front());
        side.cards += side.added;
        // Another program may write the cards in any order.
        if (copyFrom && m_random.bounded(8) == 0)
            std::shuffle(side.cards.begin(), side.cards.end(), m_random);
        return side;
    }

private:
    QString headline()
    {
        // Case variants and an empty headline make duplicate headlines and case-only differences
        // common.
        static const QStringList pool{"Apple", "apple", "Pear", "Fig", "", "Plum"};
        return pool[m_random.bounded(int(pool.size()))];
    }
    QString freshText()
    {
        // The counter makes every text unique, so a changed card never matches the base or another
        // edit by chance.
        QString text = QStringLiteral("t%1").arg(++m_texts);
        if (m_random.bounded(4) == 0)
            text += QStringLiteral("\rsecond line");
        return text;
    }
    QString changed(const QString &cardString)
    {
        const QString h = card::headline(cardString), t = card::text(cardString);
        // There are three kinds of change: new text under the same headline; the headline with x
        // appended and the text kept; or a pool headline with y appended and new text.
        switch (m_random.bounded(3)) {
        case 0:
            return h + card::Delta + freshText();
        case 1:
            return h + QStringLiteral("x") + card::Delta + t;
        default:
            return headline() + QStringLiteral("y") + card::Delta + freshText();
        }
    }

    QRandomGenerator m_random;
    int m_texts = 0;
};

// What the merge must hold, marks aside: per base card by what both did,
// then both sides' additions, an addition made on both sides once.
QList<QString> expected(const QList<QString> &base, const Side &mine, const Side &theirs)
{
    using Did = Side::Did;
    QList<QString> out;
    for (int i = 0; i < base.size(); ++i) {
        const Did m = mine.did[i], t = theirs.did[i];
        // A card kept on both sides stays as it is in the base. A card kept on one side and
        // removed on the other adds nothing, so the removal stands.
        if (m == Did::Kept && t == Did::Kept)
            out.append(base[i]);
        // Theirs' change always stays, even when mine removed the card.
        if (t == Did::Changed)
            out.append(theirs.now[i]);
        // Mine's change stays unless theirs made the very same change, in which case it is counted
        // once.
        if (m == Did::Changed && !(t == Did::Changed && theirs.now[i] == mine.now[i]))
            out.append(mine.now[i]);
    }
    out += theirs.added;
    // Mine's addition that theirs also made is counted once.
    for (const QString &added : mine.added) {
        if (!theirs.added.contains(added))
            out.append(added);
    }
    // Sorted, because the comparison ignores order.
    std::sort(out.begin(), out.end());
    return out;
}

QString unmarked(const QString &cardString, bool *wasMarked)
{
    const qsizetype delta = cardString.indexOf(card::Delta);
    *wasMarked = cardString.left(delta).endsWith(MarkText);
    // Strips MarkText from the end of the headline and reports through wasMarked whether it was
    // there.
    return *wasMarked ? cardString.left(delta - MarkText.size()) + cardString.mid(delta) : cardString;
}

int headlineCount(const QList<QString> &cards, const QString &headline)
{
    return int(std::count_if(cards.begin(), cards.end(), [&](const QString &c) {
        // Headlines are compared without regard to letter case.
        return card::headline(c).compare(headline, Qt::CaseInsensitive) == 0;
    }));
}
} // namespace

void TestRegisterMerge::randomEditsAgreeWithAPlainModel()
{
    constexpr int Rounds = 10000;
    constexpr quint32 Seed = 20261214;
    Model model(Seed);
    for (int round = 0; round < Rounds; ++round) {
        const QList<QString> base = model.makeBase();
        const Side mine = model.edit(base, nullptr);
        // Theirs is made after mine, so it can copy some of mine's edits.
        const Side theirs = model.edit(base, &mine);
        const registermerge::Result result = registermerge::merge(base, mine.cards, theirs.cards);
        // The seed and round number in a failure message let the failing case be found again.
        const QByteArray where = QByteArray("seed ") + QByteArray::number(Seed) + " round " + QByteArray::number(round);

        QList<QString> got;
        QList<QString> markedCards;
        for (const QString &cardString : result.cards) {
            bool wasMarked = false;
            got.append(unmarked(cardString, &wasMarked));
            if (wasMarked)
                markedCards.append(got.back());
        }
        // Both sides are sorted, so they are compared as collections that may hold duplicates.
        std::sort(got.begin(), got.end());
        QVERIFY2(got == expected(base, mine, theirs), where.constData());

        // Only the window's own changes carry the mark, and a change made
        // on both sides under a headline no other card has is marked.
        for (int i = 0; i < base.size(); ++i) {
            const bool bothChanged = mine.did[i] == Side::Did::Changed && theirs.did[i] == Side::Did::Changed
                                     && mine.now[i] != theirs.now[i];
            const QString h = card::headline(base[i]);
            // The headline is unique in base, mine and theirs, and neither side renamed the card;
            // only then is mine's copy certain to be marked.
            const bool alone = headlineCount(base, h) == 1 && headlineCount(mine.cards, h) == 1
                               && headlineCount(theirs.cards, h) == 1 && card::headline(mine.now[i]) == h
                               && card::headline(theirs.now[i]) == h;
            if (bothChanged && alone)
                QVERIFY2(markedCards.contains(mine.now[i]), where.constData());
        }
        // Every marked card came from mine and was not in the base.
        for (const QString &cardString : std::as_const(markedCards))
            QVERIFY2(mine.cards.contains(cardString) && !base.contains(cardString), where.constData());
        // The file's cards keep the file's order.
        QList<QString> theirsInResult;
        for (const QString &cardString : result.cards) {
            if (theirs.cards.contains(cardString))
                theirsInResult.append(cardString);
        }
        QList<QString> theirsKept = theirs.cards;
        // The file's cards are filtered to those in the result, and the result must list them in
        // the same order.
        theirsKept.removeIf([&](const QString &c) { return !result.cards.contains(c); });
        QVERIFY2(theirsInResult == theirsKept, where.constData());
    }
}

QTEST_GUILESS_MAIN(TestRegisterMerge)
#include "test_registermerge.moc"

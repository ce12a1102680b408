// Which cards of a register's previous versions it no longer holds, without
// a window: removed or changed, when it last held them, and each once.
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/registerfile.h"
#include "store/versionedcards.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using versionedcards::Card;
// Registers Version with Qt's meta-type system, so that QList<Version> can serve as a QTest data
// column in missingCards_data.
Q_DECLARE_METATYPE(versionedcards::Version)

namespace {
const QChar D = card::Delta;

// Builds a card from its headline, the Delta character and its text. For example, ("Apple", "red")
// gives Apple, Delta, red.
QString cardString(const char *headline, const char *text)
{
    return QString::fromUtf8(headline) + D + QString::fromUtf8(text);
}

// Encodes each card with macroman::encode and ends it with lineEnd, so two cards give two encoded
// cards, each followed by "\r" unless told otherwise. An empty list gives empty bytes.
QByteArray fileOf(const QStringList &cards, const char *lineEnd = "\r")
{
    QByteArray bytes;
    for (const QString &card : cards)
        bytes += macroman::encode(card) + lineEnd;
    return bytes;
}

// Passes the file bytes through registerfile::split, as a file on disk would be read, so a row can
// vary its line ends.
versionedcards::Version version(const QDateTime &kept, const QStringList &cards, const char *lineEnd = "\r")
{
    return {kept, registerfile::split(fileOf(cards, lineEnd))};
}

// The store as the window holds it: cards read from a file, or typed.
CardStore readStore(const QStringList &cards)
{
    CardStore store;
    // fill reports failure when there are more cards than a register holds, and the test stops
    // there rather than compare a partial store.
    if (!store.fill(registerfile::split(fileOf(cards))))
        qFatal("more cards than a register holds");
    return store;
}

// Fills the store from the strings exactly as given, with no encoding or splitting in between.
CardStore typedStore(const QStringList &cards)
{
    CardStore store;
    if (!store.fill(QList<QString>(cards)))
        qFatal("more cards than a register holds");
    return store;
}

// Gives one line per card, headline|text|removed or changed|day of lastHeld, with the lines joined
// by newlines. An empty list gives an empty string.
QString summary(const QList<Card> &cards)
{
    QStringList lines;
    for (const Card &card : cards) {
        // The copy is needed because replace changes its string in place. Each "\r" in a text
        // shows as "/", so a card of several lines stays on one summary line.
        QString text = card.text;
        lines << QStringLiteral("%1|%2|%3|%4")
                     .arg(card.headline, text.replace(u'\r', u'/'),
                          card.since == Card::Since::Removed ? QStringLiteral("removed") : QStringLiteral("changed"),
                          card.lastHeld.toString(QStringLiteral("d")));
    }
    return lines.join(u'\n');
}

// Returns noon UTC on the given March day, so the "d" format prints the day alone; day(3) prints
// "3".
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 3, d), QTime(12, 0), Qt::UTC);
}
} // namespace

class TestVersionedCards : public QObject
{
    Q_OBJECT

private slots:
    void missingCards_data();
    void missingCards();
    void editedStoreMatchesItsFile();
    void versionsOnDisk();
};

void TestVersionedCards::missingCards_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::addColumn<QList<versionedcards::Version>>("versions");
    QTest::addColumn<QString>("expected");

    const QString apple = cardString("Apple", "red");
    const QString kiwi = cardString("Kiwi", "green");
    QTest::newRow("nothing missing") << QStringList{apple, kiwi}
                                     << QList{version(day(2), {apple}), version(day(1), {apple, kiwi})} << QString();
    // Kiwi is held on day 2 and on day 1, and the newer of the two, 2, is the day reported.
    QTest::newRow("removed, last held by the newest version holding it")
        << QStringList{apple} << QList{version(day(3), {apple}), version(day(2), {apple, kiwi}), version(day(1), {kiwi})}
        << QStringLiteral("Kiwi|green|removed|2");
    // APPLE shares Apple's headline apart from letter case, so Apple|red counts as changed rather
    // than removed.
    QTest::newRow("changed: same headline, other letter case, other text")
        << QStringList{cardString("APPLE", "green"), kiwi} << QList{version(day(1), {apple, kiwi})}
        << QStringLiteral("Apple|red|changed|1");
    // Two texts a headline had are two cards; each is listed once however
    // many versions hold it.
    QTest::newRow("each text once, newest first")
        << QStringList{cardString("Apple", "yellow")}
        << QList{version(day(4), {cardString("Apple", "yellow")}), version(day(3), {cardString("Apple", "green")}),
                 version(day(2), {cardString("Apple", "green"), kiwi}), version(day(1), {apple, kiwi})}
        << QStringLiteral("Apple|green|changed|3\nKiwi|green|removed|2\nApple|red|changed|1");
    // The day-2 version, written with "\r\n" line ends, must read as the very card the store
    // holds, so only day 1's one-line text is listed.
    QTest::newRow("lines of a card and the file's line ends")
        << QStringList{cardString("Note", "one\rtwo")}
        << QList{version(day(2), {cardString("Note", "one\rtwo")}, "\r\n"), version(day(1), {cardString("Note", "one")})}
        << QStringLiteral("Note|one|changed|1");
    // Apple is held twice in one version but is listed once, as removed, since the store is empty.
    QTest::newRow("empty register") << QStringList{} << QList{version(day(1), {apple, apple})}
                                    << QStringLiteral("Apple|red|removed|1");
}

// Runs each row against a store read from a file and against a typed store, and the two must give
// the same summary.
void TestVersionedCards::missingCards()
{
    QFETCH(QStringList, store);
    QFETCH(QList<versionedcards::Version>, versions);
    QFETCH(QString, expected);
    QCOMPARE(summary(versionedcards::missing(readStore(store), versions)), expected);
    QCOMPARE(summary(versionedcards::missing(typedStore(store), versions)), expected);
}

void TestVersionedCards::editedStoreMatchesItsFile()
{
    // A card typed with a character the file cannot hold is the card its
    // version holds with "?" in its place; a removed slot holds nothing.
    CardStore store = typedStore({cardString("Arrow", "left → right"), cardString("Gone", "x")});
    // Slots count from 1 here, so slot 2 is Gone and only Arrow remains.
    store.remove(2);
    const QList<Card> cards = versionedcards::missing(store, {version(day(2), {cardString("Arrow", "left ? right")}),
                                                              version(day(1), {cardString("Gone", "x")})});
    QCOMPARE(summary(cards), QStringLiteral("Gone|x|removed|1"));
}

void TestVersionedCards::versionsOnDisk()
{
    QTemporaryDir home;
    const PreviousVersions versions(home.filePath(QStringLiteral("versions")));
    const QString path = home.filePath(QStringLiteral("Recipes"));
    QVERIFY(versions.keepBytes(path, fileOf({cardString("Apple", "red")})));
    QThread::msleep(2); // versions of one millisecond have no order
    QVERIFY(versions.keepBytes(path, fileOf({cardString("Kiwi", "green")})));
    int unreadable = -1;
    // Starting at -1 means the check for 0 below shows that missingFromVersions set the count.
    QList<Card> cards =
        versionedcards::missingFromVersions(readStore({cardString("Kiwi", "green")}), versions.list(path), &unreadable);
    // Drops the day field, because these kept times come from the real clock rather than day().
    QCOMPARE(summary(cards).section(u'|', 0, 2), QStringLiteral("Apple|red|removed"));
    // list gives the newest first, so its last entry is the first keepBytes, the only version
    // holding Apple.
    QCOMPARE(cards.constFirst().lastHeld, versions.list(path).constLast().kept);
    QCOMPARE(unreadable, 0);

    // A version that cannot be read is counted, and the others still count.
    QFile::setPermissions(versions.list(path).constFirst().path, QFileDevice::Permissions());
    // Root reads the file despite its permissions, so the count would stay at 0.
    if (::geteuid() == 0)
        QSKIP("root reads any file");
    cards = versionedcards::missingFromVersions(readStore({}), versions.list(path), &unreadable);
    QCOMPARE(summary(cards).section(u'|', 0, 2), QStringLiteral("Apple|red|removed"));
    QCOMPARE(unreadable, 1);
}

QTEST_GUILESS_MAIN(TestVersionedCards)
#include "test_versionedcards.moc"

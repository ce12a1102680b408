// Random runs of storing, changing, removing and writing cards, with the
// clock jumping about, thinning at odd moments and another program writing
// the file now and then, checked against a plain model of what was written:
// every card ever in the file must still be in the file or in a previous
// version. The model knows nothing of the register's code: it builds the
// file's bytes itself and finds cards in files by their delta byte.
#include "store/register.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int StepsPerRun = 24;
constexpr char Delta = '\xC6';

// A card as its bytes in the file: headline, delta, text; ASCII only, so
// that the model needs no character conversion.
using CardBytes = QByteArray;

QByteArray fileOf(const QMap<int, CardBytes> &cards)
{
    QByteArray bytes;
    for (const CardBytes &card : cards)
        bytes += card + '\r';
    return bytes;
}

// The cards of a file: a line holding the delta starts one, other lines go
// on with its text.
QSet<CardBytes> cardsIn(const QByteArray &file)
{
    QSet<CardBytes> cards;
    CardBytes current;
    bool inCard = false;
    for (const QByteArray &line : file.split('\r')) {
        if (line.contains(Delta)) {
            if (inCard)
                cards.insert(current);
            current = line;
            inCard = true;
        } else if (inCard && !line.isEmpty()) {
            current += '\r' + line;
        }
    }
    if (inCard)
        cards.insert(current);
    return cards;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Run
{
public:
    Run(const QString &folder, quint32 seed, qint64 cap)
        : m_random(seed)
        , m_path(QDir(folder).filePath(QStringLiteral("Reg")))
        , m_root(QDir(folder).filePath(QStringLiteral("versions")))
        , m_now(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC))
        , m_capped(cap > 0)
        , m_cap(cap)
        , m_register(versions())
    {
    }

    // Empty on success, else what went wrong.
    QString go()
    {
        QFile::remove(m_path);
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot make the register");
        file.close();
        Result<RegisterSnapshot> snapshot = Register::read(m_path);
        if (!snapshot)
            return QStringLiteral("cannot read the register");
        m_register.adopt(std::move(snapshot).value());
        for (int step = 0; step < StepsPerRun; ++step) {
            const QString problem = this->step();
            if (!problem.isEmpty())
                return QStringLiteral("step %1: %2").arg(step).arg(problem);
        }
        return check();
    }

private:
    PreviousVersions versions()
    {
        PreviousVersions versions(m_root);
        versions.setClock([this] { return m_now; });
        if (m_capped)
            versions.setSizeCap(m_cap);
        return versions;
    }

    QByteArray text(int words)
    {
        // Few words, so that cards often meet again: the same headline and
        // text in two cards, a text changed back to what it was.
        static const char *const Words[] = {"fig", "Lime", "nut", "Oat", "pea"};
        QByteArray bytes;
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                bytes += m_random.bounded(5) == 0 ? '\r' : ' ';
            bytes += Words[m_random.bounded(5)];
        }
        return bytes;
    }

    CardBytes newCard() { return text(1) + Delta + text(int(m_random.bounded(4))); }

    QString step()
    {
        switch (m_random.bounded(10)) {
        case 0:
        case 1:
        case 2: {
            const CardBytes card = newCard();
            // A full register refuses the card, as it should.
            if (const Result<int> slot = m_register.storeCard(editorCard(0, card)))
                m_cards.insert(*slot, card);
            return {};
        }
        case 3:
        case 4:
            if (!m_cards.isEmpty()) {
                const int slot = m_cards.keys().at(int(m_random.bounded(int(m_cards.size()))));
                const CardBytes card = newCard();
                // A card with a slot is stored there, never refused.
                (void)m_register.storeCard(editorCard(slot, card));
                m_cards[slot] = card;
            }
            return {};
        case 5:
            if (!m_cards.isEmpty()) {
                const int slot = m_cards.keys().at(int(m_random.bounded(int(m_cards.size()))));
                m_register.removeCard(slot);
                m_cards.remove(slot);
            }
            return {};
        case 6:
            // A year either way, or a few seconds.
            m_now = m_now.addSecs(m_random.bounded(2) ? qint64(m_random.bounded(2 * 366 * 86400)) - 366 * 86400
                                                      : qint64(m_random.bounded(5)));
            return {};
        case 7:
            if (m_random.bounded(4) == 0)
                return otherProgramWrites();
            if (const Result<> thinned = m_register.versions().thinOut(m_path); !thinned)
                return thinned.error();
            return check();
        default:
            return write();
        }
    }

    EditorCard editorCard(int slot, const CardBytes &card) const
    {
        const qsizetype delta = card.indexOf(Delta);
        return {slot, QString::fromLatin1(card.left(delta)), QString::fromLatin1(card.mid(delta + 1)), true};
    }

    QString otherProgramWrites()
    {
        // Writing over the file in place, the other program destroys the
        // cards that only the file held: no program can keep those.
        const QSet<CardBytes> onlyInFile = cardsIn(readAll(m_path)) - inVersions();
        m_written.subtract(onlyInFile);
        QMap<int, CardBytes> other;
        for (int i = 0; i < 3; ++i)
            other.insert(i, newCard());
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(fileOf(other)) < 0)
            return QStringLiteral("the other program could not write");
        m_otherCards = cardsIn(fileOf(other));
        return {};
    }

    QString write()
    {
        if (!m_otherCards.isEmpty()) {
            if (m_register.checkDisk() != Register::Disk::ChangedElsewhere)
                return QStringLiteral("another program's change went unseen");
            // The user chose to overwrite: what the other program wrote
            // must be kept too.
            m_register.takeDiskAsSeen();
            m_written.unite(std::exchange(m_otherCards, {}));
        }
        Register::WriteReport report;
        if (const Result<> written = m_register.write(&report); !written)
            return written.error();
        if (!report.versionNotKept.isEmpty() || !report.versionsUntidy.isEmpty())
            return report.versionNotKept + report.versionsUntidy;
        const QByteArray expected = fileOf(m_cards);
        if (readAll(m_path) != expected)
            return QStringLiteral("the file does not hold the cards");
        m_written.unite(cardsIn(expected));
        // Now and then the next step comes while this save's thinning still
        // runs beside it.
        if (m_random.bounded(2) == 0)
            return {};
        return check();
    }

    QSet<CardBytes> inVersions() const
    {
        // Versions on their way out count for nothing.
        PreviousVersions::finishTidying();
        QSet<CardBytes> found;
        const QFileInfoList files = QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo &folder : files) {
            for (const QFileInfo &file : QDir(folder.filePath()).entryInfoList(QDir::Files))
                found.unite(cardsIn(readAll(file.filePath())));
        }
        return found;
    }

    QString check()
    {
        const QByteArray file = readAll(m_path);
        const QSet<CardBytes> found = cardsIn(file) + inVersions();
        qint64 size = 0;
        const QList<PreviousVersions::Version> versions = m_register.versions().list(m_path);
        for (const PreviousVersions::Version &version : versions)
            size += version.size;
        if (m_capped) {
            // Beyond the newest two, only what fits in the cap stays.
            for (int i = 0; i < qMin<qsizetype>(2, versions.size()); ++i)
                size -= versions[i].size;
            // The cap grows with the register.
            const qint64 cap = qMax(m_cap, 8 * qint64(file.size()));
            return size <= cap ? QString() : QStringLiteral("%1 bytes of versions stay, past the cap").arg(size);
        }
        for (const CardBytes &card : std::as_const(m_written)) {
            if (!found.contains(card))
                return QStringLiteral("lost the card “%1”").arg(QString::fromLatin1(card));
        }
        return {};
    }

    QRandomGenerator m_random;
    QString m_path;
    QString m_root;
    QDateTime m_now;
    bool m_capped = false;
    qint64 m_cap = 0;
    Register m_register;
    QMap<int, CardBytes> m_cards;
    QSet<CardBytes> m_written;
    QSet<CardBytes> m_otherCards;
};
} // namespace

class TestVersionsProperty : public QObject
{
    Q_OBJECT

private slots:
    void everyCardWrittenIsKept_data();
    void everyCardWrittenIsKept();
};

void TestVersionsProperty::everyCardWrittenIsKept_data()
{
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<int>("runs");
    QTest::newRow("generous cap") << qint64(0) << 1500;
    QTest::newRow("tiny cap") << qint64(300) << 500;
}

void TestVersionsProperty::everyCardWrittenIsKept()
{
    QFETCH(qint64, cap);
    QFETCH(int, runs);
    // Memory, where a sync costs nothing: thousands of saves take seconds.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/pinafile-XXXXXX")
                                                                          : QString();
    const quint32 firstSeed = qEnvironmentVariableIsSet("PINAFILE_SEED") ? quint32(qEnvironmentVariableIntValue("PINAFILE_SEED"))
                                                                       : QRandomGenerator::global()->generate();
    if (base.isEmpty())
        runs /= 20;
    for (int i = 0; i < runs; ++i) {
        const quint32 seed = firstSeed + quint32(i);
        QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/pinafile-XXXXXX") : base);
        QVERIFY(dir.isValid());
        Run run(dir.path(), seed, cap);
        const QString problem = run.go();
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("run %1 (PINAFILE_SEED=%2): %3").arg(i).arg(seed).arg(problem)));
    }
    qInfo("%d runs of %d steps", runs, StepsPerRun);
}

QTEST_GUILESS_MAIN(TestVersionsProperty)
#include "test_versionsproperty.moc"

/*
 * Builds the benchmark inputs. A 999-card register comes from a fixed-seed generator, so every run
 * sees the same cards. Two large registers also hold 999 cards each, with about 100,000 text bytes
 * a card: one ends its lines with CR, the other with LF. Each file is written into scratch() on
 * first request and its path is reused after that. Any failure to write or read them ends the
 * process through qFatal.
 */
#include "benchdata.h"
#include "store/cardstring.h"
#include "store/macroman.h"

#include <QFile>
#include <QFileInfo>

namespace benchdata {

namespace {
// A small linear congruential generator: deterministic across platforms.
struct Random {
    quint32 state = 12345;
    quint32 next() { return state = state * 1103515245u + 12345u; }
    // Drops the lowest 8 bits before the modulo, since the low bits of a power-of-two-modulus LCG
    // repeat with short periods.
    int below(int n) { return static_cast<int>((next() >> 8) % static_cast<quint32>(n)); }
};

const char *const Words[] = {"apple", "Bread", "cinnamon", "Dough", "egg", "flour", "Garlic", "honey",
                             "ice", "Jam", "kale", "Lemon", "milk", "Nut", "oat", "Pepper", "quince",
                             "Rice", "salt", "Tea", "udon", "Vanilla", "walnut", "Xylitol", "yeast",
                             "Zest", "crème", "café", "smörgås", "jalapeño"};
constexpr int WordCount = sizeof Words / sizeof *Words;

QString word(Random &random)
{
    return QString::fromUtf8(Words[random.below(WordCount)]);
}

QString headline(int i, Random &random)
{
    // Letters cycle through A–Z and every third card is lowercased: i = 27 gives 'B', and since 27
    // % 3 == 0 it becomes 'b', so the headline reads "b<word> <word> 27".
    const QChar first = QChar(u'A' + i % 26);
    return (i % 3 == 0 ? QString(first).toLower() : QString(first)) + word(random) + QLatin1Char(' ') + word(random)
           + QLatin1Char(' ') + QString::number(i);
}

void writeOnce(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a benchmark register");
}
} // namespace

QStringList cardStrings()
{
    // A fresh generator on each call makes every call return the same cards, which registerBytes
    // relies on.
    Random random;
    QStringList cards;
    for (int i = 0; i < 999; ++i) {
        const QString cardHeadline = headline(i, random);
        QString text;
        // Each card has 3 to 7 lines, each with 8 to 15 words, and every word is followed by a
        // space.
        const int lines = 3 + random.below(5);
        for (int line = 0; line < lines; ++line) {
            if (line > 0)
                text += card::LineBreak;
            const int words = 8 + random.below(8);
            for (int w = 0; w < words; ++w)
                text += word(random) + QLatin1Char(' ');
        }
        cards.append(cardHeadline + card::Delta + text);
    }
    return cards;
}

QByteArray registerBytes()
{
    QByteArray bytes;
    for (const QString &cardString : cardStrings())
        bytes += macroman::encode(cardString) + '\r';
    return bytes;
}

namespace {
// Written card by card, so that making the file holds no copy of it that
// would count in the memory measured next.
void writeLargeRegister(const QString &path, LineEnds ends)
{
    const char lineEnd = ends == LineEnds::CR ? '\r' : '\n';
    constexpr qsizetype TextBytes = 100'000;
    constexpr int WordsALine = 12;
    QList<QByteArray> words;
    for (const char *w : Words)
        words.append(macroman::encode(QString::fromUtf8(w)) + ' ');
    Random random;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write a benchmark register");
    QByteArray bytes;
    for (int i = 0; i < 999; ++i) {
        bytes = macroman::encode(headline(i, random)) + '\xC6';
        // The loop stops once the text reaches 100,000 bytes, so each card's text overshoots by at
        // most one word.
        const qsizetype end = bytes.size() + TextBytes;
        for (int inLine = 0; bytes.size() < end; ++inLine) {
            // After 12 words, a line end is inserted before the 13th.
            if (inLine == WordsALine) {
                bytes += lineEnd;
                inLine = 0;
            }
            bytes += words[random.below(WordCount)];
        }
        bytes += lineEnd;
        if (file.write(bytes) != bytes.size())
            qFatal("cannot write a benchmark register");
    }
}
} // namespace

QTemporaryDir &scratch()
{
    // The folder sits beside the executable, found through its canonical path. QTemporaryDir
    // removes it when this static is destroyed.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
                             + QStringLiteral("/bench-XXXXXX"));
    return dir;
}

QString registerPath()
{
    static const QString path = [] {
        const QString p = scratch().filePath(QStringLiteral("Register"));
        writeOnce(p, registerBytes());
        return p;
    }();
    return path;
}

QString largeRegisterPath(LineEnds ends)
{
    // Index 0 holds the CR file and index 1 the LF file. An empty path means that file is not yet
    // written.
    static QString paths[2];
    QString &path = paths[ends == LineEnds::CR ? 0 : 1];
    if (path.isEmpty()) {
        path = scratch().filePath(ends == LineEnds::CR ? QStringLiteral("LargeRegister")
                                                       : QStringLiteral("LargeRegisterLF"));
        writeLargeRegister(path, ends);
    }
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the benchmark register");
    return file.readAll();
}

} // namespace benchdata

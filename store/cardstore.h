#pragma once

#include "store/result.h"

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QList>
#include <QString>
#include <array>

// The cards of a register file, still in the file's bytes.
struct EncodedCards {
    struct Span {
        qsizetype begin = 0;
        qsizetype size = 0;
    };
    QByteArray bytes;  // the file with every line end a CR
    QList<Span> spans; // one card string each, in file order
    qsizetype size() const { return spans.size(); }
};

// The open register in memory: slots 1..Poster hold card strings or the
// removed-card marker; slot 0 and the slots above Poster stay empty.
//
// A loaded register keeps its file's bytes and decodes a card the first time
// its whole string is asked for: the lists read headlines and first
// characters from the bytes, a search scans them case-folded, and the writer
// copies an untouched card's bytes as they are. Opening a register thus
// costs little more than reading it. Walks over every card (printing,
// searching) decode without keeping, so the register is never held twice.
class CardStore
{
public:
    static constexpr int Capacity = 999;

    // The slots, read and written like an array of card strings.
    class Slots
    {
    public:
        const QString &operator[](int number) const;
        QString &operator[](int number);

    private:
        friend class CardStore;
        bool isEncoded(int number) const { return m_spans[number].size > 0; }
        QByteArrayView encoded(int number) const;
        void set(int number, QString cardString);

        QByteArray m_bytes;
        // A slot with a span of size 0 holds its card in m_strings.
        mutable std::array<EncodedCards::Span, Capacity + 1> m_spans{};
        mutable std::array<QString, Capacity + 1> m_strings;
    };

    Slots Post;
    int Poster = 0;  // highest slot in use, removed slots included
    int PostCnt = 0; // live cards

    bool isFull() const { return Poster >= Capacity; }
    // Slot of the given number, or the empty slot 0 when out of range.
    const QString &slot(int number) const;

    // What the readers of the store need of a slot, without decoding the
    // whole card.
    bool isRemoved(int number) const;
    QString headline(int number) const;
    // Whether the card's headline is `wanted`, letter case ignored.
    bool hasHeadline(int number, QStringView wanted) const;
    // The first character of the card string; QChar() for an empty slot.
    QChar firstCharacter(int number) const;
    bool hasDelta(int number) const;
    // The card string decoded for this once and not kept: for walks over
    // every card. Empty out of range.
    QString cardString(int number) const;
    // The slot's bytes as read from the file while its card is undecoded;
    // a null view otherwise.
    QByteArrayView fileBytes(int number) const;
    // Live slots whose card string holds `word`, letter case ignored, in
    // ascending order.
    QList<int> slotsContaining(const QString &word) const;

    void clear();
    // Replaces the whole store with these cards, packed from slot 1.
    // Refuses when they do not fit, and the store stays as it was.
    Result<> fill(QList<QString> cards);
    Result<> fill(EncodedCards cards);
    // Takes the next slot for a new card; refused when the store is full,
    // with the reason the window gives for a full register.
    Result<int> allocate();
    void remove(int number);

private:
    // Above this a search folds card by card rather than keep a folded copy.
    static constexpr qsizetype FoldedCopyLimit = 4 * 1024 * 1024;

    bool inRange(int number) const { return number >= 1 && number <= Poster; }
    bool encodedContains(int number, const QByteArrayMatcher &foldedWord, QByteArray *buffer) const;
    // A small register's bytes case-folded, made at the first search after
    // a load and kept for the next.
    mutable QByteArray m_folded;
};

#pragma once

#include <QList>
#include <QString>
#include <array>

// The open register in memory: slots 1..Poster hold card strings or the
// removed-card marker; slot 0 and the slots above Poster stay empty.
class CardStore
{
public:
    static constexpr int Capacity = 999;

    std::array<QString, Capacity + 1> Post;
    int Poster = 0;  // highest slot in use, removed slots included
    int PostCnt = 0; // live cards

    bool isFull() const { return Poster >= Capacity; }
    // Slot of the given number, or the empty slot 0 when out of range.
    const QString &slot(int number) const;
    void clear();
    // Replaces the whole store with these cards, packed from slot 1.
    // Refuses (returns false) when they do not fit.
    bool fill(QList<QString> cards);
    // Takes the next slot for a new card; -1 when the store is full.
    int allocate();
    void remove(int number);
};

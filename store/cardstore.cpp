#include "store/cardstore.h"
#include "store/cardstring.h"

const QString &CardStore::slot(int number) const
{
    if (number < 1 || number > Poster)
        return Post[0];
    return Post[number];
}

void CardStore::clear()
{
    for (int i = 1; i <= Poster; ++i)
        Post[i].clear();
    Poster = 0;
    PostCnt = 0;
}

bool CardStore::fill(QList<QString> cards)
{
    if (cards.size() > Capacity)
        return false;
    clear();
    for (QString &cardString : cards)
        Post[++Poster] = std::move(cardString);
    PostCnt = Poster;
    return true;
}

int CardStore::allocate()
{
    if (isFull())
        return -1;
    ++Poster;
    ++PostCnt;
    return Poster;
}

void CardStore::remove(int number)
{
    if (number < 1 || number > Poster || card::isRemoved(Post[number]))
        return;
    Post[number] = card::removedMarker();
    --PostCnt;
}

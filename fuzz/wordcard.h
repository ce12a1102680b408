#pragma once

// What every Word fuzz target asks of a reading, whatever the bytes: the
// text stops one character past a card's limit, and the card made of it
// has a headline without a line break.
#include "import/wordfilter.h"
#include "import/wordtext.h"

#include <cstdio>
#include <cstdlib>

inline void checkCard(const wordtext::Extract &extracted)
{
    if (extracted.text.size() > wordfilter::CardLimit + 1) {
        std::fprintf(stderr, "the reading kept %lld characters\n", static_cast<long long>(extracted.text.size()));
        std::abort();
    }
    if (wordfilter::toCard(extracted.text).headline.contains(QLatin1Char('\r'))) {
        std::fprintf(stderr, "a headline holds a line break\n");
        std::abort();
    }
}

// The register reader on any bytes, and the round trip through the writer:
// the cards read back from what was written are the cards written.
#include "store/cardstore.h"
#include "store/cardstring.h"
#include "store/registerfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> cards =
        registerfile::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    CardStore store;
    if (!store.fill(cards))
        return 0; // more cards than a register holds: refused before any write
    QList<QString> live;
    for (const QString &cardString : cards) {
        if (!card::isRemoved(cardString))
            live.append(cardString);
    }
    QList<registerfile::Unmappable> unmappable;
    const QList<QString> again = registerfile::parse(registerfile::serialize(store, &unmappable));
    // Everything read from Mac OS Roman can be written back to it.
    if (!unmappable.isEmpty() || again != live) {
        std::fprintf(stderr, "round trip changed the cards: %lld read, %lld read back, %lld unmappable\n",
                     static_cast<long long>(live.size()), static_cast<long long>(again.size()),
                     static_cast<long long>(unmappable.size()));
        std::abort();
    }
    return 0;
}

// The preferences reader on any bytes; what it read is written and read
// back unchanged (a window geometry it dropped is the window's own then).
#include "store/preferences.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
bool same(const Preferences &a, const Preferences &b)
{
    return (!a.hasWindow || (b.hasWindow && a.window == b.window)) && a.Lastindex == b.Lastindex
        && a.LastRubrik == b.LastRubrik && a.LastFile == b.LastFile && a.TxtSize == b.TxtSize
        && a.TxtStil == b.TxtStil && a.LeftMarg == b.LeftMarg && a.UpperMarg == b.UpperMarg
        && a.Psetting == b.Psetting;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Preferences read =
        preferences::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    QString unmappable;
    const Preferences again = preferences::parse(preferences::serialize(read, &unmappable));
    if (!unmappable.isEmpty() || !same(read, again)) {
        std::fprintf(stderr, "preferences changed in a round trip\n");
        std::abort();
    }
    return 0;
}

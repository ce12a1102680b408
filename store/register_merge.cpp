// The register's side of a merge with the file another program changed.
#include "store/macroman.h"
#include "store/register.h"

#include <QCoreApplication>

namespace {
QList<QString> decoded(const EncodedCards &cards)
{
    QList<QString> strings;
    strings.reserve(cards.size());
    for (const EncodedCards::Span &span : cards.spans)
        strings.append(macroman::decode(QByteArrayView(cards.bytes).sliced(span.begin, span.size)));
    return strings;
}
} // namespace

Result<Register::Merge> Register::mergeWithDisk()
{
    Result<RegisterSnapshot> read = Register::read(m_path);
    if (!read)
        return read.why();
    RegisterSnapshot theirs = std::move(read).value();
    const QList<QString> theirCards = decoded(theirs.cards);
    registermerge::Result result =
        registermerge::merge(registerfile::parse(m_baseBytes), registermerge::liveCards(m_cards), theirCards);
    Merge out;
    out.report = result.report;
    // Every card must have a file before the merged ones replace the
    // register's: the left-over ones, and, as insurance against a wrong
    // pairing, the cards as they were in memory.
    if (!result.fits()) {
        if (Result<> rescued = rescueCards(result.leftOver, &out.leftOverRescue); !rescued)
            return rescued.why();
        out.leftOver = result.leftOver;
    }
    if (m_unwritten) {
        const Result<QString> kept = m_versions.keepBytes(m_path, registerfile::serialize(m_cards));
        if (!kept)
            return kept.why();
        out.keptAt = *kept;
    }
    out.description = registermerge::describe(out.report, out.leftOverRescue.registerPath);
    const bool unwritten = result.cards != theirCards;
    if (!m_cards.fill(std::move(result.cards)))
        return Result<Merge>::failure(
            QCoreApplication::translate("Register", "The merged cards are more than a register holds."));
    m_unwritten = unwritten;
    m_stamp = theirs.stamp;
    m_digest = theirs.digest;
    m_baseBytes = theirs.cards.bytes;
    m_overwriting = false;
    return out;
}

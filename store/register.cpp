#include "store/register.h"
#include "store/cardstring.h"
#include "store/rescue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Register", text);
}

const FileCodes RegisterCodes{filecodes::RegisterType, filecodes::Creator};
} // namespace

Register::Register(PreviousVersions versions)
    : m_versions(std::move(versions))
{
}

void Register::startEmpty()
{
    m_cards.clear();
    m_path.clear();
    m_unwritten = false;
    m_stamp = {};
    m_digest.clear();
    m_baseBytes.clear();
    m_interruptedOf.clear();
}

Result<int> Register::storeCard(const EditorCard &card)
{
    int slot = card.slot;
    if (slot < 1 || slot > m_cards.Poster) {
        const Result<int> allocated = m_cards.allocate();
        if (!allocated)
            return allocated;
        slot = *allocated;
    }
    m_cards.Post[slot] = card::compose(card.headline, card.text);
    m_unwritten = true;
    return slot;
}

void Register::removeCard(int slot)
{
    if (slot < 1 || slot > m_cards.Poster || m_cards.isRemoved(slot))
        return;
    m_cards.remove(slot);
    m_unwritten = true;
}

bool Register::differsFromStored(const EditorCard &card) const
{
    if (!card.changed)
        return false;
    // A stored card the user has edited stays unsaved until it is stored
    // again, even when edited back: the window decides what an edit is.
    if (card.slot >= 1 && card.slot <= m_cards.Poster)
        return true;
    return !card.headline.isEmpty() || !card.text.isEmpty();
}

namespace {
// A descriptor that names the file without reading it: opening no FIFO
// blocks, and no permission to read is needed.
std::shared_ptr<const int> follow(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return {};
    return std::shared_ptr<const int>(new int(fd), [](const int *held) {
        ::close(*held);
        delete held;
    });
}
} // namespace

QString Register::movedTo() const
{
    if (!m_followed || m_path.isEmpty() || QFileInfo::exists(m_path))
        return {};
    struct stat held {};
    if (::fstat(*m_followed, &held) != 0 || held.st_nlink == 0)
        return {};
    const QString now = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(*m_followed)).symLinkTarget();
    return QFileInfo::exists(now) ? now : QString();
}

void Register::followMove()
{
    if (const QString now = movedTo(); !now.isEmpty())
        m_path = QFileInfo(now).absoluteFilePath();
}

void Register::setPath(const QString &path)
{
    m_followed.reset();
    m_path = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_stamp = {};
    m_digest.clear();
    m_baseBytes.clear();
    m_overwriting = false;
}

Result<RegisterSnapshot> Register::read(const QString &path)
{
    RegisterSnapshot read;
    read.path = QFileInfo(path).absoluteFilePath();
    // Stamped before reading, so a change made while it is read shows later.
    read.stamp = files::stamp(read.path);
    Result<QByteArray> bytes = files::readAll(read.path);
    if (!bytes)
        return bytes.why();
    read.digest = files::digest(*bytes);
    read.cards = registerfile::split(std::move(bytes).value());
    if (read.cards.size() > CardStore::Capacity)
        return Result<RegisterSnapshot>::failure(tr("It holds %1 cards, and a register can hold at most %2.")
                                                     .arg(read.cards.size())
                                                     .arg(CardStore::Capacity));
    return read;
}

void Register::adopt(RegisterSnapshot snapshot)
{
    m_baseBytes = snapshot.cards.bytes;
    // A snapshot holds no more cards than a register: read() refuses more.
    (void)m_cards.fill(std::move(snapshot.cards));
    m_path = snapshot.path;
    m_stamp = snapshot.stamp;
    m_digest = snapshot.digest;
    m_unwritten = false;
    m_overwriting = false;
    m_interruptedOf.clear();
    m_followed = follow(m_path);
    // Left where it is on failure: nothing is lost, and the next open tries again.
    const Result<> taken = m_versions.takeInTemporaries(m_path);
    m_openProblem = taken ? QString() : taken.error();
}

void Register::adoptUnwritten(RegisterSnapshot snapshot)
{
    // A snapshot holds no more cards than a register: read() refuses more.
    (void)m_cards.fill(std::move(snapshot.cards));
    m_unwritten = true;
    m_interruptedOf.clear();
}

void Register::adoptInterruptedSave(RegisterSnapshot snapshot)
{
    adoptUnwritten(std::move(snapshot));
    m_interruptedOf = m_path;
}

Register::Disk Register::checkDisk()
{
    if (m_path.isEmpty() || !m_stamp.exists)
        return Disk::AsLastSeen;
    const DiskStamp now = files::stamp(m_path);
    if (!now.exists)
        return Disk::Gone;
    if (now == m_stamp)
        return Disk::AsLastSeen;
    if (!fileHolds(m_path, m_digest))
        return Disk::ChangedElsewhere;
    m_stamp = now;
    return Disk::AsLastSeen;
}

void Register::takeDiskAsSeen()
{
    if (m_path.isEmpty())
        return;
    // Unreadable: the file stays unseen, and the next write asks again.
    const Result<QByteArray> bytes = files::readAll(m_path);
    if (!bytes)
        return;
    m_stamp = files::stamp(m_path);
    m_digest = files::digest(*bytes);
    m_overwriting = true;
}

bool Register::fileHolds(const QString &path, const QByteArray &digest) const
{
    if (digest.isEmpty())
        return false;
    const Result<QByteArray> bytes = files::readAll(path);
    return bytes && files::digest(*bytes) == digest;
}

void Register::rememberDisk(const QByteArray &digest, WriteReport *report)
{
    m_stamp = files::stamp(m_path);
    m_followed = follow(m_path);
    m_digest = digest;
    m_unwritten = false;
    m_overwriting = false;
    // A file now holds the cards of any interrupted save taken in; until
    // they are settled, the next start offers them again.
    if (m_interruptedOf.isEmpty())
        return;
    if (const Result<> settled = m_versions.settleUnfinished(std::exchange(m_interruptedOf, QString())); !settled)
        report->versionsUntidy = settled.error();
}

Result<> Register::write(WriteReport *report, MissingFolder missingFolder)
{
    WriteReport local;
    WriteReport &out = report ? *report : local;
    out = {};
    if (m_path.isEmpty())
        return Result<>::failure(tr("The register has no file yet."));
    // A file with a second name is rewritten in place too, so that every
    // name sees the new cards: a rename would give this name a new file.
    const bool inPlace = files::onlyWritableInPlace(m_path) || files::hasOtherNames(m_path);
    // Otherwise what the file holds is kept on another thread while the
    // new bytes are made, written and synced.
    std::future<PreviousVersions::Kept> keeping;
    if (!inPlace)
        keeping = m_versions.keepFileBeside(m_path);
    const QByteArray bytes = registerfile::serialize(m_cards, &out.unmappable);
    if (!m_openProblem.isEmpty())
        out.versionsUntidy = std::exchange(m_openProblem, QString());
    Result<> result = inPlace ? writeInPlace(m_path, bytes, &out)
                              : writeBytes(m_path, bytes, &out, missingFolder, std::move(keeping));
    if (result) {
        rememberDisk(files::digest(bytes), &out);
    } else if (out.replaced) {
        // The file holds these cards; only the sync failed. They count as
        // unwritten, but no other program has changed the file.
        m_stamp = files::stamp(m_path);
        m_digest = files::digest(bytes);
    }
    if (result || out.replaced)
        m_baseBytes = bytes;
    return result;
}

Result<> Register::writeTo(const QString &path, WriteReport *report)
{
    const QString previous = m_path;
    const DiskStamp previousStamp = m_stamp;
    const QByteArray previousDigest = m_digest;
    const QByteArray previousBase = m_baseBytes;
    setPath(path);
    Result<> result = write(report);
    if (!result) {
        m_path = previous;
        m_stamp = previousStamp;
        m_digest = previousDigest;
        m_baseBytes = previousBase;
    }
    return result;
}

Result<> Register::writeBytes(const QString &path, const QByteArray &bytes, WriteReport *report,
                              MissingFolder missingFolder, std::future<PreviousVersions::Kept> keeping)
{
    // Whatever the file held goes aside before it is replaced: a second
    // name for the old inode, which the rename then frees. It is made on
    // another thread (`keeping`) while the new file is made, written and
    // synced, and its folder synced there too, both before the rename: no crash leaves the register
    // replaced and the version's name lost. A version that cannot be kept
    // does not stop the save: the cards in memory matter more than the
    // bytes they replace. The report says so.
    Result<> kept = Result<>::success();
    DiskStamp seen;
    const auto takeKept = [&] {
        PreviousVersions::Kept done = keeping.get();
        kept = done.version ? Result<>::success() : Result<>(done.version.why());
        if (done.version)
            report->keptVersion = *done.version;
        seen = done.after;
        noteOtherChange(done.before, done.after, report->keptVersion, report);
    };
    files::ReplaceSteps steps;
    steps.beforeReplacing = [&] {
        if (keeping.valid())
            takeKept();
        if (Result<> ready = keptOrOverwriting(kept); !ready)
            return ready;
        return keepLateChanges(path, &seen, PreviousVersions::How::LinkOrCopy, report);
    };
    Result<> result = files::saveAtomically(path, bytes, RegisterCodes, missingFolder, steps);
    // The save failed before the keep was looked at: what it kept is
    // removed again below.
    if (keeping.valid())
        takeKept();
    if (!kept)
        report->versionNotKept = kept.error();
    if (result || !result.oldIntact()) {
        // Only the folder's sync may have failed: the old bytes are the
        // version now, and nothing else holds them.
        report->replaced = !result;
        if (!result)
            report->oldBytesAt = report->keptVersion;
        tidyVersions(path, bytes, report);
        return result;
    }
    // A failed atomic save never reached the rename: the version is a
    // second name for the file as it still is.
    report->fileIntact = m_stamp.exists && fileHolds(path, m_digest);
    if (!report->keptVersion.isEmpty() && !QFile::remove(std::exchange(report->keptVersion, QString())))
        report->versionsUntidy = tr("A previous version that the failed save had kept could not be removed again.");
    return result;
}

Result<> Register::keptOrOverwriting(const Result<> &kept) const
{
    // Another program's file is never replaced unkept: the user was told
    // it would be among the previous versions.
    if (!kept && m_overwriting)
        return Result<>::failure(tr("Another program changed the file, and what it wrote could not be kept among "
                                      "the previous versions before being overwritten: %1")
                                       .arg(kept.error()));
    return Result<>::success();
}

void Register::noteOtherChange(const DiskStamp &before, const DiskStamp &after, const QString &version,
                               WriteReport *report) const
{
    if (!m_stamp.exists || version.isEmpty())
        return;
    // Looked at on both sides of the keep; a second name moves only the
    // change time, so after it the other fields tell.
    const bool moved = (before.exists && before != m_stamp)
                       || (after.exists
                           && (after.device != m_stamp.device || after.inode != m_stamp.inode
                               || after.size != m_stamp.size || after.modifiedNs != m_stamp.modifiedNs));
    // A new stamp over the same bytes (a bare touch) is no change.
    if (moved && !fileHolds(version, m_digest))
        report->otherChangeKeptAt = version;
}

Result<> Register::keepLateChanges(const QString &path, DiskStamp *seen, PreviousVersions::How how,
                                     WriteReport *report) const
{
    // Another program may have written the file since its bytes were kept.
    // Looked at again the moment before the new bytes replace them, so that
    // only that moment is left for a change to go unkept.
    constexpr int Looks = 10;
    QString holder = report->keptVersion;
    for (int look = 0; look < Looks; ++look) {
        const DiskStamp now = files::stamp(path);
        if (!now.exists || now == *seen)
            return Result<>::success();
        // A version that is a second name of the file holds whatever was
        // written into it; a replaced file, or a copy, needs keeping anew.
        const DiskStamp held = holder.isEmpty() ? DiskStamp() : files::stamp(holder);
        if (!held.exists || held.device != now.device || held.inode != now.inode) {
            const Result<QString> kept = m_versions.keepFile(path, how);
            if (!kept)
                return Result<>::failure(tr("Another program changed the file while it was being saved, and what "
                                              "it wrote could not be kept among the previous versions: %1")
                                               .arg(kept.error()));
            holder = *kept;
        }
        if (!fileHolds(holder, m_digest))
            report->otherChangeKeptAt = holder;
        *seen = now;
    }
    return Result<>::failure(tr("Another program kept changing the file while it was being saved, so it was "
                                  "left as that program wrote it."));
}

void Register::tidyVersions(const QString &path, const QByteArray &bytes, WriteReport *report) const
{
    if (const Result<> thinned = m_versions.thinOutBeside(path, bytes); !thinned)
        report->versionsUntidy = thinned.error();
}

Result<> Register::writeInPlace(const QString &path, const QByteArray &bytes, WriteReport *report)
{
    // Rewriting the file's own bytes is not atomic, so nothing starts until
    // both the old bytes and the new ones are safe elsewhere.
    // Every failure before the first write leaves the file as it was.
    const DiskStamp before = files::stamp(path);
    const Result<QString> kept = m_versions.keepFile(path, PreviousVersions::How::Copy);
    if (!kept) {
        report->fileIntact = true;
        return Result<>::failure(
            tr("The register could only be rewritten in place (its folder takes no new files, or another name "
               "shares it), and its present content could not be kept first: %1")
                .arg(kept.error()));
    }
    report->keptVersion = *kept;
    noteOtherChange(before, before, report->keptVersion, report);
    const Result<QString> keptNew = m_versions.keepBytes(path, bytes, true);
    if (!keptNew) {
        report->fileIntact = true;
        return Result<>::failure(keptNew.error());
    }
    const QString &pending = *keptNew;
    // Looked at again just before the first write, and that write goes
    // only into the file looked at: a change made meanwhile is kept first.
    Result<> result = Result<>::success();
    bool untouched = true;
    DiskStamp seen = before;
    for (int attempt = 0; attempt < 3 && untouched; ++attempt) {
        result = keepLateChanges(path, &seen, PreviousVersions::How::Copy, report);
        if (!result)
            break;
        bool changed = false;
        result = files::writeInPlace(path, bytes, &seen, &changed);
        untouched = changed;
    }
    // Left behind, the copy would be offered as an interrupted save.
    const bool pendingRemoved = QFile::remove(pending);
    // Nothing was written: the file is as the other program left it.
    if (untouched) {
        if (!pendingRemoved)
            report->versionsUntidy = tr("The copy “%1” of the cards written could not be removed.").arg(pending);
        return result;
    }
    if (result) {
        // Where the file system keeps no codes, the content tells them:
        // the cards are written either way.
        (void)files::writeCodes(path, RegisterCodes);
        tidyVersions(path, bytes, report);
        if (!pendingRemoved)
            report->versionsUntidy = tr("The copy “%1” of the cards written could not be removed.").arg(pending);
        return result;
    }
    return Result<>::failure(result.error(), restoreInPlace(path, report));
}

OldState Register::restoreInPlace(const QString &path, WriteReport *report)
{
    // Put the old bytes back and check that they are: only bytes read back
    // say the file is as it was.
    const Result<QByteArray> old = files::readAll(report->keptVersion);
    if (old) {
        // Its own failure shows in what the file holds, read next.
        (void)files::writeInPlace(path, *old);
        report->fileIntact = fileHolds(path, files::digest(*old));
    }
    if (report->fileIntact)
        return OldState::Intact;
    report->oldBytesAt = report->keptVersion;
    return files::readAll(path).ok() ? OldState::Changed : OldState::Unknown;
}

Result<QString> Register::reload()
{
    Result<RegisterSnapshot> snapshot = read(m_path);
    if (!snapshot)
        return snapshot.why();
    QString keptAt;
    if (m_unwritten) {
        const Result<QString> kept = m_versions.keepBytes(m_path, registerfile::serialize(m_cards));
        if (!kept)
            return kept;
        keptAt = *kept;
    }
    adopt(std::move(snapshot).value());
    return keptAt;
}

QString Register::rescueFolder() const
{
    return QDir(QFileInfo(m_versions.root()).absolutePath()).filePath(QStringLiteral("Rescued cards"));
}

QString Register::rescueName() const
{
    return rescue::stampedName(m_path.isEmpty() ? tr("New file") : QFileInfo(m_path).fileName(),
                               QDateTime::currentDateTime());
}

Result<> Register::writeRescue(const QByteArray *bytes, const QList<QString> &unmappableCards, Rescue *rescued) const
{
    const QString folder = rescueFolder();
    if (!QDir().mkpath(folder))
        return Result<>::failure(tr("The folder “%1” could not be made.").arg(folder));
    const QString name = rescueName();
    // `rescued` is filled as the files are made, so that after a failure it
    // still names those that were.
    if (bytes) {
        if (Result<> written = rescue::writeFresh(folder, name, QString(), *bytes, RegisterCodes, &rescued->registerPath);
            !written)
            return Result<>::failure(tr("“%1” could not be written in “%2”: %3").arg(name, folder, written.error()));
    }
    if (unmappableCards.isEmpty())
        return Result<>::success();
    // Named after the rescue beside it, when there is one.
    const QString textName = rescued->registerPath.isEmpty() ? name : QFileInfo(rescued->registerPath).fileName();
    if (Result<> written = rescue::writeFresh(folder, textName, QStringLiteral(".txt"),
                                                rescue::exactText(unmappableCards), {}, &rescued->exactTextAt);
        !written)
        return Result<>::failure(tr("The exact text of cards whose characters a register cannot hold could not be "
                                      "written in “%1”: %2")
                                       .arg(folder, written.error()));
    return Result<>::success();
}

Result<> Register::rescueCards(const QList<QString> &cardStrings, Rescue *rescued) const
{
    CardStore cards;
    if (Result<> filled = cards.fill(cardStrings); !filled)
        return filled;
    const QByteArray bytes = registerfile::serialize(cards, &rescued->unmappable);
    QList<QString> unmappableCards;
    for (const registerfile::Unmappable &lost : std::as_const(rescued->unmappable))
        unmappableCards.append(cards.Post[lost.slot]);
    return writeRescue(&bytes, unmappableCards, rescued);
}

Result<Register::UnattendedWrite> Register::writeUnattended(WriteReport *report)
{
    WriteReport local;
    WriteReport &out = report ? *report : local;
    Result<> result = Result<>::failure(tr("The register has no file yet."));
    UnattendedWrite done;
    if (!m_path.isEmpty()) {
        result = write(&out, MissingFolder::Create);
        if (!result)
            done.ownFileProblem = result.error();
    }
    // Nothing else may be asked: a file of its own in the data folder.
    QByteArray bytes;
    if (!result) {
        out.unmappable.clear();
        bytes = registerfile::serialize(m_cards, &out.unmappable);
    }
    // What the register could not hold goes beside it, exactly as typed.
    QList<QString> unmappableCards;
    for (const registerfile::Unmappable &lost : std::as_const(out.unmappable))
        unmappableCards.append(m_cards.Post[lost.slot]);
    Rescue rescued;
    const Result<> rescuedNow = writeRescue(result ? nullptr : &bytes, unmappableCards, &rescued);
    out.exactTextAt = rescued.exactTextAt;
    if (result) {
        if (!rescuedNow)
            return rescuedNow.why();
        done.writtenTo = m_path;
        return done;
    }
    if (rescued.registerPath.isEmpty())
        return Result<UnattendedWrite>::failure(tr("%1; nor: %2").arg(result.error(), rescuedNow.error()),
                                                result.oldState());
    // The register lives on in the rescued file.
    setPath(rescued.registerPath);
    rememberDisk(files::digest(bytes), &out);
    m_baseBytes = bytes;
    if (!rescuedNow)
        return rescuedNow.why();
    done.writtenTo = rescued.registerPath;
    return done;
}

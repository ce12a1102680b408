#pragma once

#include "store/cardstore.h"
#include "store/files.h"
#include "store/registerfile.h"
#include "store/registermerge.h"
#include "store/versions.h"

#include <QByteArray>
#include <QString>

#include <future>
#include <memory>

// The card the editor shows, as the window hands it over.
struct EditorCard {
    int slot = 0; // 0: a card not stored yet
    QString headline;
    QString text;
    bool changed = false; // edited since it was shown or stored
};

// A register file as read, before it replaces the open one.
struct RegisterSnapshot {
    QString path;
    EncodedCards cards;
    DiskStamp stamp;
    QByteArray digest;
};

// The whole truth about the open register: its cards, its file, what the
// file held when it was last read or written, what is only in memory, and
// every way of writing it. Whatever replaces or rewrites the file's bytes
// keeps them as a previous version first.
class Register
{
public:
    explicit Register(PreviousVersions versions = PreviousVersions());

    // --- the cards ---------------------------------------------------------
    const CardStore &cards() const { return m_cards; }
    // An empty register without a file.
    void startEmpty();
    // Stores the editor's card; a card without a slot takes a new one.
    // The slot; refused when the register is full.
    Result<int> storeCard(const EditorCard &card);
    void removeCard(int slot);

    // --- what is unsaved ---------------------------------------------------
    // Cards stored or removed since the file was last written or read.
    bool hasUnwrittenChanges() const { return m_unwritten; }
    // Whether the editor holds something the register does not: an edited
    // new card with any text, or an edited stored card.
    bool differsFromStored(const EditorCard &card) const;

    // --- the file ----------------------------------------------------------
    // Absolute; empty while the register has no file.
    const QString &path() const { return m_path; }
    // From now on the register is written there (a name given, a copy
    // saved). What was known of the old file no longer applies.
    void setPath(const QString &path);

    // Reads a register file without touching the open register.
    static Result<RegisterSnapshot> read(const QString &path);
    // The file read becomes the open register, with nothing unwritten. A
    // save of it that a kill left beside it becomes an unfinished version,
    // to be offered as any interrupted save.
    void adopt(RegisterSnapshot snapshot);
    // Cards from elsewhere (a previous version) become this register's,
    // still to be written to its file.
    void adoptUnwritten(RegisterSnapshot snapshot);
    // The cards an interrupted in-place write of this register was writing
    // become its cards, still to be written. Its unfinished copies stay
    // where the next start finds them until a write holds these cards.
    void adoptInterruptedSave(RegisterSnapshot snapshot);

    enum class Disk {
        AsLastSeen,       // the bytes last read or written, or a file never seen
        ChangedElsewhere, // other bytes than those last read or written
        Gone,             // the file has been removed or renamed
    };
    // Where the file this register last read or wrote is now, when it has
    // been moved away from the register's path (renamed, or moved within
    // its file system); empty when it is still there, was removed, or the
    // register never had it.
    QString movedTo() const;
    // The register's path follows its file there; what is known of the
    // file still holds.
    void followMove();

    // Compares the file with what this register last read or wrote: a new
    // stamp with the same bytes (a bare touch) is no change.
    Disk checkDisk();
    // The user chose to write over another program's change: until the
    // next write, the file as it is now counts as seen. That write keeps
    // the file as a previous version, or does not replace it.
    void takeDiskAsSeen();

    // What a write learned on the way, on success and on failure alike, so
    // it stays beside the result rather than in it. Whether the file holds
    // what it held before is the result's old state.
    struct WriteReport {
        // The bytes replaced, kept as a previous version; empty when there
        // were none.
        QString keptVersion;
        // After a failure that left the old state intact: whether the file
        // was read back and holds the bytes this register last read or wrote.
        bool fileIntact = false;
        // After a failed in-place write that could not be undone, or a
        // failed sync after the new bytes took the file's name: where the
        // bytes it held before are.
        QString oldBytesAt;
        // After a failure that left the old state Changed: the file holds the
        // new bytes, but the system could not confirm that they are safe on
        // disk (rather than a mix an in-place write left).
        bool replaced = false;
        // Another program had changed the file since this register last
        // read or wrote it, perhaps while the save was under way: the
        // previous version that holds what it wrote. Empty when none did.
        QString otherChangeKeptAt;
        // Why the bytes replaced were not kept as a previous version; empty
        // when they were, or when there were none.
        QString versionNotKept;
        // What went wrong tidying the previous versions; nothing is lost by
        // it, but the versions folder may grow or an interrupted save be
        // offered again.
        QString versionsUntidy;
        QList<registerfile::Unmappable> unmappable;
        // After an unattended write that could not keep every character:
        // the exact text of those cards, as UTF-8, in the rescue folder.
        QString exactTextAt;
    };
    // Writes every card to the register's file, atomically where the
    // folder allows, else in place with the old bytes kept first. A
    // failure's old state says what the file holds: Intact, what it held;
    // Changed, the new bytes (replaced) or a mix; Unknown, nobody could look.
    Result<> write(WriteReport *report = nullptr, MissingFolder missingFolder = MissingFolder::Fail);
    // Writes the cards to another file, which becomes the register's.
    Result<> writeTo(const QString &path, WriteReport *report = nullptr);
    // Reads the file again, replacing the cards. Cards only in memory are
    // kept as a previous version first, whose path comes back; empty when
    // there were none.
    Result<QString> reload();

    struct UnattendedWrite {
        QString writtenTo; // the register's own file, or the rescue register
        // Why the register's own file did not take the cards; empty when it did.
        QString ownFileProblem;
    };
    // Writes the cards where nobody needs to be asked: the register's own
    // file, else a new file in the rescue folder, which then becomes the
    // register's path. Cards with characters a register cannot hold
    // also go, exactly, to the text file named in the report's
    // exactTextAt; a failure to write that fails the call, and path()
    // names the file the cards themselves are in.
    Result<UnattendedWrite> writeUnattended(WriteReport *report = nullptr);
    // Where cards go when no other file will take them.
    QString rescueFolder() const;
    struct Rescue {
        QString registerPath; // the register made in the rescue folder
        // The cards' exact text as UTF-8 beside it, when the register could
        // not hold every character; empty otherwise.
        QString exactTextAt;
        QList<registerfile::Unmappable> unmappable;
    };
    // Cards this register has no room for (it is full) go to a register of
    // their own in the rescue folder, named after this one and the moment,
    // under a name no other file holds. The register itself is unchanged.
    // `rescued` stays an out-struct: after a failure to write the exact
    // text, it still names the rescue register made.
    Result<> rescueCards(const QList<QString> &cardStrings, Rescue *rescued) const;

    struct Merge {
        // What was merged, and what was kept twice (registermerge).
        registermerge::Report report;
        // The cards the register had no room for after the merge, and the
        // rescue register they went to; empty when all fit.
        QList<QString> leftOver;
        Rescue leftOverRescue;
        // The report in words, naming that rescue register.
        QString description;
        // The cards in memory before the merge, kept as a previous version.
        QString keptAt;
    };
    // Merges the cards in memory, card by card, with the file as another
    // program left it, against the cards last read or written, and adopts
    // the result: the register's cards are the merged ones, packed from
    // slot 1, still to be written; the file now is what counts as seen.
    // Cards beyond the register's capacity go to a rescue register first;
    // when that or the keeping of the cards in memory fails, nothing
    // changes.
    Result<Merge> mergeWithDisk();

    const PreviousVersions &versions() const { return m_versions; }

private:
    // Replaces the file atomically; `keeping` is keeping what it holds.
    Result<> writeBytes(const QString &path, const QByteArray &bytes, WriteReport *report,
                        MissingFolder missingFolder, std::future<PreviousVersions::Kept> keeping);
    Result<> writeInPlace(const QString &path, const QByteArray &bytes, WriteReport *report);
    // After a failed in-place write: puts the kept bytes back, and says
    // what the file holds now.
    OldState restoreInPlace(const QString &path, WriteReport *report);
    Result<> keptOrOverwriting(const Result<> &kept) const;
    QString rescueName() const;
    // A rescue register of these bytes (none when null), and the exact text
    // of the cards given beside it.
    Result<> writeRescue(const QByteArray *bytes, const QList<QString> &unmappableCards, Rescue *rescued) const;
    // Keeps what another program wrote since the file was `seen`, and
    // leaves `seen` the stamp last looked at.
    Result<> keepLateChanges(const QString &path, DiskStamp *seen, PreviousVersions::How how,
                               WriteReport *report) const;
    void noteOtherChange(const DiskStamp &before, const DiskStamp &after, const QString &version,
                         WriteReport *report) const;
    void tidyVersions(const QString &path, const QByteArray &bytes, WriteReport *report) const;
    bool fileHolds(const QString &path, const QByteArray &digest) const;
    // The file holds these bytes, written by this register: nothing is
    // unwritten, and any interrupted save taken in is settled.
    void rememberDisk(const QByteArray &digest, WriteReport *report);

    CardStore m_cards;
    QString m_path;
    PreviousVersions m_versions;
    bool m_unwritten = false;
    // The register whose interrupted save the cards came from, until they
    // have been written somewhere.
    QString m_interruptedOf;
    // Why a save left beside the file could not be taken in when it was
    // opened; told with the next write.
    QString m_openProblem;
    // The next write replaces another program's file (or the file a link
    // it swapped in leads to): never without keeping it.
    bool m_overwriting = false;
    // What the file held when last read or written; no stamp when never.
    DiskStamp m_stamp;
    QByteArray m_digest;
    // Those bytes themselves, the base of a merge: shared with the store's
    // own after a read, a second buffer after a write.
    QByteArray m_baseBytes;
    // That file held open without reading it, so that it can be found
    // wherever it is moved to.
    std::shared_ptr<const int> m_followed;
};

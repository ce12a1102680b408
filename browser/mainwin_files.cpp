// Reading and writing the register and preferences files.
#include "browser/mainwin.h"
#include "dialogs/namewin.h"
#include "dialogs/removewin.h"
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/registerfile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

namespace {
QString removedName()
{
    return QString(card::Delta);
}

// Keeps a window on a screen: its frame no larger than the screen's free
// area and fully on it, title bar included; the inside no smaller than
// allowed.
QRect onScreen(QRect wanted, QSize minimum, QMargins frame)
{
    const QScreen *screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    wanted.setWidth(qMax(qMin(wanted.width(), area.width()), minimum.width()));
    wanted.setHeight(qMax(qMin(wanted.height(), area.height()), minimum.height()));
    const int left = qBound(area.left(), wanted.left(), qMax(area.left(), area.right() + 1 - wanted.width()));
    const int top = qBound(area.top(), wanted.top(), qMax(area.top(), area.bottom() + 1 - wanted.height()));
    wanted.moveTopLeft({left, top});
    return wanted;
}

// Calls `action` once, soon after `window` has next been painted and the
// paint has gone to the screen, or after a second at the latest.
class AfterPaint : public QObject
{
public:
    AfterPaint(QWidget *window, std::function<void()> action)
        : QObject(window)
        , m_window(window)
        , m_action(std::move(action))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The backing store is flushed right after the paint events.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

private:
    void finish()
    {
        if (std::exchange(m_done, true))
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        m_action();
        deleteLater();
    }

    QWidget *m_window;
    std::function<void()> m_action;
    bool m_done = false;
};
} // namespace

QString MainWin::preferencesPath() const
{
    return QDir(toolkit::preferencesFolder()).filePath(QString::fromLatin1(preferences::FileName));
}

Result<RegisterSnapshot> MainWin::readRegister(const FileItem &item)
{
    Result<RegisterSnapshot> read = Register::read(item.absolutePath());
    if (!read) {
        toolkit::showProblem(this, tr("The register “%1” could not be opened.").arg(item.name()),
                             tr("%1\n\nReason: %2").arg(item.absolutePath(), read.error()));
        // An unreadable file may have a readable past.
        if (!m_register.versions().list(item.absolutePath()).isEmpty())
            offerVersionInstead(item.absolutePath(), tr("It could not be read."));
        return read.why();
    }
    return read;
}

void MainWin::askForFileName()
{
    const QString folder = std::exchange(m_copyFolder, QString());
    FilePath = NameWIn::ask(this, folder);
    if (FilePath.isEmpty() || FilePath == removedName())
        FilePath = removedName();
    else if (!folder.isEmpty())
        FilePath = QDir(folder).filePath(FilePath);
    followFilePath();
}

void MainWin::followFilePath()
{
    const bool hasFile = !FilePath.isEmpty() && FilePath != removedName();
    const QString path = hasFile ? registerPath() : QString();
    if (path != m_register.path())
        m_register.setPath(path);
}

void MainWin::LoadRegister(const FileItem &item)
{
    // Saving into a version would hand the cards to thinning.
    if (m_register.versions().holds(item.absolutePath())) {
        openVersionFileAsCopy(item.absolutePath());
        return;
    }
    // Check first: a file that cannot be loaded must leave the open
    // register exactly as it was.
    const QScopedValueRollback preferencesAfterPaint(m_preferencesAfterPaint, true);
    // A file that cannot be read has been shown to the user.
    Result<RegisterSnapshot> snapshot = readRegister(item);
    if (!snapshot)
        return;

    if (!maybeSave(SavePolicy::Interactive))
        return;
    // Read again when the file is the open register, written just now.
    if (QFileInfo(item.absolutePath()) == QFileInfo(registerPath())) {
        snapshot = readRegister(FileItem(item.absolutePath()));
        if (!snapshot)
            return;
    }

    FilePath = item.absolutePath();
    RegName = item.name();
    m_copyFolder.clear();
    m_register.adopt(std::move(snapshot).value());
    showRegister();
    // The register now shown is the one to come back to, after a crash or
    // a kill too: remembered from now on, not only when the window closes.
    // The write waits for the paint like the one before it, and replaces it;
    // a failure is told by the write itself and loses no card.
    (void)writePreferences();
    rememberRegisterFile();
    offerPreviousVersion();
}

void MainWin::showRegister()
{
    blankEditor();
    BuildTabPop();
    // A remembered tab that is gone leaves the editor blank.
    if (Prefs.Lastindex >= 1 && QString::compare(FilePath, Prefs.LastFile, Qt::CaseInsensitive) == 0) {
        TabPop->setListIndex(Prefs.Lastindex);
        if (TabPop->listIndex() == Prefs.Lastindex)
            RubPop->setListIndex(Prefs.LastRubrik);
    } else {
        TabPop->setListIndex(1);
    }
    setTitleFromStore();
    m_commands.setEnabled(CommandState::Command::Print, true);
}

void MainWin::blankEditor()
{
    m_editor.setShownSlot(0);
    m_editor.clear();
    RubPop->deleteAllRows();
    RubPop->setEnabled(false);
    Selection = false;
    m_editor.showSaved();
    m_editor.setRemovable(false);
}

bool MainWin::registerNeedsWriting() const
{
    return !m_register.path().isEmpty() && m_register.hasUnwrittenChanges();
}

Result<> MainWin::SaveSettings()
{
    // A copy asks for its name at its first save, so that what is saved in
    // it is on disk at once rather than when the window closes.
    if (!m_copyFolder.isEmpty() && FilePath.isEmpty() && m_register.hasUnwrittenChanges())
        askForFileName();
    // A failure has been told by the write itself; it loses no card, and
    // the register is written all the same.
    (void)writePreferences();
    if (!registerNeedsWriting())
        return Result<>::success();
    return writeRegister();
}

QString MainWin::diskStateAfterFailure(const Failure &why) const
{
    // Only what the write says it left, never assumed: the report adds
    // where the old bytes are and whether the file was read back.
    const bool replaced = why.oldState == OldState::Changed && m_lastWrite.replaced;
    if (replaced && !m_lastWrite.oldBytesAt.isEmpty())
        return tr("The file holds the new cards, but the system could not confirm that they are safe on disk; "
                  "what it held before is kept in “%1”.")
            .arg(m_lastWrite.oldBytesAt);
    if (replaced)
        return tr("The file holds the new cards, but the system could not confirm that they are safe on disk.");
    if (why.oldState == OldState::Intact && m_lastWrite.fileIntact)
        return tr("The file on disk was checked and is as it was before.");
    if (!m_lastWrite.oldBytesAt.isEmpty())
        return tr("The file on disk may be incomplete; what it held before is kept in “%1”.")
            .arg(m_lastWrite.oldBytesAt);
    return tr("Pinafile could not check the file on disk.");
}

Result<> MainWin::writeRegister()
{
    if (askIfChangedOnDisk(false) == DiskChoice::Cancel)
        return Result<>::failure(tr("The save was cancelled."));
    const FileItem file(registerPath());
    const Result<> written = writeRegisterTo();
    if (!written)
        toolkit::showProblem(this, tr("The register “%1” could not be saved.").arg(file.name()),
                             tr("%1\n\nReason: %2\n\nYour cards are still open in Pinafile. %3")
                                 .arg(file.absolutePath(), written.error(), diskStateAfterFailure(written.why())));
    return written;
}

Result<> MainWin::writeRegisterTo(const QString &copyPath)
{
    // Only a bare name typed for a new register may create its folder.
    const MissingFolder missingFolder = QDir::isAbsolutePath(FilePath) ? MissingFolder::Fail : MissingFolder::Create;
    const Result<> written = copyPath.isEmpty() ? m_register.write(&m_lastWrite, missingFolder)
                                                  : m_register.writeTo(copyPath, &m_lastWrite);
    reportVersionProblems(m_lastWrite);
    if (!written)
        return written;
    // A card is reported once a run, not again at every later write.
    QList<registerfile::Unmappable> news;
    for (const registerfile::Unmappable &problem : std::as_const(m_lastWrite.unmappable)) {
        const QString &cardString = Store.Post[problem.slot];
        if (!m_reportedUnmappable.contains(cardString)) {
            m_reportedUnmappable.insert(cardString);
            news.append(problem);
        }
    }
    if (!news.isEmpty())
        reportUnmappable(news);
    rememberWrittenFile();
    return Result<>::success();
}

void MainWin::afterNextPaint(std::function<void()> action)
{
    new AfterPaint(this, std::move(action));
}

MainWin::DiskChoice MainWin::askWhereMovedRegisterGoes()
{
    const QString now = m_register.movedTo();
    if (now.isEmpty())
        return DiskChoice::Unchanged;
    const QString old = m_register.path();
    if (toolkit::Unattended::active()) {
        // Nobody to ask: a file made again at the old name would be a
        // second register nobody asked for.
        toolkit::logLine(tr("The register %1 was moved to %2 while it was open; it is saved there.").arg(old, now));
    } else {
        QMessageBox ask(QMessageBox::Question, tr("Pinafile"),
                        tr("The register “%1” was moved while it was open.").arg(QFileInfo(old).fileName()),
                        QMessageBox::NoButton, this);
        ask.setObjectName(QStringLiteral("MovedAway"));
        ask.setInformativeText(tr("It is now “%1”. Save it there, or make a new file at its old name “%2”? Cancel "
                                  "leaves your changes unsaved in Pinafile.")
                                   .arg(now, old));
        QPushButton *there = ask.addButton(tr("Save Where It Is Now"), QMessageBox::AcceptRole);
        QPushButton *oldName = ask.addButton(tr("Save at the Old Name"), QMessageBox::ActionRole);
        ask.addButton(QMessageBox::Cancel);
        ask.setDefaultButton(there);
        ask.exec();
        // Keys go back to the card being saved.
        activateWindow();
        if (ask.clickedButton() == oldName) {
            // The moved file is left alone from now on.
            m_register.setPath(old);
            return DiskChoice::Unchanged;
        }
        if (ask.clickedButton() != there)
            return DiskChoice::Cancel;
    }
    m_register.followMove();
    FilePath = m_register.path();
    RegName = QFileInfo(FilePath).fileName();
    setTitleFromStore();
    // The next start opens it where it is; a failure has been told.
    (void)writePreferences();
    return DiskChoice::Unchanged;
}

MainWin::DiskChoice MainWin::askIfChangedOnDisk(bool mayMerge)
{
    if (askWhereMovedRegisterGoes() == DiskChoice::Cancel)
        return DiskChoice::Cancel;
    // A file that is gone holds nothing of anyone's; writing it loses nothing.
    if (m_register.path().isEmpty() || m_register.checkDisk() != Register::Disk::ChangedElsewhere)
        return DiskChoice::Unchanged;
    if (toolkit::Unattended::active()) {
        keepBothVersions();
        return DiskChoice::Unchanged;
    }

    const QString path = m_register.path();
    QMessageBox ask(QMessageBox::Warning, tr("Pinafile"),
                    tr("The register “%1” was changed by another program.").arg(QFileInfo(path).fileName()),
                    QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("ChangedOnDisk"));
    const QString overwriteKeeps =
        tr("Overwrite keeps the other program's version among the previous versions (Pinafile ▸ Previous "
           "Versions…).");
    ask.setInformativeText(
        mayMerge ? tr("%1\n\nIt changed on disk after Pinafile last read or saved it. Merge takes in its changes "
                       "card by card and keeps yours: your new cards, edits and removals are kept, and a card "
                       "changed both here and there is kept twice, yours marked “%2”. The card you are editing "
                       "stays in the editor. %3 Cancel leaves both as they are.")
                        .arg(path, registermerge::Mark.trimmed().toString(), overwriteKeeps)
                  : tr("%1\n\nIt changed on disk after Pinafile last read or saved it. %2 Cancel leaves both "
                       "as they are, with your changes still unsaved in Pinafile.")
                        .arg(path, overwriteKeeps));
    QPushButton *merge = mayMerge ? ask.addButton(tr("Merge"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *overwrite = ask.addButton(tr("Overwrite"), QMessageBox::DestructiveRole);
    QPushButton *cancel = ask.addButton(QMessageBox::Cancel);
    ask.setDefaultButton(merge ? merge : cancel);
    ask.exec();
    if (merge && ask.clickedButton() == merge)
        return DiskChoice::Merge;
    if (ask.clickedButton() != overwrite)
        return DiskChoice::Cancel;
    m_register.takeDiskAsSeen();
    return DiskChoice::Overwrite;
}

Result<> MainWin::mayWriteRegister()
{
    switch (askIfChangedOnDisk(!m_closing && !m_replacingRegister)) {
    case DiskChoice::Merge: {
        const Result<> merged = mergeKeepingEditor();
        if (!merged)
            return merged;
        return Result<>::failure(tr("The register was merged with the other program's changes; the result is "
                                    "still to be saved."));
    }
    case DiskChoice::Cancel:
        // The card stays in the editor, still to be saved.
        m_editor.showUnsaved();
        return Result<>::failure(tr("The save was cancelled."));
    case DiskChoice::Unchanged:
    case DiskChoice::Overwrite:
        break;
    }
    return Result<>::success();
}

Result<> MainWin::mergeKeepingEditor()
{
    const EditorCard editing = m_editor.card();
    const FileItem file(registerPath());
    // Held here and shown again below: nothing to ask about meanwhile.
    m_editor.markClean();
    Result<Register::Merge> done = m_register.mergeWithDisk();
    if (!done) {
        toolkit::showProblem(this, tr("The register “%1” was not merged.").arg(file.name()),
                             tr("%1\n\nReason: %2\n\nThe cards in Pinafile are as they were.")
                                 .arg(file.absolutePath(), done.error()));
        m_editor.showUnsaved();
        return done.why();
    }
    BuildTabPop();
    FunctionNew();
    m_editor.setShownSlot(0);
    setTitleFromStore();
    // The card being edited may have been changed or removed on disk: it
    // stays in the editor as a new card, to be saved into the merged cards.
    m_editor.showCard({0, editing.headline, editing.text, true});
    const Register::Merge merged = std::move(done).value();
    QString detail = merged.description;
    if (!merged.keptAt.isEmpty())
        detail += QStringLiteral("\n\n")
            + tr("The cards as Pinafile held them before the merge are kept in “%1”; Pinafile ▸ Previous "
                 "Versions… opens them.")
                  .arg(merged.keptAt);
    toolkit::showNote(this, tr("The register “%1” was merged with the other program's changes; save to keep "
                               "the result.")
                          .arg(file.name()),
                      detail);
    return Result<>::success();
}

void MainWin::reportUnmappable(const QList<registerfile::Unmappable> &cards)
{
    // One message for the whole write, naming every card concerned.
    QStringList lines;
    for (const registerfile::Unmappable &problem : cards) {
        lines.append(tr("• “%1” (card %2): %3")
                         .arg(problem.headline.isEmpty() ? tr("no headline") : problem.headline)
                         .arg(problem.slot)
                         .arg(macroman::nameCharacters(problem.characters)));
    }
    toolkit::showProblem(this,
                         tr("Some characters could not be saved in the register “%1”.", nullptr,
                            static_cast<int>(cards.size()))
                             .arg(QFileInfo(registerPath()).fileName()),
                         tr("A register file cannot hold these characters; they were saved as “?”. "
                            "The cards on screen still show them until the register is opened again.\n\n%1")
                             .arg(lines.join(QLatin1Char('\n'))));
}

void MainWin::reportVersionProblems(const Register::WriteReport &report)
{
    const QString path = m_register.path();
    const QString name = QFileInfo(path).fileName();
    // Each such change is its own, so each is told.
    if (!report.otherChangeKeptAt.isEmpty())
        toolkit::showNote(this, tr("Another program changed the register “%1” while Pinafile saved it.").arg(name),
                          tr("%1\n\nWhat it wrote is kept in “%2”; Pinafile ▸ Previous Versions… opens it.")
                              .arg(path, report.otherChangeKeptAt));
    if (!report.versionNotKept.isEmpty() && !m_reportedVersionProblems.contains(path + QStringLiteral("\nnot kept"))) {
        m_reportedVersionProblems.insert(path + QStringLiteral("\nnot kept"));
        toolkit::showProblem(this, tr("Pinafile could not keep what the register “%1” held before it was saved.").arg(name),
                             tr("%1\n\nReason: %2\n\nYour cards are saved, but Previous Versions… cannot bring back "
                                "what this save replaced. This is told once until Pinafile starts again.")
                                 .arg(path, report.versionNotKept));
    }
    if (!report.versionsUntidy.isEmpty() && !m_reportedVersionProblems.contains(path + QStringLiteral("\nuntidy"))) {
        m_reportedVersionProblems.insert(path + QStringLiteral("\nuntidy"));
        toolkit::showProblem(this, tr("Pinafile could not tidy the previous versions of the register “%1”.").arg(name),
                             tr("%1\n\nNo card is lost by it. This is told once until Pinafile starts again.")
                                 .arg(report.versionsUntidy));
    }
}

Result<> MainWin::writePreferences()
{
    Preferences prefs = Prefs;
    prefs.window = geometry();
    prefs.Lastindex = TabPop->listIndex();
    prefs.LastRubrik = RubPop->listIndex();
    prefs.LastFile = FilePath;
    QString unmappable;
    const QByteArray bytes = preferences::serialize(prefs, &unmappable);
    if (!unmappable.isEmpty())
        reportUnmappablePreferences(unmappable);
    // Syncing the file to disk while a register opens would hold up the
    // paint of its first card, at start-up too (for tens of milliseconds
    // on a busy disk): that write waits until the card has been painted.
    // Until then the previous file stays whole.
    if (m_preferencesAfterPaint) {
        if (m_deferredPreferences.isNull()) {
            // Nobody waits for the write by then: a failure is shown there.
            new AfterPaint(this, [this] { (void)storePreferences(std::exchange(m_deferredPreferences, {})); });
        }
        m_deferredPreferences = bytes;
        // Not written yet, but the previous file is whole until it is.
        return Result<>::success();
    }
    m_deferredPreferences = QByteArray();
    return storePreferences(bytes);
}

Result<> MainWin::storePreferences(const QByteArray &bytes)
{
    if (bytes.isNull())
        return Result<>::success();
    const FileItem file(preferencesPath());
    const Result<> written =
        file.writeAll(bytes, {filecodes::PreferencesType, filecodes::Creator}, MissingFolder::Create);
    if (written)
        return written;
    // Every save writes the preferences; one message a run is enough. A
    // failure while the program ends is logged even when a window told it,
    // but once: an unattended end writes the preferences more than once.
    const bool unattended = toolkit::Unattended::active();
    const bool told = unattended ? m_preferencesProblemLogged : m_preferencesProblemShown;
    m_preferencesProblemShown = true;
    m_preferencesProblemLogged = m_preferencesProblemLogged || unattended;
    if (!told)
        toolkit::showProblem(this, tr("Pinafile could not save its preferences."),
                             tr("%1\n\nReason: %2").arg(file.absolutePath(), written.error()));
    return written;
}

void MainWin::reportUnmappablePreferences(const QString &characters)
{
    // Once a run for each register path and font name that loses characters.
    const QString texts = FilePath + QLatin1Char('\n') + Prefs.TxtStil;
    if (m_reportedPreferenceTexts.contains(texts))
        return;
    m_reportedPreferenceTexts.insert(texts);
    const bool pathLoses = std::any_of(characters.cbegin(), characters.cend(),
                                       [this](QChar ch) { return FilePath.contains(ch); });
    const QString lost = pathLoses ? tr("the register “%1” will not be opened again at the next start")
                                         .arg(QDir::toNativeSeparators(registerPath()))
                                   : tr("the font “%1” will not be found at the next start").arg(Prefs.TxtStil);
    toolkit::showProblem(this, tr("Some characters could not be saved in Pinafile's preferences."),
                         tr("The preferences file cannot hold these characters: %1. They were saved as “?”, "
                            "so %2.")
                             .arg(macroman::nameCharacters(characters), lost));
}

void MainWin::placeOnScreen(const QRect &wanted)
{
    // Until the window system has framed the window its frame is not
    // known; a title bar's height is a fair guess.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight));
    setGeometry(onScreen(wanted, minimumSize(), frame));
}

void MainWin::LoadSettings()
{
    const FileItem file(preferencesPath());
    if (file.exists()) {
        if (const Result<QByteArray> read = file.readAll()) {
            Prefs = preferences::parse(*read);
            if (Prefs.hasWindow)
                placeOnScreen(Prefs.window);
        } else {
            toolkit::showProblem(this, tr("Pinafile could not read its preferences and starts with its defaults."),
                                 tr("%1\n\nReason: %2").arg(file.absolutePath(), read.error()));
        }
    }
    RubPop->setEnabled(false);
}

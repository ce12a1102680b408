// Putting the register on screen away: at close, before another register or
// a previous version replaces it, when the desktop session ends and at a
// stop signal. This one path asks, writes, rescues and reports.
#include "browser/mainwin.h"
#include "dialogs/removewin.h"
#include "store/cardstring.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <functional>
#include <utility>

bool MainWin::maybeSave(SavePolicy policy)
{
    switch (policy) {
    case SavePolicy::Interactive:
    case SavePolicy::LogoutWithQuestions:
        return putAwayAsking(policy);
    case SavePolicy::LogoutWithout:
    case SavePolicy::StopSignal:
        return putAwayUnattended();
    }
    return false;
}

bool MainWin::putAwayAsking(SavePolicy policy)
{
    // Only the user may stop the put-away; the end of a session goes on.
    const bool mayStop = policy == SavePolicy::Interactive;
    // Asked for a new register too: left unanswered, the question would come
    // from the tab list of the loaded register and store the card there.
    const QScopedValueRollback replacing(m_replacingRegister, mayStop && !m_closing);
    if (askToSaveChanges()) {
        if (FilePath.isEmpty() && Store.PostCnt > 0)
            askForFileName();
    } else if (mayStop) {
        // A card the full register refused stays on screen, and so does
        // the register.
        return false;
    }
    if (m_closing)
        return writeBeforeClosing();
    // The register on screen must be safe on disk before it is replaced. A
    // failed write has been shown, a cancel was the user's: either way the
    // register stays.
    const Result<> written = SaveSettings();
    if (!mayStop || !written)
        return written.ok();
    // A removal confirmed later would hit the next register's card.
    if (m_removeWin)
        m_removeWin->reject();
    return true;
}

bool MainWin::writeBeforeClosing()
{
    // A failure has been told by the write itself; it loses no card, and
    // closing goes on.
    (void)writePreferences();
    if (!registerNeedsWriting())
        return true;
    if (askIfChangedOnDisk(false) == DiskChoice::Cancel)
        return false;
    Result<> written = writeRegisterTo();
    while (!written) {
        switch (askAfterFailedWrite(written.why())) {
        case AfterFailedWrite::Stay:
            return false;
        case AfterFailedWrite::Quit:
            return true;
        case AfterFailedWrite::SaveCopy: {
            const QString copy = chooseCopyPath();
            if (copy.isEmpty())
                break;
            written = writeRegisterTo(copy);
            if (written) {
                // The copy is the register from now on; the next start
                // opens it, unless the preferences failed, which the write
                // has told already.
                FilePath = copy;
                (void)writePreferences();
            }
            break;
        }
        }
    }
    return true;
}

MainWin::AfterFailedWrite MainWin::askAfterFailedWrite(const Failure &why)
{
    const FileItem file(registerPath());
    QMessageBox ask(QMessageBox::Warning, tr("Pinafile"),
                    tr("The register “%1” could not be saved.").arg(file.name()), QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("SaveFailed"));
    ask.setInformativeText(tr("%1\n\nReason: %2\n\nYour cards are still open in Pinafile. %3 Save a copy "
                              "elsewhere to keep your changes.")
                               .arg(file.absolutePath(), why.reason, diskStateAfterFailure(why)));
    QPushButton *copy = ask.addButton(tr("Save a copy…"), QMessageBox::AcceptRole);
    QPushButton *quit = ask.addButton(tr("Quit without saving"), QMessageBox::DestructiveRole);
    QPushButton *stay = ask.addButton(tr("Cancel"), QMessageBox::RejectRole);
    ask.setDefaultButton(copy);
    ask.setEscapeButton(stay);
    ask.exec();
    if (ask.clickedButton() == copy)
        return AfterFailedWrite::SaveCopy;
    if (ask.clickedButton() == quit)
        return AfterFailedWrite::Quit;
    return AfterFailedWrite::Stay;
}

QString MainWin::chooseCopyPath()
{
    QFileDialog chooser(this, tr("Save a copy of the register"), toolkit::documentsFolder());
    chooser.setObjectName(QStringLiteral("SaveCopy"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.selectFile(QFileInfo(registerPath()).fileName());
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().constFirst();
}

bool MainWin::putAwayUnattended()
{
    const toolkit::Unattended unattended;
    // What could not be kept exactly as typed, told on standard error now
    // and in the window at the next start.
    QStringList notKeptExactly;
    // The editor's card is read as it is: a question open over it may have
    // switched the buttons already.
    if (editorHoldsUnsavedCard()) {
        if (!Store.isFull() || showsStoredCard())
            storeEditorCard();
        else
            rescueEditorCard(&notKeptExactly);
    }
    // Where nothing took the cards has been logged.
    const Result<> written = writeUnattended(&notKeptExactly);
    for (const QString &line : std::as_const(notKeptExactly))
        toolkit::logLine(line);
    leaveNoteForNextStart(notKeptExactly);
    // The exit status is the only word a script gets: success only when
    // every card is in a file Pinafile opens, exactly as it was typed.
    return written.ok() && notKeptExactly.isEmpty();
}

void MainWin::rescueEditorCard(QStringList *notKeptExactly)
{
    const EditorCard typed = m_editor.card();
    const QString name = typed.headline.isEmpty() ? tr("no headline") : typed.headline;
    Register::Rescue rescued;
    if (const Result<> done = m_register.rescueCards({card::compose(typed.headline, typed.text)}, &rescued); !done) {
        notKeptExactly->append(tr("The register is full, and the card “%1” could not be written anywhere: %2")
                                   .arg(name, done.error()));
        return;
    }
    // In a file as typed: nothing is lost, so the status may stay clean.
    toolkit::logLine(tr("The register is full; the card “%1” is in %2").arg(name, rescued.registerPath));
    if (!rescued.unmappable.isEmpty())
        notKeptExactly->append(tr("The card “%1” in %2 could not keep every character; its exact text is in %3")
                                   .arg(name, rescued.registerPath, rescued.exactTextAt));
}

Result<> MainWin::writeUnattended(QStringList *notKeptExactly)
{
    if (FilePath.isEmpty() && Store.PostCnt > 0)
        nameUnnamedRegister();
    // A failure goes to standard error there; the cards come first.
    (void)writePreferences();
    // Cards stored and removed again leave changes, but a register with
    // neither a file nor a card has nothing to keep.
    if (!m_register.hasUnwrittenChanges() || (m_register.path().isEmpty() && Store.PostCnt == 0))
        return Result<>::success();
    // Written where it belongs, or beside it when changed meanwhile; else
    // in the data folder, which takes it when nothing else will. With
    // nobody to ask, the answer is never Cancel: a moved register is
    // followed and a changed one kept beside.
    (void)askIfChangedOnDisk(false);
    const QString ownFile = m_register.path();
    Register::WriteReport report;
    const Result<Register::UnattendedWrite> written = m_register.writeUnattended(&report);
    // On standard error, as everything at a stop signal.
    reportVersionProblems(report);
    if (!report.unmappable.isEmpty()) {
        // The file the cards are in, after a failure too.
        const QString where = m_register.path();
        notKeptExactly->append(report.exactTextAt.isEmpty()
                                   ? tr("Some characters could not be kept in %1.").arg(where)
                                   : tr("Some characters could not be kept in %1; the exact text of those cards is in %2")
                                         .arg(where, report.exactTextAt));
    }
    if (!written) {
        toolkit::logLine(QStringLiteral("the cards could not be written anywhere: %1").arg(written.error()));
        return written.why();
    }
    const QString &writtenTo = written->writtenTo;
    if (writtenTo != ownFile) {
        const QString where = ownFile.isEmpty() ? tr("The register has no file.")
                                                : tr("The register %1 could not be written. Reason: %2.")
                                                      .arg(ownFile, written->ownFileProblem);
        toolkit::logLine(QStringLiteral("%1 Its cards are in %2").arg(where, writtenTo));
        FilePath = writtenTo;
        // A failure goes to standard error there; the cards are written.
        (void)writePreferences();
    }
    return Result<>::success();
}

namespace {
// `base`, or else `base` followed by the first free number.
QString freeName(const QString &base, const std::function<QString(const QString &)> &pathOf)
{
    QString name = base;
    for (int n = 2; QFileInfo::exists(pathOf(name)); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    return name;
}
} // namespace

void MainWin::nameUnnamedRegister()
{
    // The name the user would most likely have typed, never over another file.
    FilePath = freeName(tr("New file"), toolkit::pathForName);
    RegName = FilePath;
    followFilePath();
    setTitleFromStore();
    toolkit::logLine(QStringLiteral("the unnamed register is written as %1").arg(registerPath()));
}

void MainWin::keepBothVersions()
{
    // Nobody can say which version wins: the other program's stays where it
    // is, and these cards go beside it.
    const QString changed = registerPath();
    FilePath = freeName(changed, [](const QString &path) { return path; });
    RegName = QFileInfo(FilePath).fileName();
    followFilePath();
    setTitleFromStore();
    toolkit::logLine(QStringLiteral("the register %1 was changed by another program; these cards are written to %2")
                         .arg(changed, FilePath));
}

QString MainWin::nextStartNotePath() const
{
    // In the data folder, beside the rescued cards it speaks of.
    return QDir(QFileInfo(m_register.rescueFolder()).absolutePath())
        .filePath(QStringLiteral("To tell at the next start.txt"));
}

void MainWin::leaveNoteForNextStart(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const FileItem note(nextStartNotePath());
    // A note from an earlier stop not told yet stays in front of this one.
    QByteArray bytes;
    if (note.exists()) {
        // An unreadable note is replaced: this stop's lines matter more.
        if (Result<QByteArray> earlier = note.readAll())
            bytes = std::move(earlier).value();
    }
    bytes += lines.join(QLatin1Char('\n')).toUtf8() + '\n';
    if (const Result<> written = note.writeAll(bytes, {}, MissingFolder::Create); !written)
        toolkit::logLine(tr("This will not be told at the next start: %1 could not be written. Reason: %2")
                             .arg(note.absolutePath(), written.error()));
}

void MainWin::tellNoteFromLastStop()
{
    const FileItem note(nextStartNotePath());
    if (!note.exists())
        return;
    const Result<QByteArray> bytes = note.readAll();
    if (!bytes)
        return;
    toolkit::showNote(this, tr("When Pinafile was last stopped, not every card could be kept exactly as typed."),
                      QString::fromUtf8(*bytes).trimmed());
    // Removed once told, so that a crash before the telling loses nothing.
    QFile::remove(note.absolutePath());
}

namespace {
// Calls its action once, as soon as the event loop is free after the
// window it watches has been shown.
class OnShow : public QObject
{
public:
    OnShow(QWidget *window, std::function<void()> action)
        : QObject(window)
        , m_action(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_action();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_action;
};
} // namespace

void MainWin::whenShown(std::function<void()> action)
{
    if (isVisible())
        QTimer::singleShot(0, this, std::move(action));
    else
        new OnShow(this, std::move(action));
}

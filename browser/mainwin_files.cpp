// Reading and writing the register and preferences files.
#include "browser/mainwin.h"
#include "dialogs/namewin.h"
#include "dialogs/removewin.h"
#include "store/cardstring.h"
#include "store/registerfile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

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
} // namespace

QString MainWin::preferencesPath() const
{
    return QDir(toolkit::preferencesFolder()).filePath(QString::fromLatin1(preferences::FileName));
}

bool MainWin::readRegister(const FileItem &item, QList<QString> *cards)
{
    QByteArray bytes;
    QString error;
    if (!item.readAll(&bytes, &error)) {
        toolkit::showProblem(this, tr("The register “%1” could not be opened.").arg(item.name()),
                             tr("%1\n\nReason: %2").arg(item.absolutePath(), error));
        return false;
    }
    *cards = registerfile::parse(bytes);
    if (cards->size() > CardStore::Capacity) {
        toolkit::showProblem(this, tr("The register “%1” was not opened.").arg(item.name()),
                             tr("It holds %1 cards, and a register can hold at most %2.")
                                 .arg(cards->size())
                                 .arg(CardStore::Capacity));
        return false;
    }
    return true;
}

void MainWin::askForFileName()
{
    FilePath = NameWIn::ask(this);
    if (FilePath.isEmpty())
        FilePath = removedName();
}

void MainWin::LoadRegister(const FileItem &item)
{
    // Check first: a file that cannot be loaded must leave the open
    // register exactly as it was.
    QList<QString> cards;
    if (!readRegister(item, &cards))
        return;

    // Asked for a new register too: left unanswered, the question would come
    // from the tab list of the loaded register and store the card there.
    if (!askToSaveChanges())
        return;
    if (FilePath.isEmpty() && Store.PostCnt > 0)
        askForFileName();
    // The register on screen must be safe on disk before it is replaced.
    if (!SaveSettings())
        return;
    // Read again: the file may be the open register, written just now.
    if (!readRegister(item, &cards))
        return;

    // A removal confirmed later would hit the new register's card.
    if (m_removeWin)
        m_removeWin->reject();
    FilePath = item.absolutePath();
    Store.fill(cards);
    blankEditor();
    BuildTabPop();
    // A remembered tab that is gone leaves the editor blank.
    if (Lastindex >= 1 && QString::compare(FilePath, LastFile, Qt::CaseInsensitive) == 0) {
        TabPop->setListIndex(Lastindex);
        if (TabPop->listIndex() == Lastindex)
            RubPop->setListIndex(LastRubrik);
    } else {
        TabPop->setListIndex(1);
    }
    Store.PostCnt = Store.Poster;
    RegName = item.name();
    setTitleFromStore();
    PrintButton->setEnabled(true);
}

void MainWin::blankEditor()
{
    info->clear();
    Rubrik->setFieldText(QString());
    Textarea->setFieldText(QString());
    RubPop->deleteAllRows();
    RubPop->setEnabled(false);
    Selection = false;
    showSavedIndication();
    RemoveButton->setEnabled(false);
}

bool MainWin::registerNeedsWriting() const
{
    return !FilePath.isEmpty() && FilePath != removedName() && xchanged;
}

bool MainWin::SaveSettings()
{
    writePreferences();
    if (!registerNeedsWriting())
        return true;
    return writeRegister();
}

bool MainWin::Event_Close()
{
    writePreferences();
    if (!registerNeedsWriting())
        return true;
    QString error = writeRegisterTo(registerPath());
    while (!error.isEmpty()) {
        switch (askAfterFailedWrite(error)) {
        case AfterFailedWrite::Stay:
            return false;
        case AfterFailedWrite::Quit:
            return true;
        case AfterFailedWrite::SaveCopy: {
            const QString copy = chooseCopyPath();
            if (copy.isEmpty())
                break;
            error = writeRegisterTo(copy);
            if (error.isEmpty()) {
                // The copy is the register from now on.
                FilePath = copy;
                writePreferences();
            }
            break;
        }
        }
    }
    return true;
}

MainWin::AfterFailedWrite MainWin::askAfterFailedWrite(const QString &error)
{
    const FileItem file(registerPath());
    QMessageBox ask(QMessageBox::Warning, tr("Pinafile"),
                    tr("The register “%1” could not be saved.").arg(file.name()), QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("SaveFailed"));
    ask.setInformativeText(tr("%1\n\nReason: %2\n\nYour cards are still open in Pinafile; the file on disk is as "
                              "it was before. Save a copy elsewhere to keep your changes.")
                               .arg(file.absolutePath(), error));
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

bool MainWin::writeRegister()
{
    const FileItem file(registerPath());
    const QString error = writeRegisterTo(file.absolutePath());
    if (!error.isEmpty()) {
        toolkit::showProblem(this, tr("The register “%1” could not be saved.").arg(file.name()),
                             tr("%1\n\nReason: %2\n\nYour cards are still open in Pinafile; the file on disk "
                                "is as it was before.")
                                 .arg(file.absolutePath(), error));
        return false;
    }
    return true;
}

QString MainWin::writeRegisterTo(const QString &path)
{
    QList<registerfile::Unmappable> unmappable;
    const QByteArray bytes = registerfile::serialize(Store, &unmappable);
    const QString error = FileItem(path).writeAll(bytes, {filecodes::RegisterType, filecodes::Creator});
    if (!error.isEmpty())
        return error;
    // A card is reported once a run, not again at every later write.
    QList<registerfile::Unmappable> news;
    for (const registerfile::Unmappable &problem : std::as_const(unmappable)) {
        const QString &cardString = Store.Post[problem.slot];
        if (!m_reportedUnmappable.contains(cardString)) {
            m_reportedUnmappable.insert(cardString);
            news.append(problem);
        }
    }
    if (!news.isEmpty())
        reportUnmappable(news);
    return {};
}

void MainWin::reportUnmappable(const QList<registerfile::Unmappable> &cards)
{
    // One message for the whole write, naming every card concerned.
    QStringList lines;
    for (const registerfile::Unmappable &problem : cards) {
        lines.append(tr("• “%1” (card %2): %3")
                         .arg(problem.headline.isEmpty() ? tr("no headline") : problem.headline)
                         .arg(problem.slot)
                         .arg(problem.characters));
    }
    toolkit::showProblem(this,
                         tr("Some characters could not be saved in the register “%1”.", nullptr,
                            static_cast<int>(cards.size()))
                             .arg(QFileInfo(registerPath()).fileName()),
                         tr("A register file cannot hold these characters; they were saved as “?”. "
                            "The cards on screen still show them until the register is opened again.\n\n%1")
                             .arg(lines.join(QLatin1Char('\n'))));
}

bool MainWin::writePreferences()
{
    Preferences prefs;
    prefs.window = geometry();
    prefs.Lastindex = TabPop->listIndex();
    prefs.LastRubrik = RubPop->listIndex();
    prefs.LastFile = FilePath;
    prefs.TxtSize = TxtSize;
    prefs.TxtStil = TxtStil;
    prefs.LeftMarg = LeftMarg;
    prefs.UpperMarg = UpperMarg;
    prefs.Psetting = Psetting;
    const FileItem file(preferencesPath());
    const QString error = file.writeAll(preferences::serialize(prefs),
                                        {filecodes::PreferencesType, filecodes::Creator});
    if (error.isEmpty())
        return true;
    // Every save writes the preferences; one message a run is enough.
    if (!m_preferencesProblemShown) {
        m_preferencesProblemShown = true;
        toolkit::showProblem(this, tr("Pinafile could not save its preferences."),
                             tr("%1\n\nReason: %2").arg(file.absolutePath(), error));
    }
    return false;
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
        QByteArray bytes;
        QString error;
        if (file.readAll(&bytes, &error)) {
            const Preferences prefs = preferences::parse(bytes);
            placeOnScreen(prefs.window);
            Lastindex = prefs.Lastindex;
            LastRubrik = prefs.LastRubrik;
            LastFile = prefs.LastFile;
            TxtSize = prefs.TxtSize;
            TxtStil = prefs.TxtStil;
            LeftMarg = prefs.LeftMarg;
            UpperMarg = prefs.UpperMarg;
            Psetting = prefs.Psetting;
        } else {
            toolkit::showProblem(this, tr("Pinafile could not read its preferences and starts with its defaults."),
                                 tr("%1\n\nReason: %2").arg(file.absolutePath(), error));
        }
    }
    RubPop->setEnabled(false);
}

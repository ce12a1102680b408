// Registers and Word documents dropped on the window, and the import of a
// Word document's text into a new card.
#include "import/documentdrops.h"
#include "browser/cardwindow.h"
#include "dialogs/savewin.h"
#include "import/importwin.h"
#include "import/wordfilter.h"
#include "import/wordloader.h"
#include "store/files.h"
#include "store/macroman.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTimer>

namespace {
// Larger files are not Word documents a card could come from.
constexpr qint64 DocumentLimit = 256 * 1024 * 1024;

// The local files of a drag. Qt keeps the "#" comment lines of a URI list
// as URLs; like remote addresses, they are no files.
QList<FileItem> localFiles(const QMimeData *mime)
{
    QList<FileItem> files;
    if (!mime || !mime->hasUrls())
        return files;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(FileItem(url.toLocalFile()));
    }
    return files;
}

wordfilter::DropKind kindOf(const FileItem &item)
{
    // An empty file has a register's codes by its content.
    if (wordfilter::hasWordName(item.absolutePath()) && item.exists())
        return wordfilter::DropKind::WordDocument;
    const FileCodes codes = item.codes();
    if (codes.isEmpty() && wordloader::mayBeWordXmlFile(item.absolutePath()))
        return wordfilter::DropKind::WordDocument;
    return wordfilter::dropKind(codes);
}

Result<QByteArray> readDocument(const QString &path)
{
    return files::readAll(path, DocumentLimit);
}

// The document's text, or why it cannot be had.
Result<wordtext::Extract> extractDocument(const QString &path)
{
    const Result<QByteArray> bytes = readDocument(path);
    if (!bytes)
        return bytes.why();
    return wordloader::extract(*bytes);
}

// Names the first characters only: a document in another script may
// hold thousands that a register cannot keep.
QString someCharactersNamed(const QString &characters)
{
    constexpr qsizetype Named = 40;
    const QList<uint> codes = characters.toUcs4();
    if (codes.size() <= Named)
        return macroman::nameCharacters(characters);
    const QString first = QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), Named);
    return QObject::tr("%1 and %n more", nullptr, int(codes.size() - Named)).arg(macroman::nameCharacters(first));
}

bool isDragEvent(const QEvent *event)
{
    return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop;
}

// Fields take drops themselves and would insert a dragged file's address as
// text; so that a file dropped on any control reaches the window, drags of
// files are handed to the window before a control sees them. Text dragged
// into a field goes in, and the field takes the focus first, so the change
// counts as an edit just as typing does.
class DragRouter : public QObject
{
public:
    DragRouter(DocumentDrops *drops, CardWindow *main)
        : QObject(drops)
        , m_drops(drops)
        , m_main(main)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isDragEvent(event) || !watched->isWidgetType())
            return false;
        // The window's own drags, files or not, are the drops' to judge.
        QWidget *window = m_main->widget();
        if (watched == window)
            return m_drops->handleFileDrag(event);
        auto *control = static_cast<QWidget *>(watched);
        if (control->window() != window)
            return false;
        if (!localFiles(static_cast<QDropEvent *>(event)->mimeData()).isEmpty())
            return m_drops->handleFileDrag(event);
        if (event->type() == QEvent::Drop)
            m_main->editor().focusFieldUnder(control);
        return false;
    }

private:
    DocumentDrops *m_drops;
    CardWindow *m_main;
};
} // namespace

ImportWin *DocumentDrops::importWindow() const
{
    return m_importWin;
}

DocumentDrops::DocumentDrops(CardWindow *main)
    : QObject(main->widget())
    , m_main(main)
    , Timer1(new Timer(150, this))
{
    Timer1->setObjectName(QStringLiteral("Timer1"));
    m_main->widget()->setAcceptDrops(true);
    new DragRouter(this, m_main);
    connect(Timer1, &Timer::action, this, &DocumentDrops::Timer1_Action);
}

bool DocumentDrops::handleFileDrag(QEvent *event)
{
    auto *drop = static_cast<QDropEvent *>(event);
    if (event->type() == QEvent::DragEnter) {
        // One file at a time, and none while a window waits for an answer:
        // several files are refused here rather than half-handled later.
        const QList<FileItem> files = localFiles(drop->mimeData());
        const bool one = files.size() == 1 && !QApplication::activeModalWidget();
        m_draggedFile = one && kindOf(files.first()) != wordfilter::DropKind::Refused ? files.first() : FileItem();
    }
    if (m_draggedFile.absolutePath().isEmpty()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
        // Handled once the drop is over: a question asked inside the drop
        // would keep the file manager waiting for its end.
        const FileItem item = m_draggedFile;
        m_draggedFile = FileItem();
        QTimer::singleShot(0, this, [this, item] { Event_DropObject(item); });
    }
    return true;
}

void DocumentDrops::Event_DropObject(const FileItem &item)
{
    // A card that could not be saved stays in the editor; the drop ends.
    if (!m_main->startNewCard())
        return;
    if (item.absolutePath().isEmpty()) {
        toolkit::beep();
        return;
    }
    if (kindOf(item) == wordfilter::DropKind::Register) {
        m_main->LoadRegister(item);
        return;
    }
    showImportWin();
    Importfil = item.absolutePath();
    Timer1->setMode(Timer::Single);
}

void DocumentDrops::showImportWin()
{
    if (!m_importWin)
        m_importWin = new ImportWin(m_main->widget());
    m_importWin->Event_Open();
    m_importWin->show();
    m_importWin->raise();
    m_importWin->activateWindow();
}

void DocumentDrops::Timer1_Action()
{
    WordImportFilter(Importfil);
}

void DocumentDrops::WordImportFilter(const QString &path)
{
    const FileItem document(path);
    const Result<wordtext::Extract> extracted = extractDocument(path);
    if (!extracted) {
        if (m_importWin)
            m_importWin->close();
        toolkit::showProblem(m_main->widget(), tr("The Word document “%1” could not be imported.").arg(document.name()),
                             tr("%1\n\nReason: %2").arg(document.absolutePath(), extracted.error()));
        return;
    }
    const wordtext::Extract &extract = *extracted;
    const wordfilter::Card card = wordfilter::toCard(extract.text);
    // A new card, unsaved: the document's text in the editor, to be saved.
    CardEditor &editor = m_main->editor();
    if (card.filled)
        editor.showCard({0, card.headline, card.text, true});
    else
        editor.showUnsaved();
    editor.focusText();
    if (m_importWin)
        m_importWin->showDone();

    QStringList notes;
    if (!extract.problem.isEmpty())
        notes.append(extract.problem);
    if (card.cut)
        notes.append(tr("It is longer than a card can hold; only its first %L1 characters were imported.")
                         .arg(wordfilter::CardLimit));
    const bool lost = !notes.isEmpty();
    const bool blank = QString(card.headline + card.text).trimmed().isEmpty();
    if (blank && notes.isEmpty())
        notes.append(tr("It holds no text: the card is empty."));
    // Said now, while the document is at hand, rather than at the save.
    const QString unkeepable = macroman::unmappable(QString(card.headline + card.text));
    if (!unkeepable.isEmpty())
        notes.append(tr("A register file cannot hold these characters of the card; when it is saved, they "
                        "become “?”: %1.")
                         .arg(someCharactersNamed(unkeepable)));
    if (notes.isEmpty())
        return;
    const QString title = blank ? tr("Nothing was imported from the Word document “%1”.")
        : lost                  ? tr("The Word document “%1” could not be imported in full.")
                                : tr("The card from the Word document “%1” holds characters a register cannot keep.");
    toolkit::showProblem(m_main->widget(), title.arg(document.name()),
                         tr("%1\n\n%2").arg(document.absolutePath(), notes.join(QStringLiteral("\n\n"))));
}

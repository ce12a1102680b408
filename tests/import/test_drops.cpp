// Files dragged onto the window: registers open, Word documents become a
// new unsaved card, anything else is refused before it is dropped.
#include "import/documentdrops.h"
#include "import/importwin.h"
#include "support/scenario.h"
#include "support/wordfiles.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace scenario;

namespace {
// importWindow gives null when no import is showing; finishImport and cleanup test it as a
// condition.
ImportWin *importWindowOf(const MainWin *main)
{
    return main->findChild<DocumentDrops *>()->importWindow();
}

// Marks a file with type and creator codes as the Mac desktop would; false
// where the file system keeps no extended attributes.
bool markWithCodes(const QString &path, const QByteArray &type, const QByteArray &creator)
{
    // Sizes come from the QByteArrays, so codes of any length, or in any letter case, can be set;
    // the second attribute is only tried if the first succeeded.
    const QByteArray name = QFile::encodeName(path);
    return ::setxattr(name.constData(), "user.pinafile.type", type.constData(), size_t(type.size()), 0) == 0
        && ::setxattr(name.constData(), "user.pinafile.creator", creator.constData(), size_t(creator.size()), 0) == 0;
}

// Truncates any existing file. It returns the path so a call can be nested, as in
// markWithCodes(writeBytes(...)).
QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, and qFatal ends the whole run.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The caller owns the returned QMimeData.
QMimeData *filesData(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    return mime;
}

// What a user's drag does: enter, then drop where it entered. The drop
// is sent only when the enter was accepted, as Qt does.
bool dragAndDrop(QWidget *target, const QStringList &paths)
{
    // The mime data must outlive both events, which only borrow it.
    const std::unique_ptr<QMimeData> mime(filesData(paths));
    // The centre of the target in its own coordinates, used for both the enter and the drop.
    const QPointF at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Accepted means the target took the files; the tests then wait for what it does with them.
    return drop.isAccepted();
}

// A file manager's drag: the files' addresses, also as plain text.
QMimeData *fileManagerData(const QStringList &paths)
{
    // The same addresses also go in as text, so a field that takes text drops would be offered
    // them; the tests check that none inserts them.
    QMimeData *mime = filesData(paths);
    QStringList addresses;
    for (const QString &path : paths)
        addresses.append(QUrl::fromLocalFile(path).toString());
    mime->setText(addresses.join(QLatin1Char('\n')));
    return mime;
}

// A drag as Qt delivers it: to the control under the pointer, and from there
// to the first control (or the window) that takes drops. False when the
// drag was refused at any step.
bool dragAndDropAt(MainWin *main, QPoint at, const QMimeData *mime)
{
    // childAt gives the deepest visible child under the point, which is where Qt would deliver the
    // drag.
    QWidget *under = main->childAt(at);
    if (!under)
        qFatal("nothing under %d, %d", at.x(), at.y());
    // Event positions are local to the receiver, so the point in the main window is mapped into
    // the child's coordinates.
    const QPoint local = under->mapFrom(main, at);
    QDragEnterEvent enter(local, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    if (!enter.isAccepted())
        return false;
    // Qt follows the enter with a move and drops only if that move was accepted, so a control that
    // accepts the enter but refuses the move counts as a refusal.
    QDragMoveEvent move(local, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(local), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);
    return drop.isAccepted();
}

// Control names are object names. The centre is given in the main window's coordinates, as
// dragAndDropAt expects.
QPoint centreOf(MainWin *main, const char *control)
{
    auto *widget = main->findChild<QWidget *>(QString::fromLatin1(control));
    if (!widget)
        qFatal("no control %s", control);
    return widget->mapTo(main, widget->rect().center());
}

// Waits for the import to end and closes its window with "Done!".
void finishImport(MainWin *main)
{
    // The Done button becomes enabled only when the import has ended; QTRY_VERIFY polls for it
    // with its default timeout.
    QTRY_VERIFY(importWindowOf(main) && named<QPushButton>(importWindowOf(main), "PushButton1")->isEnabled());
    ImportWin *window = importWindowOf(main);
    // A maximum of 10 reached by the value means a full bar, whereas a maximum of 0 means busy, as
    // importWindowLooksRight checks.
    QCOMPARE(named<QProgressBar>(window, "ProgressBar1")->maximum(), 10);
    QCOMPARE(named<QProgressBar>(window, "ProgressBar1")->value(), 10);
    click(named<QPushButton>(window, "PushButton1"));
    // After Done the window is gone and importWindowOf returns null again.
    QTRY_VERIFY(!importWindowOf(main));
}
} // namespace

class TestDrops : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void registerLoads_data();
    void registerLoads();
    void wordDocumentAfterUnsavedEditBecomesNewCard();
    void byteFilteredDocumentInTheEditorsFont();
    void importWindowLooksRight();
    void refusedAtDragEnter_data();
    void refusedAtDragEnter();
    void textDragsStillReachTheTextArea();
    void fileDroppedOnAnyControl_data();
    void fileDroppedOnAnyControl();
    void wordDocumentDroppedOnTheHeadline();
    void textDroppedOnTheHeadlineIsAnEdit();
    void uriListCommentsAreNoFiles();
    void documentGoneBeforeTheImport();
    void damagedDocumentIsExplained();
    void longFirstParagraphIsKeptWhole_data();
    void longFirstParagraphIsKeptWhole();
    void charactersARegisterCannotKeepAreNamedAtImport();
    void lineSeparatorsArriveAsLineBreaks();
    void nothingImportedIsSaid_data();
    void nothingImportedIsSaid();
};

void TestDrops::init()
{
    // Each test starts with no saved preferences, so fonts and folders do not carry over between
    // tests.
    removePreferences();
}

void TestDrops::cleanup()
{
    // A test that failed mid-import leaves its window open, so it is closed before the main window
    // goes.
    if (MainWin::instance() && importWindowOf(MainWin::instance()))
        importWindowOf(MainWin::instance())->close();
    closeWithoutSaving();
    // Every answer queued for a modal window must have been used; one left over means a question
    // the test expected was never asked.
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestDrops::registerLoads_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("creator");
    QTest::addColumn<bool>("onTextArea");
    QTest::newRow("codes") << QByteArray("DATA") << QByteArray("PnFl") << false;
    // The codes match regardless of letter case.
    QTest::newRow("codes differing in letter case") << QByteArray("data") << QByteArray("PNFL") << false;
    // Empty codes skip the marking, so only the content identifies the file, and the drop goes to
    // the text area's viewport rather than the window.
    QTest::newRow("no codes: recognised by content, dropped on the text") << QByteArray() << QByteArray() << true;
}

void TestDrops::registerLoads()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, creator);
    QFETCH(bool, onTextArea);
    // Each card string is a headline and a text separated by ∆.
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Garden")),
                                       {QStringLiteral("Roses∆prune in March"), QStringLiteral("Apples∆pick")});
    if (!type.isEmpty() && !markWithCodes(path, type, creator))
        QSKIP("this file system keeps no extended attributes");
    MainWin *main = start();
    // The static_cast gives both branches of the conditional the same type.
    QVERIFY(dragAndDrop(onTextArea ? ui(main).Textarea->viewport() : static_cast<QWidget *>(main), {path}));
    QTRY_COMPARE(main->filePath(), path);
    // The title holds the file name and the card count, "(2)", padded with a space at each end.
    QCOMPARE(main->windowTitle(), QStringLiteral(" Garden (2) "));
    // The card shown is "Apples∆pick", split at ∆ into headline and text.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apples"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("pick"));
    QVERIFY(shownMessages().isEmpty());
}

void TestDrops::wordDocumentAfterUnsavedEditBecomesNewCard()
{
    const QString folder = freshFolder();
    const QString registerPath = writeRegister(QDir(folder).filePath(QStringLiteral("Notes")),
                                               {QStringLiteral("Alpha∆first"), QStringLiteral("Beta∆second")});
    // Kept to prove below that the file is not written until Save is clicked.
    const QByteArray registerBytes = readBytes(registerPath);
    // Three paragraphs: the first becomes the headline, and the other two become the text, each
    // ending in \r.
    const QString document = writeBytes(QDir(folder).filePath(QStringLiteral("Letter.docx")),
                                        wordfiles::docx(wordfiles::paragraphsXml(
                                            {QStringLiteral("Café à la carte"), QStringLiteral("Ärende:\tmöte"),
                                             QStringLiteral("slut")})));
    MainWin *main = start({registerPath});
    ui(main).Textarea->setFocus(Qt::OtherFocusReason);
    // Typing into the open card leaves an unsaved edit, which enables Save.
    type(main, QStringLiteral("edited "));
    QVERIFY(ui(main).SaveButton->isEnabled());

    // Queued before the drop: the edited card raises SaveWin, and "Don't save" discards the edit
    // so the import can go on.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Don't save"));
    QVERIFY(dragAndDrop(main, {document}));
    // The queued answer has been used, so the question was indeed asked.
    QTRY_COMPARE(pendingAnswers(), 0);
    QTRY_VERIFY(importWindowOf(main));
    QVERIFY(importWindowOf(main)->isModal());
    finishImport(main);

    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Café à la carte"));
    // The tab inside a paragraph arrives as a run of spaces, and every paragraph, the last one
    // included, ends in \r.
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("Ärende:          möte\rslut\r"));
    QVERIFY(ui(main).info->text().isEmpty());
    QVERIFY(ui(main).SaveButton->isEnabled());
    // Remove is disabled because the new card is not in the register yet, and the save arrow
    // points at the unsaved card.
    QVERIFY(!ui(main).RemoveButton->isEnabled());
    QVERIFY(ui(main).SaveArrow->isVisible());
    QVERIFY(!ui(main).NewArrow->isVisible());
    // The caret sits at the start with nothing selected.
    QCOMPARE(ui(main).Textarea->selStart(), 0);
    QCOMPARE(ui(main).Textarea->selLength(), 0);
    // Neither the edit that was not saved nor the import touched the file.
    QCOMPARE(readBytes(registerPath), registerBytes);
    // The register in memory still holds only its two cards.
    QCOMPARE(main->reg().cards().PostCnt, 2);

    // Saving appends the imported card as the third one.
    click(ui(main).SaveButton);
    QCOMPARE(readCards(registerPath),
             QStringList({QStringLiteral("Alpha∆first"), QStringLiteral("Beta∆second"),
                          QStringLiteral("Café à la carte∆Ärende:          möte\rslut\r")}));
    QVERIFY(shownMessages().isEmpty());
}

void TestDrops::byteFilteredDocumentInTheEditorsFont()
{
    // The length of 31 keeps the embedded zero bytes: 1 + 13 + 1 + 14 + 1 + 1. Without it the
    // QByteArray would end at the first NUL and be empty.
    const QString path = writeBytes(QDir(freshFolder()).filePath(QStringLiteral("Shopping")),
                                    QByteArray("\0Shopping list\rmilk and bread\r\0", 31));
    // These codes, not the content, send the file to the importer; the NULs at both ends are not
    // in the fields afterwards.
    if (!markWithCodes(path, "WDBN", "MSWD"))
        QSKIP("this file system keeps no extended attributes");
    MainWin *main = start();
    // The editor font is changed to size 14 first, and the imported text must take it on.
    main->setTextStyle(main->prefs().TxtStil, 14);
    QVERIFY(dragAndDrop(ui(main).Textarea->viewport(), {path}));
    finishImport(main);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Shopping list"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("milk and bread\r"));
    QCOMPARE(ui(main).Textarea->font().pointSize(), 14);
    QCOMPARE(ui(main).Textarea->font().family(), main->prefs().TxtStil);
    QVERIFY(ui(main).SaveButton->isEnabled());
    // No register is open, so the card is unsaved and the count stays 0.
    QCOMPARE(main->reg().cards().PostCnt, 0);
}

void TestDrops::importWindowLooksRight()
{
    const QString path = writeBytes(QDir(freshFolder()).filePath(QStringLiteral("Short.doc")),
                                    wordfiles::doc(QStringLiteral("Title\rBody\r"), true));
    MainWin *main = start();
    QVERIFY(dragAndDrop(main, {path}));
    QTRY_VERIFY(importWindowOf(main));
    ImportWin *window = importWindowOf(main);
    QCOMPARE(window->windowTitle(), QStringLiteral(" PF: Word-import 1.2 "));
    // The window has a fixed size of 222 by 136, which the position checks below depend on.
    QCOMPARE(window->size(), QSize(222, 136));
    QCOMPARE(named<QLabel>(window, "StaticText1")->text(), QStringLiteral("Importing \nWord-file..."));
    QCOMPARE(named<QPushButton>(window, "PushButton1")->text(), QStringLiteral("Done!"));
    QVERIFY(named<QPushButton>(window, "PushButton1")->isDefault());
    QCOMPARE(named<QLabel>(window, "Canvas1")->geometry(), QRect(19, 20, 80, 32));
    // Busy while the import waits for its timer.
    QCOMPARE(named<QProgressBar>(window, "ProgressBar1")->maximum(), 0);
    QVERIFY(!named<QPushButton>(window, "PushButton1")->isEnabled());
    const QRect over = main->geometry();
    // The window is centred across the main window and sits 75 px below its vertical centre, using
    // integer division. For a main window of 800 by 600 at (100, 100), that gives x = 100 + 289 =
    // 389 and y = 100 + 232 + 75 = 407.
    QCOMPARE(window->x(), over.x() + (over.width() - 222) / 2);
    QCOMPARE(window->y(), over.y() + (over.height() - 136) / 2 + 75);
    finishImport(main);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Title"));
}

void TestDrops::refusedAtDragEnter_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("text file") << QStringList{QStringLiteral("notes.txt")};
    QTest::newRow("plain ZIP") << QStringList{QStringLiteral("archive.zip")};
    QTest::newRow("preferences") << QStringList{QStringLiteral("prefs")};
    // Two files in one drag are refused even when both are registers.
    QTest::newRow("two registers at once") << QStringList{QStringLiteral("Reg1"), QStringLiteral("Reg2")};
    QTest::newRow("a missing file") << QStringList{QStringLiteral("missing")};
    // The pipe must be refused without being opened, or the refusal would wait for a writer
    // forever.
    QTest::newRow("a named pipe, not waited on") << QStringList{QStringLiteral("pipe")};
}

void TestDrops::refusedAtDragEnter()
{
    QFETCH(QStringList, names);
    const QDir folder(freshFolder());
    QStringList paths;
    for (const QString &name : names)
        paths.append(folder.filePath(name));
    // Each name gets its own kind of file, and "missing" gets none.
    for (const QString &path : paths) {
        if (path.endsWith(QStringLiteral("notes.txt")))
            writeBytes(path, QByteArray("just some text\n\0", 16));
        else if (path.endsWith(QStringLiteral(".zip")))
            writeBytes(path, wordfiles::zip({{"word/x.xml", "<x/>"}}));
        else if (path.endsWith(QStringLiteral("prefs")))
            markWithCodes(writeBytes(path, QByteArray(1, '\0')), "pref", "PnFl");
        else if (path.contains(QStringLiteral("Reg")))
            writeRegister(path, {QStringLiteral("A∆a")});
        else if (path.endsWith(QStringLiteral("pipe")))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    MainWin *main = start();
    // Both the window and the text area's viewport must refuse the same drag.
    for (QWidget *target : {static_cast<QWidget *>(main), ui(main).Textarea->viewport()})
        QVERIFY(!dragAndDrop(target, paths));
    // Nor does the headline field take their addresses as text.
    const std::unique_ptr<QMimeData> mime(fileManagerData(paths));
    // The headline refuses the addresses offered as text, so nothing is inserted.
    QVERIFY(!dragAndDropAt(main, centreOf(main, "Rubrik"), mime.get()));
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    // Nothing was opened, imported or typed.
    QVERIFY(main->filePath().isEmpty());
    QVERIFY(!importWindowOf(main));
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
}

void TestDrops::textDragsStillReachTheTextArea()
{
    MainWin *main = start();
    QMimeData mime;
    mime.setText(QStringLiteral("dragged words"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui(main).Textarea->viewport(), &enter);
    // Refusing files must not stop plain text from reaching the text area.
    QVERIFY(enter.isAccepted());
}

void TestDrops::fileDroppedOnAnyControl_data()
{
    QTest::addColumn<QByteArray>("control");
    // Each row names a control by its object name.
    for (const char *control : {"Rubrik", "Textarea", "TabPop", "RubPop", "NewButt", "SaveButton", "StaticText1"})
        QTest::newRow(control) << QByteArray(control);
}

// Whichever control the pointer is over, a register dropped there opens;
// no field takes the file's address as text.
void TestDrops::fileDroppedOnAnyControl()
{
    QFETCH(QByteArray, control);
    const QString folder = freshFolder();
    // A register is already open; the dropped one must replace it.
    const QString shown = writeRegister(QDir(folder).filePath(QStringLiteral("Shown")), {QStringLiteral("Fig∆f")});
    const QString dropped = writeRegister(QDir(folder).filePath(QStringLiteral("Dropped")),
                                          {QStringLiteral("Quince∆q")});
    MainWin *main = start({shown});
    const std::unique_ptr<QMimeData> mime(fileManagerData({dropped}));
    QVERIFY(dragAndDropAt(main, centreOf(main, control.constData()), mime.get()));
    QTRY_COMPARE(main->filePath(), dropped);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Quince"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("q"));
    // A register just opened has no edits, so Save stays disabled.
    QVERIFY(!ui(main).SaveButton->isEnabled());
    // The register shown before is left unchanged on disk.
    QCOMPARE(readCards(shown), QStringList{QStringLiteral("Fig∆f")});
}

void TestDrops::wordDocumentDroppedOnTheHeadline()
{
    const QString path = writeBytes(QDir(freshFolder()).filePath(QStringLiteral("Notes.docx")),
                                    wordfiles::docx(wordfiles::paragraphsXml(
                                        {QStringLiteral("Meeting"), QStringLiteral("agenda")})));
    MainWin *main = start();
    const std::unique_ptr<QMimeData> mime(fileManagerData({path}));
    // A Word document dropped on the headline is imported rather than inserted as text.
    QVERIFY(dragAndDropAt(main, centreOf(main, "Rubrik"), mime.get()));
    finishImport(main);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Meeting"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("agenda\r"));
    QVERIFY(ui(main).SaveButton->isEnabled());
}

// Text dragged into a field goes into it, and is an edit like typing.
void TestDrops::textDroppedOnTheHeadlineIsAnEdit()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Plum∆p")}, &path);
    // The focus is on the text area, yet the drop must go into the headline under the pointer.
    ui(main).Textarea->setFocus(Qt::OtherFocusReason);
    QMimeData mime;
    mime.setText(QStringLiteral("Dragged "));
    QVERIFY(dragAndDropAt(main, centreOf(main, "Rubrik"), &mime));
    // contains is used because where the text lands depends on the drop point.
    QVERIFY(ui(main).Rubrik->fieldText().contains(QStringLiteral("Dragged ")));
    // Still the same file: a text drop is an edit, not an open.
    QVERIFY(main->filePath() == path);
    QVERIFY(ui(main).SaveButton->isEnabled());
}

// File managers may send a URI list with "#" comment lines, which Qt keeps
// as URLs: they neither count as a second file nor stop the drop.
void TestDrops::uriListCommentsAreNoFiles()
{
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Listed")), {QStringLiteral("Kiwi∆k")});
    MainWin *main = start();
    QMimeData mime;
    // CRLF line endings, as text/uri-list lines use, with a comment line first.
    mime.setData(QStringLiteral("text/uri-list"),
                 "# dragged from a file manager\r\n" + QUrl::fromLocalFile(path).toEncoded() + "\r\n");
    // Confirms Qt really turns the comment line into a second URL, so the case under test exists.
    QCOMPARE(mime.urls().size(), 2);
    // Both copy and move are offered; the window must choose copy.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &drop);
    // A copy: the file manager must not remove the file it dragged.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QTRY_COMPARE(main->filePath(), path);
}

void TestDrops::documentGoneBeforeTheImport()
{
    const QString folder = freshFolder();
    const QString registerPath = writeRegister(QDir(folder).filePath(QStringLiteral("Kept")), {QStringLiteral("One∆1")});
    const QString path = writeBytes(QDir(folder).filePath(QStringLiteral("Vanishing.doc")),
                                    wordfiles::doc(QStringLiteral("Never\rseen\r"), false));
    MainWin *main = start({registerPath});
    QVERIFY(dragAndDrop(main, {path}));
    QTRY_VERIFY(importWindowOf(main));
    // The file is removed after the import window appears but before the import reads it, since
    // the import waits on a timer.
    QVERIFY(QFile::remove(path));
    // One problem message is expected and answered.
    expectProblem();
    QTRY_COMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("Vanishing.doc")));
    // The message also carries the system's reason for the failure.
    QVERIFY(anyMessageMentions(QStringLiteral("No such file")));
    QTRY_VERIFY(!importWindowOf(main));
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    QVERIFY(!ui(main).SaveButton->isEnabled());
    // The open register keeps its single card and nothing is imported.
    QCOMPARE(main->reg().cards().PostCnt, 1);
    QCOMPARE(main->filePath(), registerPath);
}

void TestDrops::damagedDocumentIsExplained()
{
    wordfiles::Doc spec;
    spec.pieces = {{QStringLiteral("Lost headline\rlost text\r"), true}};
    // The document claims its text lies past its end.
    spec.pieceOffsetPastEnd = true;
    const QString path = writeBytes(QDir(freshFolder()).filePath(QStringLiteral("Broken.doc")), wordfiles::doc(spec));
    MainWin *main = start();
    QVERIFY(dragAndDrop(main, {path}));
    expectProblem();
    QTRY_COMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("Broken.doc")));
    QVERIFY(anyMessageMentions(QStringLiteral("damaged")));
    finishImport(main);
    // Even so, the import finishes normally and leaves an unsaved card, with Save enabled.
    QVERIFY(ui(main).SaveButton->isEnabled());
}

void TestDrops::longFirstParagraphIsKeptWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".doc") << QStringLiteral("Long.doc");
    QTest::newRow(".docx") << QStringLiteral("Long.docx");
}

void TestDrops::longFirstParagraphIsKeptWhole()
{
    QFETCH(QString, name);
    QString paragraph;
    // Sentences are appended until the paragraph reaches at least 38690 characters, then it is cut
    // to exactly that length.
    for (int i = 0; paragraph.size() < 38690; ++i)
        paragraph += QStringLiteral("Sentence %1 of a long opening paragraph, without a full stop ").arg(i);
    paragraph.truncate(38690);
    const QString second = QStringLiteral("The second paragraph.");
    const QString folder = freshFolder();
    const QString registerPath = writeRegister(QDir(folder).filePath(QStringLiteral("Kept")), {QStringLiteral("One∆1")});
    // "Long.docx" does not end in ".doc", so only the first row builds a .doc file.
    const QByteArray bytes = name.endsWith(QStringLiteral(".doc"))
        ? wordfiles::doc(paragraph + u'\r' + second + u'\r', true)
        : wordfiles::docx(wordfiles::paragraphsXml({paragraph, second}));
    const QString document = writeBytes(QDir(folder).filePath(name), bytes);
    MainWin *main = start({registerPath});
    QVERIFY(dragAndDrop(main, {document}));
    finishImport(main);

    const QString headline = ui(main).Rubrik->fieldText();
    const QString text = ui(main).Textarea->fieldText();
    QVERIFY(!headline.isEmpty());
    // The headline is the start of the paragraph, cut at a space; the text holds the rest, and
    // that space is dropped between them.
    QVERIFY(paragraph.startsWith(headline + u' '));
    // Nothing is lost: joining headline and text with the dropped space gives back the whole
    // document.
    QCOMPARE(headline + u' ' + text, paragraph + u'\r' + second + u'\r');
    QVERIFY(shownMessages().isEmpty());
    click(ui(main).SaveButton);
    // The saved card joins headline and text with ∆.
    QCOMPARE(readCards(registerPath).last(), headline + QStringLiteral("∆") + text);
}

// The register keeps Mac OS Roman only: what it cannot keep is named when
// the card arrives, invisible characters by their code.
void TestDrops::charactersARegisterCannotKeepAreNamedAtImport()
{
    const QString path = writeBytes(
        QDir(freshFolder()).filePath(QStringLiteral("Arrows.docx")),
        wordfiles::docx(wordfiles::paragraphsXml({QStringLiteral("Arrows → here"),
                                                  QStringLiteral("zero\u200Bwidth, thin\u2009space, café")})));
    MainWin *main = start();
    QVERIFY(dragAndDrop(main, {path}));
    expectProblem();
    QTRY_COMPARE(pendingAnswers(), 0);
    finishImport(main);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Arrows → here"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("zero\u200Bwidth, thin\u2009space, café\r"));
    // All three characters are named in one message, not one message each.
    QCOMPARE(shownMessages().size(), 1);
    const QString message = shownMessages().first();
    // A visible character is named in curly quotes, an invisible one by its U+ code.
    for (const QString &part : {QStringLiteral("Arrows.docx"), QStringLiteral("“→”"), QStringLiteral("U+200B"),
                                QStringLiteral("U+2009")})
        QVERIFY2(message.contains(part), qPrintable(message));
    // é is kept, so it must not be named.
    QVERIFY2(!message.contains(QStringLiteral("é")), qPrintable(message));
}

// The text area turns a line separator into a line break: the card holds
// one, and no note says it will be lost.
void TestDrops::lineSeparatorsArriveAsLineBreaks()
{
    const QString path = writeBytes(QDir(freshFolder()).filePath(QStringLiteral("Lines.docx")),
                                    wordfiles::docx(wordfiles::paragraphsXml(
                                        {QStringLiteral("Title"), QStringLiteral("one\u2028two\u2029three")})));
    MainWin *main = start();
    QVERIFY(dragAndDrop(main, {path}));
    finishImport(main);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Title"));
    // Both separators become \r, like a paragraph end.
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("one\rtwo\rthree\r"));
    QVERIFY(shownMessages().isEmpty());
}

void TestDrops::nothingImportedIsSaid_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty .doc") << QStringLiteral("Empty.doc") << wordfiles::doc(QString(), true)
                                << QStringLiteral("It holds no text");
    QTest::newRow("empty .docx") << QStringLiteral("Empty.docx") << wordfiles::docx(QString())
                                 << QStringLiteral("It holds no text");
    // Empty, it would have a register's codes by its content.
    QTest::newRow("empty file named .doc") << QStringLiteral("Empty.doc") << QByteArray()
                                           << QStringLiteral("It holds no text");
    // A compound file with an encryption-info stream and an encrypted package; the reason must
    // speak of a password.
    QTest::newRow("encrypted .docx")
        << QStringLiteral("Locked.docx")
        << wordfiles::compound({{"EncryptionInfo", QByteArray("\x04\x00\x04\x00\x40\x00\x00\x00", 8)
                                                       + QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")},
                                {"EncryptedPackage", QByteArray(5000, '\x5A')}})
        << QStringLiteral("It is protected with a password. Nothing was imported.");
}

void TestDrops::nothingImportedIsSaid()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString folder = freshFolder();
    const QString registerPath = writeRegister(QDir(folder).filePath(QStringLiteral("Kept")), {QStringLiteral("One∆1")});
    const QString document = writeBytes(QDir(folder).filePath(name), bytes);
    // A register is open, so the test can check that it is left alone.
    MainWin *main = start({registerPath});
    QVERIFY(dragAndDrop(main, {document}));
    expectProblem();
    QTRY_COMPARE(pendingAnswers(), 0);
    // The import window still appears and is closed with Done after the message.
    finishImport(main);
    QCOMPARE(main->filePath(), registerPath);
    QCOMPARE(main->reg().cards().PostCnt, 1);
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    // A single message, naming the file in curly quotes and giving the reason.
    QCOMPARE(shownMessages().size(), 1);
    QVERIFY2(anyMessageMentions(QStringLiteral("Nothing was imported from the Word document “%1”").arg(name)),
             qPrintable(shownMessages().join(u'\n')));
    QVERIFY2(anyMessageMentions(reason), qPrintable(shownMessages().join(u'\n')));
}

PINAFILE_SCENARIO_MAIN(TestDrops)
#include "test_drops.moc"

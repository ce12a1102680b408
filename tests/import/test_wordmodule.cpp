// The Word readers live in a module the program loads at the first import
// that needs them. A module that is missing, is no library or belongs to
// another build is named at the import, and the register stays as it was.
#include "import/documentdrops.h"
#include "import/importwin.h"
#include "import/wordloader.h"
#include "support/scenario.h"
#include "support/wordfiles.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

#include <sys/xattr.h>

using namespace scenario;

namespace {
const QByteArray ModuleFile = "pinafile-wordreaders.so";

ImportWin *importWindowOf(const MainWin *main)
{
    return main->findChild<DocumentDrops *>()->importWindow();
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The files this process has mapped, by path.
QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll();
}

// A drag of one file onto the window, entered and dropped as Qt does it.
bool dragAndDrop(MainWin *main, const QString &path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &drop);
    return drop.isAccepted();
}

void finishImport(MainWin *main)
{
    QTRY_VERIFY(importWindowOf(main) && named<QPushButton>(importWindowOf(main), "PushButton1")->isEnabled());
    click(named<QPushButton>(importWindowOf(main), "PushButton1"));
    QTRY_VERIFY(!importWindowOf(main));
}
} // namespace

class TestWordModule : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // First: it looks at what this process has loaded so far.
    void loadedAtTheFirstDocumentThatNeedsIt();
    void faultyModuleIsNamedAtImport_data();
    void faultyModuleIsNamedAtImport();
};

void TestWordModule::cleanup()
{
    useBuiltWordReaders();
    if (MainWin::instance() && importWindowOf(MainWin::instance()))
        importWindowOf(MainWin::instance())->close();
    closeWithoutSaving();
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestWordModule::loadedAtTheFirstDocumentThatNeedsIt()
{
    const QDir folder(freshFolder());
    MainWin *main = start();
    QVERIFY(!mappedFiles().contains(ModuleFile));

    // Text read byte by byte needs no readers.
    const QString plain = writeBytes(folder.filePath(QStringLiteral("Plain")),
                                     QByteArray("\0Shopping list\rmilk and bread\r\0", 31));
    const QByteArray name = QFile::encodeName(plain);
    if (::setxattr(name.constData(), "user.pinafile.type", "WDBN", 4, 0) == 0
        && ::setxattr(name.constData(), "user.pinafile.creator", "MSWD", 4, 0) == 0) {
        QVERIFY(dragAndDrop(main, plain));
        finishImport(main);
        QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Shopping list"));
        QVERIFY(!mappedFiles().contains(ModuleFile));
        whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Don't save"));
    }

    const QString doc = writeBytes(folder.filePath(QStringLiteral("Letter.doc")),
                                   wordfiles::doc(QStringLiteral("Dear reader\rThe letter.\r"), true));
    QVERIFY(dragAndDrop(main, doc));
    finishImport(main);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Dear reader"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("The letter.\r"));
    QVERIFY(mappedFiles().contains(ModuleFile));
    QVERIFY(shownMessages().isEmpty());
}

void TestWordModule::faultyModuleIsNamedAtImport_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("named");
    // Without the readers no ZIP archive can be told from a .docx; the
    // drop is taken, and the import says why it fails.
    QTest::newRow("missing") << "missing" << "Notes.docx"
                             << QStringList{QString::fromLatin1(ModuleFile), QStringLiteral("missing")};
    QTest::newRow("not a library") << "not a library" << "Notes.doc"
                                   << QStringList{QStringLiteral("could not be loaded"),
                                                  QStringLiteral("not a valid ELF object")};
    QTest::newRow("another build's") << "another build's" << "Notes.doc"
                                     << QStringList{QStringLiteral("another version"),
                                                    QStringLiteral("org.pinafile.Pinafile.WordReaders/0")};
}

void TestWordModule::faultyModuleIsNamedAtImport()
{
    QFETCH(QString, fault);
    QFETCH(QString, document);
    QFETCH(QStringList, named);
    QString modules = freshFolder();
    if (fault == QLatin1String("not a library"))
        writeBytes(QDir(modules).filePath(QString::fromLatin1(ModuleFile)), "Word readers, honestly\n");
    else if (fault == QLatin1String("another build's"))
        modules = QStringLiteral(PINAFILE_STALE_WORDREADERS);
    wordloader::setFolders({modules});

    const QString folder = freshFolder();
    const QString path = writeBytes(QDir(folder).filePath(document),
                                    document.endsWith(QLatin1String(".docx"))
                                        ? wordfiles::docx(wordfiles::paragraphsXml({QStringLiteral("Agenda"),
                                                                                     QStringLiteral("items")}))
                                        : wordfiles::doc(QStringLiteral("Agenda\ritems\r"), true));
    QString registerPath;
    MainWin *main = openRegister({QStringLiteral("Alpha∆first"), QStringLiteral("Beta∆second")}, &registerPath);
    const QByteArray registerBytes = readBytes(registerPath);

    expectProblem();
    QVERIFY(dragAndDrop(main, path));
    QTRY_COMPARE(pendingAnswers(), 0);
    QTRY_VERIFY(!importWindowOf(main));
    QCOMPARE(shownMessages().size(), 1);
    const QString message = shownMessages().first();
    named << document << QDir::toNativeSeparators(modules);
    for (const QString &part : std::as_const(named))
        QVERIFY2(message.contains(part), qPrintable(message));
    // A module of another build is refused before any of its code runs.
    QVERIFY(!mappedFiles().contains(QFile::encodeName(modules)));

    QCOMPARE(main->filePath(), registerPath);
    QCOMPARE(main->reg().cards().PostCnt, 2);
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QCOMPARE(readBytes(registerPath), registerBytes);

    // With the module in place the same document imports, no restart needed.
    useBuiltWordReaders();
    QVERIFY(dragAndDrop(main, path));
    finishImport(main);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Agenda"));
    click(ui(main).SaveButton);
    QCOMPARE(readCards(registerPath), QStringList({QStringLiteral("Alpha∆first"), QStringLiteral("Beta∆second"),
                                                   QStringLiteral("Agenda∆items\r")}));
}

PINAFILE_SCENARIO_MAIN(TestWordModule)
#include "test_wordmodule.moc"

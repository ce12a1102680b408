/*
 * Tests the dialog for opening a register. isRegisterFile judges one path at a time by its
 * extended-attribute codes or its content. makeDialog builds a non-native QFileDialog whose proxy
 * model, a RegisterFilter over a QFileSystemModel, hides everything but folders and registers.
 * chooseRegister runs that dialog modally and returns a path or an empty string. init gives each
 * test a fresh temporary folder, and fillFolder stocks it with a register, two other files, a
 * named pipe and a subfolder; because the model reads folders on its own thread, listed waits for
 * the read before collecting names.
 */
#include "dialogs/openregisterdialog.h"
#include "store/fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {
// Sets both codes under the "user." namespace as four bytes each, with no terminating NUL. The
// second attribute is only tried when the first succeeded, so false means either call failed, as
// on a file system without extended attributes.
bool markAsRegister(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::setxattr(name.constData(), "user.pinafile.type", "DATA", 4, 0) == 0
           && ::setxattr(name.constData(), "user.pinafile.creator", "PnFl", 4, 0) == 0;
}

// The names the dialog's view lists in its folder, once the folder has been
// read, which the file system model does in a thread of its own.
QStringList listed(QFileDialog *dialog)
{
    // The filter is found by object name. When it is missing or is not the dialog's own proxy, a
    // marker string is returned so the comparison fails with a readable list instead of a null
    // dereference.
    auto *filter = dialog->findChild<openregister::RegisterFilter *>(QStringLiteral("RegisterFilter"));
    auto *files = filter ? qobject_cast<QFileSystemModel *>(filter->sourceModel()) : nullptr;
    if (!files || dialog->proxyModel() != filter)
        return {QStringLiteral("<no register filter>")};
    // The index comes from the source model, because only the source model knows the folder before
    // filtering.
    const QModelIndex folder = files->index(dialog->directory().absolutePath());
    // Waits up to 5000 ms until nothing is left to fetch and at least one row exists, so an empty
    // folder would always time out here.
    if (!QTest::qWaitFor([&] { return !files->canFetchMore(folder) && files->rowCount(folder) > 0; }, 5000))
        return {QStringLiteral("<folder never read>")};
    // The gatherer reports the folder's files in batches.
    QTest::qWait(200);
    // Rows are counted in the proxy, because only the proxy leaves out non-registers.
    const QModelIndex shown = filter->mapFromSource(folder);
    QStringList names;
    for (int row = 0; row < filter->rowCount(shown); ++row)
        names.append(filter->index(row, 0, shown).data().toString());
    // The default sort is case-sensitive, so capitals come first: "Older", "Recipes", then
    // "notes.txt", which is the order the tests expect.
    names.sort();
    return names;
}
} // namespace

class TestOpenRegister : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void registersKnownByCodesOrContent_data();
    void registersKnownByCodesOrContent();
    void listsFoldersAndRegistersOnly();
    void startsInTheGivenFolder();
    void returnsTheChosenRegister();

private:
    // Only joins the name to the temporary folder; the file need not exist.
    QString file(const QString &name) const { return m_dir->filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        // qFatal ends the whole test run, not just the current test, when a fixture cannot be
        // written.
        if (!fixture::writeFile(file(name), bytes))
            qFatal("cannot write %s", qPrintable(name));
        return file(name);
    }
    void fillFolder();

    // init replaces this before every test, and destroying the old QTemporaryDir removes its
    // folder and contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOpenRegister::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOpenRegister::fillFolder()
{
    // The only file here that is a register by its content.
    write(QStringLiteral("Recipes"), fixture::registerBytes({fixture::cardString(QStringLiteral("Soup"), QStringLiteral("Hot"))}));
    write(QStringLiteral("notes.txt"), "Plain text\nwith no card\n");
    write(QStringLiteral("report.doc"), QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'));
    QCOMPARE(::mkfifo(QFile::encodeName(file(QStringLiteral("pipe"))).constData(), 0600), 0);
    // An empty folder still has to be listed, since folders are always shown.
    QVERIFY(QDir().mkpath(file(QStringLiteral("Older"))));
}

void TestOpenRegister::registersKnownByCodesOrContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("isRegister");
    // One card in register form; the rows below alter it or replace it.
    const QByteArray card = fixture::registerBytes({fixture::cardString(QStringLiteral("Soup"))});
    QTest::newRow("cards") << card << false << true;
    // A zero-length file counts as a register.
    QTest::newRow("empty") << QByteArray() << false << true;
    // A card that starts only after a first line does not make a register.
    QTest::newRow("delta after the first line") << "Title\r" + card << false << false;
    // Zero bytes added after the card rule the file out.
    QTest::newRow("NUL in the start") << card + QByteArray(8, '\0') << false << false;
    QTest::newRow("Word document") << QByteArray::fromHex("D0CF11E0A1B11AE1") << false << false;
    // Codes alone decide here: the content has no delta, yet the file is a register.
    QTest::newRow("codes say register") << QByteArrayLiteral("no delta here") << true << true;
}

void TestOpenRegister::registersKnownByCodesOrContent()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, marked);
    QFETCH(bool, isRegister);
    const QString path = write(QStringLiteral("file"), content);
    // Only marked rows need extended attributes, so only they can be skipped.
    if (marked && !markAsRegister(path))
        QSKIP("this file system keeps no extended attributes");
    QCOMPARE(openregister::isRegisterFile(path), isRegister);
}

void TestOpenRegister::listsFoldersAndRegistersOnly()
{
    fillFolder();
    // Neither a pipe nor a device is opened to be looked at: a pipe would
    // wait for a writer forever.
    QVERIFY(!openregister::isRegisterFile(file(QStringLiteral("pipe"))));
    // A device is refused as well, without being read.
    QVERIFY(!openregister::isRegisterFile(QStringLiteral("/dev/zero")));

    // No parent, so the unique_ptr alone owns and deletes the dialog.
    std::unique_ptr<QFileDialog> dialog(openregister::makeDialog(nullptr, m_dir->path()));
    QCOMPARE(dialog->objectName(), QStringLiteral("OpenRegisterDialog"));
    // Only a non-native dialog has the in-process proxy model and view that listed inspects.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // Showing the dialog starts the model reading the folder.
    dialog->show();
    // The pipe, notes.txt and report.doc are all filtered out.
    QCOMPARE(listed(dialog.get()), (QStringList{QStringLiteral("Older"), QStringLiteral("Recipes")}));

    // A file that becomes a register shows up.
    write(QStringLiteral("notes.txt"), fixture::registerBytes({fixture::cardString(QStringLiteral("Now a card"))}));
    // Leaving the folder and coming back makes the view ask for its rows again, so notes.txt, now
    // rewritten as a register, is judged afresh.
    dialog->setDirectory(file(QStringLiteral("Older")));
    dialog->setDirectory(m_dir->path());
    // QTRY_COMPARE retries because the re-read happens asynchronously.
    QTRY_COMPARE(listed(dialog.get()),
                 (QStringList{QStringLiteral("Older"), QStringLiteral("Recipes"), QStringLiteral("notes.txt")}));
}

void TestOpenRegister::startsInTheGivenFolder()
{
    std::unique_ptr<QFileDialog> given(openregister::makeDialog(nullptr, m_dir->path()));
    QCOMPARE(given->directory().absolutePath(), m_dir->path());
    // The folder named here does not exist, so the dialog falls back to the user's documents
    // location.
    std::unique_ptr<QFileDialog> gone(openregister::makeDialog(nullptr, file(QStringLiteral("gone"))));
    QCOMPARE(gone->directory().absolutePath(),
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
}

void TestOpenRegister::returnsTheChosenRegister()
{
    fillFolder();
    // A shown parent window for the modal dialog to sit over.
    QWidget window;
    window.show();
    // chooseRegister blocks in a modal loop, so each answer is queued first with a zero-delay
    // timer. It waits up to 5 s for a modal widget, and closes any modal that is not this dialog,
    // so the call returns and the comparison fails instead of hanging.
    const auto answer = [](const QString &name, QDialogButtonBox::StandardButton button) {
        QTimer::singleShot(0, [name, button] {
            QWidget *modal = nullptr;
            const bool up = QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 5000);
            auto *dialog = up ? qobject_cast<QFileDialog *>(modal) : nullptr;
            if (!dialog || dialog->objectName() != QLatin1String("OpenRegisterDialog")) {
                if (modal)
                    modal->close();
                return;
            }
            // An empty name keeps whatever the dialog selected itself.
            if (!name.isEmpty())
                dialog->selectFile(name);
            dialog->findChild<QDialogButtonBox *>()->button(button)->click();
        });
    };

    answer(QStringLiteral("Recipes"), QDialogButtonBox::Open);
    // Open with Recipes selected yields its full path inside the temporary folder.
    QCOMPARE(openregister::chooseRegister(&window, m_dir->path()), file(QStringLiteral("Recipes")));
    answer(QStringLiteral("Recipes"), QDialogButtonBox::Cancel);
    // Cancel yields an empty string, even with a file selected.
    QCOMPARE(openregister::chooseRegister(&window, m_dir->path()), QString());
    // No dialog is left behind as a child of the window once chooseRegister returns.
    QVERIFY(window.findChildren<QFileDialog *>().isEmpty());
}

QTEST_MAIN(TestOpenRegister)
#include "test_openregister.moc"

// Reading files: only ordinary files are read, never more than a register
// can hold, and nothing that is not a file makes the reader wait.
#include "store/files.h"
#include "store/register.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Makes the kind of file a row asks for; its path, or empty when the
// system will not make it here.
QString makeFile(const QString &folder, const QString &kind)
{
    const QString path = QDir(folder).filePath(kind);
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("folder"))
        return QDir(folder).mkdir(kind) ? path : QString();
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/null");
    if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return {};
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound ? path : QString();
    }
    // Sparse: larger than any register, without taking the disk's room.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(files::RegisterLimit + 1))
        return {};
    return path;
}

// Runs `read` on another thread. A reader stuck waiting for a writer on a
// named pipe is freed by opening the pipe for writing now and then, so that
// a fault fails the test instead of hanging it. True when `read` ended
// without that help.
bool endsUnaided(const QString &path, const std::function<void()> &read)
{
    std::atomic<bool> done = false;
    const std::unique_ptr<QThread> reader(QThread::create([&] {
        read();
        done = true;
    }));
    reader->start();
    bool aided = false;
    for (int waited = 0; !reader->wait(100); waited += 100) {
        if (waited < 3000)
            continue;
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            aided = true;
            ::close(writer);
        }
    }
    return done && !aided;
}

} // namespace

class TestReading : public QObject
{
    Q_OBJECT

private slots:
    void onlyOrdinaryFilesAreRead_data();
    void onlyOrdinaryFilesAreRead();
    void filesAreReadWhole_data();
    void filesAreReadWhole();
    void limitIsTheCallers();
    void headIsReadWithoutTheRest();

private:
    QTemporaryDir m_folder;
};

void TestReading::onlyOrdinaryFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("named pipe (FIFO)");
    QTest::newRow("character device") << QStringLiteral("device") << QStringLiteral("device");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("folder");
    QTest::newRow("socket") << QStringLiteral("socket") << QStringLiteral("socket");
    QTest::newRow("larger than a register") << QStringLiteral("oversize") << QStringLiteral("MB");
}

void TestReading::onlyOrdinaryFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = makeFile(m_folder.path(), kind);
    if (path.isEmpty())
        QSKIP("this system cannot make such a file here");

    // The ways in: a register opened, and the sniffing of its codes first.
    Result<RegisterSnapshot> read = RegisterSnapshot();
    QVERIFY(endsUnaided(path, [&] { read = Register::read(path); }));
    QVERIFY(!read.ok());
    QVERIFY2(read.error().contains(reason), qPrintable(read.error()));

    bool readable = true;
    FileCodes codes;
    QVERIFY(endsUnaided(path, [&] { codes = files::readCodes(path, &readable); }));
    // Only the head of a large file is looked at, so that one may be sniffed.
    QCOMPARE(readable, kind == QLatin1String("oversize"));
    QVERIFY(codes.isEmpty());
}

void TestReading::filesAreReadWhole_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("startsWith");
    // Kernel files say they are empty and are not: read to their end.
    QTest::newRow("file larger than it says") << QStringLiteral("/proc/self/status") << QByteArray("Name:");
    QTest::newRow("empty file") << QString() << QByteArray();
    QTest::newRow("register") << QString() << QByteArray("Apple\xC6red\r\nPear\xC6");
}

void TestReading::filesAreReadWhole()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, startsWith);
    if (path.isEmpty()) {
        path = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(startsWith), startsWith.size());
    }
    const Result<QByteArray> read = files::readAll(path);
    QVERIFY(read);
    const QByteArray &bytes = *read;
    QVERIFY(bytes.startsWith(startsWith));
    QVERIFY(startsWith.isEmpty() ? bytes.isEmpty() : bytes.size() >= startsWith.size());
    if (path.startsWith(m_folder.path()))
        QCOMPARE(bytes, startsWith);
}

void TestReading::limitIsTheCallers()
{
    // A Word document has a limit of its own.
    const QString path = m_folder.filePath(QStringLiteral("ten bytes"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("0123456789"), 10);
    file.close();
    const Result<QByteArray> tooLarge = files::readAll(path, 9);
    QVERIFY(!tooLarge.ok());
    QVERIFY2(tooLarge.error().contains(QStringLiteral("MB")), qPrintable(tooLarge.error()));
    const Result<QByteArray> bytes = files::readAll(path, 10);
    QVERIFY(bytes);
    QCOMPARE(*bytes, QByteArray("0123456789"));
}

void TestReading::headIsReadWithoutTheRest()
{
    const QString path = m_folder.filePath(QStringLiteral("head"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("Apple\xC6red\r"), 10);
    file.close();
    const Result<files::Head> part = files::readHead(path, 4);
    QVERIFY(part);
    QCOMPARE(part->bytes, QByteArray("Appl"));
    QVERIFY(!part->whole);
    const Result<files::Head> all = files::readHead(path, 64);
    QVERIFY(all);
    QCOMPARE(all->bytes, QByteArray("Apple\xC6red\r"));
    QVERIFY(all->whole);
}

QTEST_GUILESS_MAIN(TestReading)
#include "test_reading.moc"

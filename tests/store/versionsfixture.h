#pragma once
// What the tests of previous versions share: a register "Recipes" in a
// fresh folder, its versions under a data folder beside it, and ways to
// open it and to ask whether a card was kept anywhere.
#include "fixture.h"
#include "store/register.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace fixture {

class VersionsTest : public QObject
{
protected:
    // Called from each test class's init slot.
    void makeFolder()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("Recipes"));
        m_root = m_dir->filePath(QStringLiteral("data/Previous versions"));
        qunsetenv("PINAFILE_FAIL");
    }

    Register open(const QString &path) const { return open(path, PreviousVersions(m_root)); }

    Register open(const QString &path, PreviousVersions versions) const
    {
        Register reg{std::move(versions)};
        Result<RegisterSnapshot> snapshotRead = Register::read(path);
        if (!snapshotRead)
            qFatal("the fixture register cannot be read");
        RegisterSnapshot snapshot = std::move(snapshotRead).value();
        reg.adopt(std::move(snapshot));
        return reg;
    }

    // Whether some previous version holds the card.
    bool kept(const QString &cardString) const
    {
        const QList<QByteArray> files = filesUnder(m_root);
        return std::any_of(files.cbegin(), files.cend(),
                           [&](const QByteArray &file) { return holds(file, cardString); });
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QString m_root;
};

} // namespace fixture

#include "dialogs/versionswin.h"
#include "dialogs/dialoglayout.h"
#include "store/registerfile.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Column { Kept, Cards, Size };

QString cardCount(const QString &path)
{
    QByteArray bytes;
    if (!files::readAll(path, &bytes))
        return VersionsWin::tr("unreadable");
    return QString::number(registerfile::split(bytes).size());
}
} // namespace

VersionsWin::VersionsWin(QWidget *parent, const QString &registerName,
                         const QList<PreviousVersions::Version> &versions)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VersionsWin"));
    setWindowTitle(tr("Previous Versions of “%1”").arg(registerName));
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(tr("Pinafile keeps what a register held each time it replaces the file. "
                                      "A version opens as a copy; the register itself is not changed."),
                                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    VersionList = new QTreeWidget(this);
    VersionList->setObjectName(QStringLiteral("VersionList"));
    VersionList->setAccessibleName(tr("Previous versions"));
    VersionList->setRootIsDecorated(false);
    VersionList->setHeaderLabels({tr("Kept"), tr("Cards"), tr("Size")});
    const QLocale locale;
    for (const PreviousVersions::Version &version : versions) {
        QString kept = locale.toString(version.kept.toLocalTime(), QLocale::ShortFormat);
        if (version.unfinished)
            kept = tr("%1 (save interrupted)").arg(kept);
        auto *row = new QTreeWidgetItem(
            VersionList, {kept, cardCount(version.path), locale.formattedDataSize(version.size)});
        row->setData(Kept, Qt::UserRole, version.path);
        row->setTextAlignment(Cards, Qt::AlignRight);
        row->setTextAlignment(Size, Qt::AlignRight);
    }
    VersionList->header()->setSectionResizeMode(Kept, QHeaderView::Stretch);
    if (VersionList->topLevelItemCount() > 0)
        VersionList->setCurrentItem(VersionList->topLevelItem(0));
    layout->addWidget(VersionList);

    auto *buttons = new QDialogButtonBox(this);
    OpenButton = buttons->addButton(tr("Open as Copy"), QDialogButtonBox::AcceptRole);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    OpenButton->setEnabled(VersionList->topLevelItemCount() > 0);
    OpenButton->setDefault(true);
    CloseButton = buttons->addButton(QDialogButtonBox::Close);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(VersionList, &QTreeWidget::itemActivated, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, [this] { dialoglayout::returnToParent(this); });
    resize(460, 320);
}

QString VersionsWin::chosenPath() const
{
    const QTreeWidgetItem *row = VersionList->currentItem();
    return row ? row->data(Kept, Qt::UserRole).toString() : QString();
}

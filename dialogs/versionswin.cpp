/*
 * Shows a register's previous versions as rows of kept time, card count and size, each row holding
 * its version's path, and reports which row was picked and what to do with it. Open and Restore
 * both go through choose(), which stores the Choice and then accepts; activating a row counts as
 * Open. choice() and chosenPath() have their meaning once the window has been accepted.
 */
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
// Column indexes of the list; the Kept column also holds each version's path under Qt::UserRole.
enum Column { Kept, Cards, Size };

// Reads the whole version file and counts the cards registerfile::split finds in it; a file that
// cannot be read shows the word unreadable in place of a count.
QString cardCount(const QString &path)
{
    Result<QByteArray> bytes = files::readAll(path);
    if (!bytes)
        return VersionsWin::tr("unreadable");
    return QString::number(registerfile::split(std::move(bytes).value()).size());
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
                                      "Open as Copy shows a version beside the register, which is not changed; "
                                      "Restore This Version writes it into the register, keeping what the "
                                      "register holds now as a version.")
                                       + QLatin1Char(' ') + PreviousVersions::keepingRule(),
                                   this);
    explanation->setObjectName(QStringLiteral("Explanation"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    VersionList = new QTreeWidget(this);
    VersionList->setObjectName(QStringLiteral("VersionList"));
    VersionList->setAccessibleName(tr("Previous versions"));
    VersionList->setRootIsDecorated(false);
    VersionList->setHeaderLabels({tr("Kept"), tr("Cards"), tr("Size")});
    const QLocale locale;
    for (const PreviousVersions::Version &version : versions) {
        // Kept times are shown in local time, in the default locale's short format; a version
        // whose save was interrupted gets a note after its time.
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
    // The first row is made current so Open and Restore have a row to act on at once; with no rows
    // both buttons stay disabled.
    if (VersionList->topLevelItemCount() > 0)
        VersionList->setCurrentItem(VersionList->topLevelItem(0));
    layout->addWidget(VersionList);

    auto *buttons = new QDialogButtonBox(this);
    OpenButton = buttons->addButton(tr("Open as Copy"), QDialogButtonBox::AcceptRole);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    OpenButton->setEnabled(VersionList->topLevelItemCount() > 0);
    OpenButton->setDefault(true);
    OpenButton->setAccessibleName(OpenButton->text());
    RestoreButton = buttons->addButton(tr("Restore This Version"), QDialogButtonBox::ActionRole);
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    RestoreButton->setAccessibleName(RestoreButton->text());
    RestoreButton->setEnabled(OpenButton->isEnabled());
    CloseButton = buttons->addButton(QDialogButtonBox::Close);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAccessibleName(CloseButton->text());
    layout->addWidget(buttons);
    connect(OpenButton, &QPushButton::clicked, this, [this] { choose(Choice::OpenAsCopy); });
    connect(RestoreButton, &QPushButton::clicked, this, [this] { choose(Choice::Restore); });
    // Close is the only button with the reject role; Escape also ends in reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a row opens it as a copy, just as the default button does.
    connect(VersionList, &QTreeWidget::itemActivated, this, [this] { choose(Choice::OpenAsCopy); });
    // Runs returnToParent on every ending, accepted or not.
    connect(this, &QDialog::finished, this, [this] { dialoglayout::returnToParent(this); });
    resize(520, 320);
}

QString VersionsWin::chosenPath() const
{
    const QTreeWidgetItem *row = VersionList->currentItem();
    // Empty when no row is current, as with an empty list.
    return row ? row->data(Kept, Qt::UserRole).toString() : QString();
}

void VersionsWin::choose(Choice choice)
{
    // The choice is stored before accept(), so it is already set when exec() returns or finished
    // is emitted.
    m_choice = choice;
    accept();
}

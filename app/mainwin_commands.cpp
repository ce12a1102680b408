// The smaller commands of the Text menu: the font and size of card text,
// opening the address at the cursor, and the About window.
#include "app/aboutwin.h"
#include "app/menu.h"
#include "app/urlword.h"
#include "browser/mainwin.h"
#include "platform/fonts.h"

#include <QUrl>

namespace {
constexpr int SmallestSize = 9;
constexpr int LargestSize = 18;
} // namespace

void MainWin::CreateFontMenu()
{
    const QStringList families = fonts::installedNames();
    for (qsizetype i = 0; i < families.size(); ++i) {
        QAction *item = i == 0 ? m_menu->fontItems().constFirst() : m_menu->addFontItem();
        item->setText(Menu::literal(families.at(i)));
        item->setData(families.at(i));
        const int index = int(i);
        connect(item, &QAction::triggered, this, [this, index] { FontFontName_Action(index); });
    }
    // Without any installed font there is nothing to choose.
    m_menu->fontItems().constFirst()->setVisible(!families.isEmpty());
    menuStatesMayHaveChanged();
}

void MainWin::UpdateMenus()
{
    for (QAction *size : m_menu->sizeItems())
        size->setChecked(size->data().toInt() == Prefs.TxtSize);
    // Increase and Decrease depend on the size too.
    menuStatesMayHaveChanged();
}

void MainWin::applyTextStyle()
{
    Textarea->setTextStyle(Prefs.TxtStil, Prefs.TxtSize);
}

void MainWin::TextStorlek_Action(int points)
{
    Prefs.TxtSize = points;
    UpdateMenus();
    applyTextStyle();
}

void MainWin::Storretext_Action()
{
    if (Prefs.TxtSize < LargestSize)
        TextStorlek_Action(Prefs.TxtSize + 1);
}

void MainWin::Mindretext_Action()
{
    if (Prefs.TxtSize > SmallestSize)
        TextStorlek_Action(Prefs.TxtSize - 1);
}

void MainWin::FontFontName_Action(int index)
{
    Prefs.TxtStil = m_menu->fontItems().at(index)->data().toString();
    applyTextStyle();
    // The mark moves with the enabling rules, which compare the names.
    menuStatesMayHaveChanged();
}

void MainWin::GotoURL_Action()
{
    const QString text = Textarea->fieldText();
    const urlword::Range word = urlword::wordAt(text, Textarea->selStart(), Textarea->selLength());
    const urlword::Range part = urlword::addressPart(QStringView(text).mid(word.start, word.length));
    if (part.length == 0) {
        toolkit::beep();
        return;
    }
    const QString written = text.mid(word.start + part.start, part.length);
    urlstr = urlword::address(written);
    Textarea->select(word.start + part.start, part.length);
    const QUrl url(urlstr);
    if (!url.isValid()) {
        toolkit::showProblem(this, tr("“%1” is not an address Pinafile can open.").arg(written),
                             tr("Web addresses such as example.org and mail addresses such as name@example.org "
                                "can be opened; this word holds characters that neither may contain."));
        return;
    }
    if (!toolkit::openUrl(url)) {
        toolkit::showProblem(this, tr("Pinafile could not open “%1”.").arg(urlstr),
                             tr("No program on this computer answered for this kind of address."));
    }
}

void MainWin::OmPinafile_Action()
{
    // While a closed window waits to be deleted, the next one is built anew.
    if (!m_aboutWin || !m_aboutWin->isVisible())
        m_aboutWin = new AboutWin(this);
    m_aboutWin->show();
    m_aboutWin->raise();
    m_aboutWin->activateWindow();
}

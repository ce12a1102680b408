#pragma once

#include "store/preferences.h"
#include "store/result.h"

#include <QString>
#include <QStringList>
#include <functional>

class QPainter;

// Lays cards and the list of headlines out on printed pages: the text is
// composed as styled text, poured into a block of the page line by line
// (a line is never cut in two), and every page gets a header with its
// page number. Coordinates are pixels of the printing surface.
namespace pagelayout {

// The pages being printed. Drawing starts on the current page; newPage
// moves on to the next one, false when the device could not start it.
// Without a painter nothing is drawn.
struct Surface {
    QPainter *painter = nullptr;
    std::function<bool()> newPage;
};

struct Style {
    QString fontName;  // card text and headers
    int textSize = Preferences::DefaultTxtSize; // points of the card text
    int leftMarg = Preferences::DefaultLeftMarg;
    int upperMarg = Preferences::DefaultUpperMarg;
};

// The fixed texts of the pages.
inline constexpr QChar EnDash{0x2013};
inline constexpr QChar EmDash{0x2014};
inline constexpr QChar Bullet{0x2022};
QString cardHeader(const QString &headline, int page);
QString listHeader(const QString &regName, int page);
QString rule();

// One card on as many pages as it needs, with no page advance after its
// last page. The text block is width wide and height high. Fails when a
// new page could not be started: nothing more is drawn.
Result<> printCard(const Surface &surface, const Style &style, const QString &headline, const QString &text, int width,
                   int height);

// The headlines, in this order, as a ruled list whose page numbers run on
// across its pages. An empty list draws nothing. Fails when a new page
// could not be started: nothing more is drawn.
Result<> printList(const Surface &surface, const Style &style, const QString &regName, const QStringList &headlines,
                   int width, int height);

} // namespace pagelayout

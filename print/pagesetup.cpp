/*
 * Turns a page setup into a few lines of text and back, and moves such text to and from a printer.
 * serialize writes a signature line, then size, orientation, margins and printer lines. parse
 * checks the signature, reads the other lines in any order, skips keys it does not know, and needs
 * a valid page size. capture serializes a printer's current layout. apply parses a setting and
 * sets the printer first, then size, orientation and margins. Units are written as short names
 * from one table used in both directions.
 */
#include "print/pagesetup.h"

#include <QList>
#include <QPrinter>
#include <QPrinterInfo>

namespace pagesetup {

namespace {
// The first line of every setting; parse rejects any text whose first line differs, so changing
// this makes every stored setting unreadable.
const QByteArray Signature = QByteArrayLiteral("pinafile-page-setup 1");

// Built once on first use and shared by unitName and unitOf, so writing and reading always use the
// same names.
const QList<QPair<QPageLayout::Unit, QByteArray>> &unitNames()
{
    static const QList<QPair<QPageLayout::Unit, QByteArray>> names = {
        {QPageLayout::Millimeter, "mm"}, {QPageLayout::Point, "pt"},     {QPageLayout::Inch, "in"},
        {QPageLayout::Pica, "pica"},     {QPageLayout::Didot, "didot"}, {QPageLayout::Cicero, "cicero"},
    };
    return names;
}

QByteArray unitName(QPageLayout::Unit unit)
{
    for (const auto &[value, name] : unitNames()) {
        if (value == unit)
            return name;
    }
    // A unit missing from the table is written as points.
    return "pt";
}

// Leaves *unit untouched when the name is not in the table.
bool unitOf(const QByteArray &name, QPageLayout::Unit *unit)
{
    for (const auto &[value, known] : unitNames()) {
        if (known == name) {
            *unit = value;
            return true;
        }
    }
    return false;
}

QByteArray number(qreal value)
{
    // Up to ten significant digits, so 210 is written as "210" and 297.5 as "297.5"; longer
    // fractions are rounded.
    return QByteArray::number(value, 'g', 10);
}

// Numbers of a line, all of them readable and not negative, or none.
bool numbers(const QList<QByteArray> &words, qsizetype from, qsizetype count, QList<qreal> *values)
{
    // The words from index from onward must hold count numbers; "margins 1 2 3 4 pt" read from 1
    // with count 4 needs at least 5 words.
    if (words.size() < from + count)
        return false;
    for (qsizetype i = from; i < from + count; ++i) {
        bool ok = false;
        const qreal value = words.at(i).toDouble(&ok);
        if (!ok || value < 0 || !qIsFinite(value))
            return false;
        values->append(value);
    }
    return true;
}

// Matches the key exactly as serialize writes it, such as "A4"; an unknown key gives a default
// QPageSize, which is invalid and makes parse fail.
QPageSize standardSize(const QByteArray &key)
{
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto sizeId = static_cast<QPageSize::PageSizeId>(id);
        // Custom is skipped because its key does not name one fixed size.
        if (sizeId != QPageSize::Custom && QPageSize::key(sizeId).toUtf8() == key)
            return QPageSize(sizeId);
    }
    return {};
}

QPageSize customSize(const QList<QByteArray> &words)
{
    QList<qreal> size;
    QPageLayout::Unit unit;
    // Expects "size custom W H unit": words 2 and 3 are width and height, word 4 the unit; zero is
    // refused here because numbers lets it through.
    if (!numbers(words, 2, 2, &size) || words.size() < 5 || !unitOf(words.at(4), &unit) || size[0] <= 0
        || size[1] <= 0)
        return {};
    return QPageSize(QSizeF(size[0], size[1]), static_cast<QPageSize::Unit>(unit));
}
} // namespace

QByteArray serialize(const Setup &setup)
{
    const QPageLayout &layout = setup.layout;
    const QPageSize size = layout.pageSize();
    QByteArray out = Signature + '\n';
    // A custom size is kept in its own definition units, so reading it back gives the same
    // numbers; a standard size is kept by key alone.
    if (size.id() == QPageSize::Custom) {
        const QSizeF custom = size.definitionSize();
        out += "size custom " + number(custom.width()) + ' ' + number(custom.height()) + ' '
               + unitName(static_cast<QPageLayout::Unit>(size.definitionUnits())) + '\n';
    } else {
        out += "size " + size.key().toUtf8() + '\n';
    }
    out += QByteArray("orientation ") + (layout.orientation() == QPageLayout::Landscape ? "landscape" : "portrait")
           + '\n';
    const QMarginsF margins = layout.margins();
    out += "margins " + number(margins.left()) + ' ' + number(margins.top()) + ' ' + number(margins.right()) + ' '
           + number(margins.bottom()) + ' ' + unitName(layout.units()) + '\n';
    // Written last; parse takes everything after the 8 characters of "printer ", so a name with
    // spaces comes back whole.
    out += "printer " + setup.printerName.toUtf8() + '\n';
    return out;
}

bool parse(const QByteArray &setting, Setup *setup)
{
    // A trailing newline leaves an empty last line, whose key matches nothing and is skipped.
    const QList<QByteArray> lines = setting.split('\n');
    if (lines.isEmpty() || lines.first() != Signature)
        return false;
    // Lines that are missing keep these values: portrait, zero margins in points, no printer name;
    // a later line of the same key overrides an earlier one.
    QPageSize size;
    auto orientation = QPageLayout::Portrait;
    QMarginsF margins;
    auto units = QPageLayout::Point;
    QString printerName;
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> words = line.split(' ');
        const QByteArray &key = words.first();
        if (key == "size" && words.size() >= 2)
            size = words.at(1) == "custom" ? customSize(words) : standardSize(words.at(1));
        else if (key == "orientation" && words.size() == 2)
            orientation = words.at(1) == "landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
        else if (key == "margins") {
            QList<qreal> values;
            // A bad margins line fails the whole parse, while a bad orientation line is simply
            // skipped.
            if (!numbers(words, 1, 4, &values) || words.size() < 6 || !unitOf(words.at(5), &units))
                return false;
            margins = QMarginsF(values[0], values[1], values[2], values[3]);
        } else if (key == "printer")
            printerName = QString::fromUtf8(line.mid(8));
    }
    // Setup is written only after this check, so a failed parse leaves it unchanged.
    if (!size.isValid())
        return false;
    setup->layout = QPageLayout(size, orientation, margins, units);
    setup->printerName = printerName;
    return true;
}

QByteArray capture(const QPrinter &printer)
{
    // The printer name is kept only for native output; for other output formats an empty name is
    // stored, and apply then keeps the default printer.
    return serialize({printer.pageLayout(), printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName()
                                                                                               : QString()});
}

void apply(QPrinter &printer, const QByteArray &setting)
{
    Setup setup;
    if (!parse(setting, &setup))
        return;
    // Choosing a printer resets the page to that printer's default, so the
    // printer comes first.
    if (!setup.printerName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(setup.printerName))
        printer.setPrinterName(setup.printerName);
    printer.setPageSize(setup.layout.pageSize());
    printer.setPageOrientation(setup.layout.orientation());
    printer.setPageMargins(setup.layout.margins(), setup.layout.units());
}

} // namespace pagesetup

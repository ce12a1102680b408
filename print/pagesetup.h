#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>

class QPrinter;

// The page setup kept between runs as a few lines of text: page size (a
// standard size's key, or a custom width and height with their unit),
// orientation, margins and printer name.
namespace pagesetup {

struct Setup {
    QPageLayout layout;
    QString printerName; // empty: the default printer
};

QByteArray serialize(const Setup &setup);
// False for an empty or unreadable setting; the setup is then untouched.
bool parse(const QByteArray &setting, Setup *setup);

// The printer's current page setup, and a setting applied to a printer.
// A setting that cannot be read leaves the printer's default page; a
// printer name that is not installed leaves the default printer.
QByteArray capture(const QPrinter &printer);
void apply(QPrinter &printer, const QByteArray &setting);

} // namespace pagesetup

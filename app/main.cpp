#include "app/app.h"
#include "store/macroman.h"

#include <QMessageBox>

int main(int argc, char *argv[])
{
    App app(argc, argv);
    if (!macroman::available()) {
        QMessageBox::critical(nullptr, QStringLiteral("Pinafile"),
                              QStringLiteral("This Qt build cannot convert Mac OS Roman text, "
                                             "so Pinafile cannot read or write its files."));
        return 1;
    }
    return app.run(app.arguments().mid(1));
}

#include "app/app.h"

int main(int argc, char *argv[])
{
    App app(argc, argv);
    app.deliverDocuments(app.arguments().mid(1));
    return app.run();
}

// The least a Qt program shows: one empty window the size of Pinafile's.
// The start-up benchmark starts it beside Pinafile as the floor.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(592, 633);
    window.show();
    return app.exec();
}

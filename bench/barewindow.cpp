// The least a Qt program that shows text puts on screen: a window the size
// of Pinafile's with one line of text. Without the text it would leave out
// the fonts and text layout that any such program loads. The start-up
// benchmark starts it beside Pinafile as the floor.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Pinafile"));
    window.resize(592, 633);
    window.show();
    return app.exec();
}

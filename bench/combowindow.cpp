// The least a Qt program must do to show what Pinafile's first screen shows:
// a main window with a popup of the register's headlines and a text area
// with the first card's text. It reads the register named on its command
// line into memory, finds each card line by its delta byte, decodes only the
// headlines and the first card, and fills the popup with all headlines at
// once. The start-up benchmark starts it beside Pinafile as a floor.
//
//   combowindow REGISTER
#include "store/macroman.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {
constexpr char DeltaByte = '\xC6';
constexpr char CR = '\r';
constexpr char LF = '\n';

struct Register {
    QStringList headlines;
    QString firstText;
};

bool isLineEnd(char c)
{
    return c == CR || c == LF;
}

// Where the line holding `at` starts. Looked for byte by byte, as the line
// is short and the other kind of line end may be nowhere in the file.
qsizetype lineStartOf(QByteArrayView bytes, qsizetype at)
{
    while (at > 0 && !isLineEnd(bytes[at - 1]))
        --at;
    return at;
}

// The first line end from `from` on, or -1.
qsizetype lineEndFrom(QByteArrayView bytes, qsizetype from)
{
    const auto end = std::find_if(bytes.begin() + from, bytes.end(), isLineEnd);
    return end == bytes.end() ? -1 : end - bytes.begin();
}

// A card line holds the delta byte; the lines after it, up to the next card
// line, continue its text. Found with byte searches for the delta, as only
// card lines hold one.
Register readRegister(const QByteArray &bytes)
{
    Register result;
    const QByteArrayView all(bytes);
    qsizetype firstTextEnd = all.size();
    qsizetype delta = all.indexOf(DeltaByte);
    const qsizetype firstDelta = delta;
    while (delta >= 0) {
        const qsizetype start = lineStartOf(all, delta);
        if (result.headlines.size() == 1)
            firstTextEnd = start - 1;
        result.headlines.append(macroman::decode(all.sliced(start, delta - start)));
        const qsizetype lineEnd = lineEndFrom(all, delta);
        delta = lineEnd < 0 ? -1 : all.indexOf(DeltaByte, lineEnd);
    }
    if (firstDelta >= 0)
        result.firstText = macroman::decode(all.sliced(firstDelta + 1, firstTextEnd - firstDelta - 1));
    return result;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: combowindow REGISTER\n");
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "combowindow: cannot read %s\n", argv[1]);
        return 1;
    }
    Register cards = readRegister(file.readAll());
    file.close();

    QMainWindow window;
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *headlines = new QComboBox;
    headlines->addItems(cards.headlines);
    auto *text = new QPlainTextEdit;
    text->setPlainText(cards.firstText);
    layout->addWidget(headlines);
    layout->addWidget(text);
    window.setCentralWidget(central);
    window.resize(640, 480);
    window.show();
    return app.exec();
}

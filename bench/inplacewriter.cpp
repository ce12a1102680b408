// Adds a card to a register and writes it, again and again, printing each
// card's headline once it has been written. It starts as the program does
// when the user accepts the offer of an interrupted save. The kill loop in
// scripts/killloop.sh stops it at random moments and then checks that every
// printed card is in the register or in its previous versions.
#include "store/register.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REGISTER VERSIONS-FOLDER\n", argv[0]);
        return 2;
    }
    Register reg{PreviousVersions(QString::fromLocal8Bit(argv[2]))};
    Result<RegisterSnapshot> snapshot = Register::read(QString::fromLocal8Bit(argv[1]));
    if (!snapshot) {
        std::fprintf(stderr, "%s\n", qPrintable(snapshot.error()));
        return 1;
    }
    reg.adopt(std::move(snapshot).value());
    const QString interrupted = reg.versions().unfinished(reg.path());
    // An unreadable interrupted save is left for the program to offer.
    if (Result<RegisterSnapshot> saved = interrupted.isEmpty() ? Result<RegisterSnapshot>(RegisterSnapshot())
                                                               : Register::read(interrupted);
        saved && !interrupted.isEmpty())
        reg.adoptInterruptedSave(std::move(saved).value());
    const QString filler(2000, QLatin1Char('x'));
    for (int round = 0;; ++round) {
        if (reg.cards().isFull())
            return 0;
        const QString headline = QStringLiteral("Card %1-%2").arg(QCoreApplication::applicationPid()).arg(round);
        // Room was checked above.
        (void)reg.storeCard({0, headline, filler, true});
        if (const Result<> written = reg.write(); !written) {
            std::fprintf(stderr, "%s\n", qPrintable(written.error()));
            return 1;
        }
        std::printf("%s\n", qPrintable(headline));
        std::fflush(stdout);
    }
}

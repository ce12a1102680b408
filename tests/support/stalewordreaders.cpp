// A module of Word readers as another build of the program made it, with
// an interface of another number; the program must refuse it unloaded.
#include <QObject>
#include <QtPlugin>

class StaleWordReaders : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.pinafile.Pinafile.WordReaders/0")
};

#include "stalewordreaders.moc"

// The module's side: the readers of wordtext.h behind the plugin interface.
#include "import/wordmodule.h"

#include <QObject>

namespace wordtext {

class ReadersPlugin : public QObject, public Readers
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PINAFILE_WORDREADERS_IID)
    Q_INTERFACES(wordtext::Readers)

public:
    Extract extract(const QByteArray &file) const override { return wordtext::extract(file); }
    bool isWordXmlFile(const QString &path) const override { return wordtext::isWordXmlFile(path); }
};

} // namespace wordtext

#include "wordmodule.moc"

#pragma once

#include <QByteArray>
#include <QString>

// Four-character type and creator codes of a file. Linux keeps them in
// extended attributes; a file without them is recognised by its content.
struct FileCodes {
    QByteArray type;
    QByteArray creator;
    bool isEmpty() const { return type.isEmpty() && creator.isEmpty(); }
};

namespace filecodes {

inline const QByteArray RegisterType = QByteArrayLiteral("DATA");
inline const QByteArray PreferencesType = QByteArrayLiteral("pref");
inline const QByteArray Creator = QByteArrayLiteral("PnFl");

// Sets the attributes; false where the file system keeps none.
bool write(const QString &path, const FileCodes &codes);
// The attributes, or else the codes the content implies; empty when neither.
// `readable` tells whether the content could be looked at.
FileCodes read(const QString &path, bool *readable = nullptr);
// The same for a file whose whole content has been read already.
FileCodes read(const QString &path, QByteArrayView content);
// The codes of content alone.
FileCodes fromContent(QByteArrayView head, bool wholeFile);

} // namespace filecodes

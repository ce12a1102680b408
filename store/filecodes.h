#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Four-character type and creator codes of a file. Linux keeps them in
// extended attributes (store/files.h); a file without them is
// recognised by its content.
struct FileCodes {
    QByteArray type;
    QByteArray creator;
    bool isEmpty() const { return type.isEmpty() && creator.isEmpty(); }
    bool operator==(const FileCodes &) const = default;
};

namespace filecodes {

inline const QByteArray RegisterType = QByteArrayLiteral("DATA");
inline const QByteArray PreferencesType = QByteArrayLiteral("pref");
inline const QByteArray Creator = QByteArrayLiteral("PnFl");

// Whether a file of these codes is one of the program's registers: its
// creator is the program's, in any letter case.
bool isRegister(const FileCodes &codes);

// The codes of content alone: `head` is the start of the file, `wholeFile`
// tells whether it is all of it.
FileCodes fromContent(QByteArrayView head, bool wholeFile);

} // namespace filecodes

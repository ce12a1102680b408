#pragma once

#include "store/files.h"

#include <QString>

// The desktop's own list of recently used files (the XBEL bookmark file that
// file managers and file dialogs show), where an opened register belongs
// beside the documents of other programs.
namespace recentlyused {

inline constexpr char RegisterMimeType[] = "application/x-pinafile-register";

// recently-used.xbel in the user's data folder.
QString desktopList();

// Adds the register to the list, or counts one more use of it; every other
// entry stays as it was. A list that cannot be read as one is the desktop's
// to mend: it is left untouched and the failure says why. A missing list is
// made.
Result<> add(const QString &registerPath, const QString &listPath = desktopList());

} // namespace recentlyused

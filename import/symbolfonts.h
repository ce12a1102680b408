#pragma once

#include <QStringView>

// The two symbol fonts documents use most: their characters have no code
// of their own, so Word stores them in the private-use range U+F020 to
// U+F0FF (or as the font's byte), which shows as nothing elsewhere.
namespace wordtext {

bool isSymbolFont(QStringView font);

// The Unicode character closest to what `code` shows in `font` (Symbol or
// Wingdings); 0 when the font is another one or the code has no match.
char32_t symbolCharacter(QStringView font, char32_t code);

} // namespace wordtext

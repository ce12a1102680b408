#pragma once

#include <QString>

// One card held as one text value: headline, the delta sign, text.
namespace card {

inline constexpr QChar Delta{0x2206};    // separates headline and text
inline constexpr QChar Lozenge{0x25CA};  // stands in for a delta typed into a card
inline constexpr QChar AllCards{0xF8FF}; // search text that matches every card
inline constexpr QChar LineBreak{u'\r'}; // line break inside a card's text

// The card string of an empty card; a removed card's slot holds it.
QString removedMarker();
bool isRemoved(const QString &cardString);

// Position of the first delta, or -1.
qsizetype deltaIndex(const QString &cardString);
QString headline(const QString &cardString);
QString text(const QString &cardString);
// The card's tab: its first character, upper-cased ("" for an empty string).
QString tabOf(const QString &cardString);

// Builds the stored form of what the editor holds.
QString compose(const QString &headlineField, const QString &textField);

} // namespace card

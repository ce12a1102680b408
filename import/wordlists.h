#pragma once

#include <QHash>
#include <QString>

#include <array>

// Numbered and bulleted paragraphs, as both formats describe them: a list
// style of up to nine levels, each with its first number, number format
// and label. A plain-text reading writes the label before the paragraph.
namespace wordtext {

enum class NumberFormat { Decimal, DecimalZero, UpperRoman, LowerRoman, UpperLetter, LowerLetter, Bullet, None };

struct ListLevel {
    int start = 1;
    NumberFormat format = NumberFormat::Decimal;
    // The label, with the number of level n (0-8) as the character n.
    QString label;
    // What follows the label: one space for a tab or a space, or nothing.
    QString follow = QStringLiteral(" ");
    // Every number of the label in decimal digits.
    bool legal = false;
};

inline constexpr int ListLevels = 9;
using ListStyle = std::array<ListLevel, ListLevels>;

// Counts the paragraphs of each list as a word processor does: a level
// goes on from its last number, and starts again after a paragraph of a
// higher level.
class ListNumbering
{
public:
    // The label and what follows it for the next paragraph of `list` at
    // `level`; empty when the level has no label.
    QString next(int list, int level, const ListStyle &style);
    // The next paragraph of `list` at `level` (0-8) is numbered `first`.
    void startAgain(int list, int level, int first);

private:
    struct Counters {
        std::array<int, ListLevels> numbers{};
        std::array<bool, ListLevels> started{};
    };
    QHash<int, Counters> m_lists;
};

} // namespace wordtext

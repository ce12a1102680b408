/*
 * Turns list counters into paragraph labels. ListNumbering keeps, for each list number, the last
 * number and a started flag for each of nine levels. next advances one level, clears the started
 * flags of deeper levels, and builds the label by replacing each character below nine with that
 * level's formatted number. startAgain primes a level so that the following next returns the given
 * number.
 */
#include "import/wordlists.h"

#include <limits>

namespace wordtext {

namespace {
QString roman(int number, bool upper)
{
    // Outside 1 to 3999 there is no roman form, so the number is shown in decimal.
    if (number <= 0 || number >= 4000)
        return QString::number(number);
    static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                         {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                         {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                         {1, "i"}};
    QString text;
    for (const auto &[value, letters] : parts) {
        // Greedy subtraction from the largest part: 14 takes "x", then "iv", giving "xiv".
        for (; number >= value; number -= value)
            text += QLatin1StringView(letters);
    }
    return upper ? text.toUpper() : text;
}

// a … z, then aa … zz, then aaa …: the letter repeated, as word
// processors count past the alphabet.
QString letters(int number, bool upper)
{
    if (number <= 0)
        return QString::number(number);
    const QChar letter(char16_t((upper ? u'A' : u'a') + (number - 1) % 26));
    // Worked example: 28 gives letter (27 % 26) = 'b', repeated 27 / 26 + 1 = 2 times, so "bb";
    // the repeat count wraps after 100.
    return QString((number - 1) / 26 % 100 + 1, letter);
}

QString formatted(int number, NumberFormat format)
{
    switch (format) {
    case NumberFormat::Decimal:
        return QString::number(number);
    case NumberFormat::DecimalZero:
        // Only 0 to 9 get the leading zero, so 7 becomes "07" and negatives stay as they are.
        return number < 10 && number >= 0 ? QLatin1Char('0') + QString::number(number) : QString::number(number);
    case NumberFormat::UpperRoman:
    case NumberFormat::LowerRoman:
        return roman(number, format == NumberFormat::UpperRoman);
    case NumberFormat::UpperLetter:
    case NumberFormat::LowerLetter:
        return letters(number, format == NumberFormat::UpperLetter);
    case NumberFormat::Bullet:
    case NumberFormat::None:
        break;
    }
    return QString();
}
} // namespace

void ListNumbering::startAgain(int list, int level, int first)
{
    Counters &counters = m_lists[list];
    // Numbers stop at the ends of int, as no document counts that far.
    counters.numbers[size_t(level)] = first > std::numeric_limits<int>::min() ? first - 1 : first;
    counters.started[size_t(level)] = true;
}

QString ListNumbering::next(int list, int level, const ListStyle &style)
{
    if (level < 0 || level >= ListLevels)
        return QString();
    Counters &counters = m_lists[list];
    const auto at = size_t(level);
    const int last = counters.numbers[at];
    // The first paragraph of a level takes the style's start; later ones add one, and the count
    // stays at the int maximum once it is reached.
    counters.numbers[at] = !counters.started[at] ? style[at].start
        : last < std::numeric_limits<int>::max() ? last + 1
                                                 : last;
    counters.started[at] = true;
    // With 1, 1.1, 1.2, a following level-0 paragraph makes the next level-1 paragraph restart at
    // its style start.
    for (size_t deeper = at + 1; deeper < ListLevels; ++deeper)
        counters.started[deeper] = false;

    const ListLevel &shown = style[at];
    QString label;
    for (const QChar ch : shown.label) {
        if (ch.unicode() >= ListLevels) {
            label += ch;
            continue;
        }
        // A level above that has not started yet shows its first number.
        const size_t of = ch.unicode();
        const int number = counters.started[of] ? counters.numbers[of] : style[of].start;
        // Legal labels and levels formatted as bullets both show their numbers in decimal.
        const NumberFormat format = shown.legal ? NumberFormat::Decimal : style[of].format;
        label += formatted(number, format == NumberFormat::Bullet ? NumberFormat::Decimal : format);
    }
    // The follow text is added only after a non-empty label.
    return label.isEmpty() ? QString() : label + shown.follow;
}

} // namespace wordtext

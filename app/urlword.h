#pragma once

#include <QString>

// Go to URL: which word of a card's text an address is, and what is opened.
namespace urlword {

// A run of characters of the text, 0-based.
struct Range {
    int start = 0;
    int length = 0;
    bool operator==(const Range &) const = default;
};

// The word around a selection (start and length 0-based, as the text area
// gives them). Only blanks and CRs delimit a word; the scans stop at the
// ends of the text and keep a delimiter found there. Empty when the scans
// cross, as right after a blank with nothing selected.
Range wordAt(const QString &text, int selStart, int selLength);

// The part of a word that can be an address: brackets and quotes around it
// and sentence punctuation after it are left out, as in "(example.org),".
// A closing bracket stays when the address opened it, as in ".../Pie_(food)".
// Empty when nothing but punctuation is left.
Range addressPart(QStringView word);

// The address to open for a word: unchanged when it already names a web or
// mail address, otherwise "mailto:" (with an "@") or "http://" in front.
// Whatever the word, the result is an http, https or mailto address.
QString address(const QString &word);

} // namespace urlword

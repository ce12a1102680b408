#pragma once

// What of a .doc's formatting its text depends on: revision marks and
// symbols among the character properties, table rows and lists among the
// paragraph properties, the font table and the list tables. Each is found
// by offsets into the WordDocument stream ("fc"), where the text lies too.
#include "import/gsfobjects.h"
#include "import/wordlists.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace wordtext::binary {

// Where a structure lies in the table stream.
struct Place {
    quint32 fc = 0;
    quint32 lcb = 0;
};

struct Places {
    Place characterPages;
    Place paragraphPages;
    Place fonts;
    Place lists;
    Place listOverrides;
};

struct CharacterProperties {
    // A tracked deletion.
    bool deleted = false;
    // Insert → Symbol: the character shown in place of the "(" stored.
    char32_t symbol = 0;
    // A symbol font (index in the font table) whose private-use codes
    // the characters are; -1: none.
    int symbolFont = -1;
    bool plain() const { return !deleted && symbol == 0 && symbolFont < 0; }
};

struct CharacterRun {
    quint32 begin;
    quint32 end;
    CharacterProperties properties;
};

struct ParagraphProperties {
    // The mark that ends a table row, after its last cell's mark.
    bool rowEnd = false;
    // The list (1-based, as the document numbers them; 0: none) and level.
    int list = 0;
    int level = 0;
};

struct ParagraphRun {
    quint32 begin;
    quint32 end;
    ParagraphProperties properties;
};

struct Formatting {
    // Only the runs whose properties matter here, each sorted by offset.
    std::vector<CharacterRun> characters;
    std::vector<ParagraphRun> paragraphs;
    QStringList fonts;
    QHash<int, ListStyle> lists;

    // The properties of the paragraph that holds the character at `fc`;
    // null when they do not matter here. Text is mostly read in the order
    // it is stored: `hint` keeps the place of the last run found.
    const ParagraphProperties *paragraphAt(quint32 fc, size_t *hint) const;
    // The character properties from `from` on, and where they end (at
    // `end` at the latest).
    const CharacterProperties &charactersAt(quint32 from, quint32 end, quint32 *until) const;
};

// Missing or damaged structures leave their part of the formatting empty:
// the text can be read without it.
Formatting readFormatting(GsfInput *wordDocument, GsfInput *table, const Places &places);
QHash<int, ListStyle> readLists(GsfInput *table, const Places &places, const QStringList &fonts);

// Which fonts of the font table are symbol fonts, by index.
std::vector<bool> symbolFonts(const QStringList &fonts);
// The index of the symbol font that these character properties give to
// ordinary characters, or -1.
int symbolFontOf(const quint8 *properties, size_t size, const std::vector<bool> &symbolFonts);

} // namespace wordtext::binary

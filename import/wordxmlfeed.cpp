/*
 * Prepares an XML part for the XML reader block by block: scan copies each block to its output
 * while a state machine follows text, references, tags, quoted values, comments, CDATA sections,
 * instructions and declarations across block boundaries. It refuses a piece of markup longer than
 * TokenLimit units or a tag with more than AttributeLimit attributes, counted by their '=' signs,
 * and leaves the reason in m_problem. It also breaks text longer than TextPiece units with an
 * empty comment. The encoding is fixed from the first block; for one-byte encodings plainBytes
 * skips bytes that change no state, and take handles the rest one unit at a time.
 */
#include "import/wordxmlfeed.h"

#include <QCoreApplication>

#include <algorithm>

namespace wordtext {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("wordtext", text);
}

bool isQuote(char32_t unit)
{
    return unit == u'"' || unit == u'\'';
}

// A cut before a UTF-8 continuation byte or a low surrogate would fall inside one character.
bool isContinuation(char32_t unit, int width)
{
    return width == 1 ? unit >= 0x80 && unit <= 0xBF : unit >= 0xDC00 && unit <= 0xDFFF;
}
} // namespace

bool MarkupScanner::scan(QByteArrayView block, QByteArray &out)
{
    // Only the first block decides the encoding.
    if (m_state == State::Start)
        findEncoding(block);
    // copied marks how much of the block is already in out.
    qsizetype copied = 0;
    for (qsizetype at = 0; at + m_width <= block.size(); at += m_width) {
        if (m_width == 1) {
            at += plainBytes(block, at);
            if (at >= block.size())
                break;
        }
        const char32_t unit = unitAt(block, at);
        // Cuts go only between text units, never inside a reference, and only once the piece has
        // reached TextPiece units; an unsafe unit delays the cut to the next one.
        if (m_state == State::Text && m_textLength >= TextPiece && safeToCut(unit)) {
            out.append(block.sliced(copied, at - copied));
            copied = at;
            appendCut(out);
            m_textLength = 0;
        }
        if (!take(unit)) {
            // The bytes before the refused unit still go out, so the reader gets the text up to
            // the refused markup.
            out.append(block.sliced(copied, at - copied));
            return false;
        }
    }
    out.append(block.sliced(copied));
    return true;
}

// Most bytes change no state: passed in a tight loop, they cost the scan
// little beside the XML reader's own.
qsizetype MarkupScanner::plainBytes(QByteArrayView block, qsizetype from)
{
    const auto passWhile = [&](qsizetype room, auto plain) {
        qsizetype at = from;
        // Room may be zero or less, as when a text piece is already due for a cut; nothing is
        // passed then.
        const qsizetype end = std::min(block.size(), from + std::max<qsizetype>(room, 0));
        while (at < end && plain(static_cast<unsigned char>(block[at])))
            ++at;
        // The two-unit history is kept as if take had seen each byte, so a comment's '--' or a
        // CDATA's ']]' split by a fast pass is still found.
        if (at - from >= 1)
            m_beforePrevious = at - from >= 2 ? static_cast<unsigned char>(block[at - 2]) : m_previous;
        if (at - from >= 1)
            m_previous = static_cast<unsigned char>(block[at - 1]);
        return at - from;
    };
    qsizetype passed = 0;
    switch (m_state) {
    case State::Text:
        passed = passWhile(TextPiece - m_textLength, [](unsigned char b) { return b != '<' && b != '&'; });
        m_textLength += passed;
        return passed;
    case State::Tag:
        passed = passWhile(TokenLimit - m_tokenLength,
                           [](unsigned char b) { return b != '"' && b != '\'' && b != '=' && b != '>'; });
        break;
    case State::Quoted:
        passed = passWhile(TokenLimit - m_tokenLength, [this](unsigned char b) { return b != m_quote; });
        break;
    case State::Comment:
    case State::CData:
    case State::Instruction:
        passed = passWhile(TokenLimit - m_tokenLength, [](unsigned char b) { return b != '>'; });
        break;
    default:
        break;
    }
    m_tokenLength += passed;
    return passed;
}

// Word writes UTF-8; an XML part may also be UTF-16, with or without the
// byte order mark.
void MarkupScanner::findEncoding(QByteArrayView block)
{
    m_state = State::Text;
    if (block.size() < 2)
        return;
    const auto first = static_cast<unsigned char>(block[0]);
    const auto second = static_cast<unsigned char>(block[1]);
    // A byte order mark or a '<' with a zero byte beside it marks UTF-16; anything else stays one
    // byte wide.
    if ((first == 0xFF && second == 0xFE) || (first == '<' && second == 0)) {
        m_width = 2;
    } else if ((first == 0xFE && second == 0xFF) || (first == 0 && second == '<')) {
        m_width = 2;
        m_bigEndian = true;
    }
}

char32_t MarkupScanner::unitAt(QByteArrayView block, qsizetype at) const
{
    const auto byte = [&](qsizetype i) { return char32_t(static_cast<unsigned char>(block[i])); };
    if (m_width == 1)
        return byte(at);
    // Two bytes make one UTF-16 code unit: little-endian 3C 00 and big-endian 00 3C both give '<'.
    return m_bigEndian ? byte(at) << 8 | byte(at + 1) : byte(at + 1) << 8 | byte(at);
}

bool MarkupScanner::take(char32_t unit)
{
    if (m_state == State::Text) {
        if (unit == u'<') {
            startMarkup(unit);
            return true;
        }
        ++m_textLength;
        if (unit == u'&') {
            m_state = State::Reference;
            m_tokenLength = 0;
        }
        m_previous = unit;
        return true;
    }
    // References, too, count toward the token limit, since m_tokenLength was set to zero on the
    // '&'.
    if (++m_tokenLength > TokenLimit) {
        m_problem = tr("It holds a piece of markup (a tag, a comment or a declaration) longer than %1 MB, "
                       "which no document needs.")
                        .arg(TokenLimit / (1024 * 1024));
        return false;
    }
    // The two units before this one are kept for the endings '-->', ']]>' and '?>'.
    const char32_t previous = m_previous;
    const char32_t beforePrevious = m_beforePrevious;
    m_beforePrevious = previous;
    m_previous = unit;
    switch (m_state) {
    case State::Reference:
        ++m_textLength;
        if (unit == u';')
            m_state = State::Text;
        else if (unit == u'<')
            startMarkup(unit);
        break;
    case State::Open:
        open(unit);
        break;
    case State::Tag:
        if (isQuote(unit)) {
            m_quote = unit;
            m_state = State::Quoted;
        } else if (unit == u'=' && ++m_attributes > AttributeLimit) {
            m_problem = tr("It holds an element with more than %1 attributes, which no document needs.")
                            .arg(AttributeLimit);
            return false;
        } else if (unit == u'>') {
            endMarkup();
        }
        break;
    case State::Quoted:
        if (unit == m_quote)
            m_state = State::Tag;
        break;
    case State::Comment:
        if (unit == u'>' && previous == u'-' && beforePrevious == u'-')
            endMarkup();
        break;
    case State::CData:
        if (unit == u'>' && previous == u']' && beforePrevious == u']')
            endMarkup();
        break;
    case State::Instruction:
        if (unit == u'>' && previous == u'?')
            endMarkup();
        break;
    case State::Declaration:
        // A '>' inside quotes or inside square brackets does not end a declaration.
        if (m_quote != 0 && unit == m_quote)
            m_quote = 0;
        else if (m_quote == 0 && isQuote(unit))
            m_quote = unit;
        else if (m_quote == 0 && unit == u'[')
            ++m_brackets;
        else if (m_quote == 0 && unit == u']')
            --m_brackets;
        else if (m_quote == 0 && unit == u'>' && m_brackets <= 0)
            endMarkup();
        break;
    case State::Start:
    case State::Text:
        break;
    }
    return true;
}

void MarkupScanner::endMarkup()
{
    m_state = State::Text;
    m_textLength = 0;
}

void MarkupScanner::startMarkup(char32_t unit)
{
    m_state = State::Open;
    m_tokenLength = 1;
    m_attributes = 0;
    m_quote = 0;
    m_brackets = 0;
    m_opening.clear();
    m_previous = unit;
    m_beforePrevious = 0;
}

// The units after "<" tell what the markup is: "?" an instruction, "!--"
// a comment, "![CDATA[" a CDATA section, another "!" a declaration, and
// anything else a tag.
void MarkupScanner::open(char32_t unit)
{
    static constexpr QByteArrayView Comment("!--");
    static constexpr QByteArrayView CData("![CDATA[");
    if (m_opening.isEmpty() && unit == u'?') {
        m_state = State::Instruction;
        // Dropping the '?' keeps '<?>' from counting as a closed instruction.
        m_previous = 0;
        return;
    }
    if (m_opening.isEmpty() && unit != u'!') {
        m_state = State::Tag;
        if (unit == u'>') {
            endMarkup();
        } else if (isQuote(unit)) {
            m_state = State::Quoted;
            m_quote = unit;
        }
        return;
    }
    // Non-ASCII units become '?', which matches neither opening.
    m_opening.append(unit < 0x80 ? char(unit) : '?');
    if (m_opening == Comment || m_opening == CData) {
        m_state = m_opening == Comment ? State::Comment : State::CData;
        // The dashes of '<!--' are forgotten, so '<!-->' does not close the comment while
        // '<!---->' does.
        m_previous = 0;
        m_beforePrevious = 0;
    } else if (!Comment.startsWith(m_opening) && !CData.startsWith(m_opening)) {
        // No longer a prefix of either opening, as with '<!D', it is a declaration; '<!>' ends at
        // once.
        m_state = State::Declaration;
        if (unit == u'>')
            endMarkup();
    }
}

bool MarkupScanner::safeToCut(char32_t unit) const
{
    // Nor between the CR and LF that the reader takes for one line end.
    return !isContinuation(unit, m_width) && m_previous != u'\r';
}

void MarkupScanner::appendCut(QByteArray &out) const
{
    // An empty comment adds no text but ends a run of characters, so the reader's text tokens stay
    // near TextPiece units.
    static constexpr char Cut[] = "<!---->";
    for (const char ch : QByteArrayView(Cut)) {
        // Each character goes out in the part's width and byte order.
        if (m_width == 2 && m_bigEndian)
            out.append('\0');
        out.append(ch);
        if (m_width == 2 && !m_bigEndian)
            out.append('\0');
    }
}

} // namespace wordtext

/*
 * Scans a UTF-8 XML byte buffer as a stream of tokens, accepting a strict subset: an optional
 * declaration, elements, attributes, text, and predefined entity and character references.
 * Comments, processing instructions, CDATA, DTDs and anything malformed make it give up, leaving
 * the token None. Name, attribute and text Ranges point into the caller's buffer, so that buffer
 * must outlive the scanner; they are decoded into QString only on demand by append. readNext
 * advances one token at a time. m_open stacks the open element names that end tags must match,
 * m_prefixes stacks declared namespace prefixes with the depth that declared them, and
 * m_pendingEnd makes the next readNext produce an End token for a self-closing tag.
 * readElementText, appendElementText and skipCurrentElement all consume tokens up to the End that
 * matches the current Start.
 */
#include "xml_scanner.h"

#include <cstring>

namespace vk::imports::detail {

namespace {

// Carriage return is not whitespace here, so a raw '\r' between tokens fails the check that
// follows.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Names are ASCII only, and a name cannot begin with a digit, '-', '.' or ':'.
bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlChar(char32_t c)
{
    // These are the XML 1.0 character ranges: tab, line feed and carriage return, then everything
    // else except the other controls, the surrogates, U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
           || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool equals(const char* text, int size, const char* literal)
{
    const size_t n = std::strlen(literal);
    // Compares exact lengths, so "am" never matches "amp".
    return size_t(size) == n && std::memcmp(text, literal, n) == 0;
}

// The reference starting at p ('&'): the predefined entities and character references.
// Sets next past its ';'; false for anything else (other entities, invalid characters).
bool decodeReference(const char* p, const char* end, char32_t& code, const char*& next)
{
    const char* semicolon = nullptr;
    // Looks for the ';' at most 12 bytes after '&', which bounds the reference name to 11 bytes;
    // "&#x10FFFF;" has a name of 8.
    for (const char* q = p + 1; q < end && q - p <= 12; ++q)
        if (*q == ';') {
            semicolon = q;
            break;
        }
    if (!semicolon)
        return false;
    const char* name = p + 1;
    const int size = int(semicolon - name);
    // next is set before the name is recognised, but callers use it only when true is returned.
    next = semicolon + 1;
    if (equals(name, size, "amp"))
        code = '&';
    else if (equals(name, size, "lt"))
        code = '<';
    else if (equals(name, size, "gt"))
        code = '>';
    else if (equals(name, size, "quot"))
        code = '"';
    else if (equals(name, size, "apos"))
        code = '\'';
    else if (size >= 2 && name[0] == '#') {
        // Only a lowercase 'x' marks hex. In "&#X41;" the 'X' is not a decimal digit, so the
        // reference is refused.
        const bool hex = name[1] == 'x';
        const char* digit = name + (hex ? 2 : 1);
        if (digit == semicolon)
            return false;
        quint32 value = 0;
        for (; digit < semicolon; ++digit) {
            int d = -1;
            if (*digit >= '0' && *digit <= '9')
                d = *digit - '0';
            else if (hex && *digit >= 'a' && *digit <= 'f')
                d = *digit - 'a' + 10;
            else if (hex && *digit >= 'A' && *digit <= 'F')
                d = *digit - 'A' + 10;
            if (d < 0)
                return false;
            value = value * (hex ? 16 : 10) + quint32(d);
            // Checked after each digit, so the value never exceeds 0x10FFFF before the next
            // multiply and cannot overflow 32 bits. For example, "&#1114112;" (0x110000) fails at
            // its last digit.
            if (value > 0x10FFFF)
                return false;
        }
        // This refuses references such as "&#0;" or "&#xD800;" that name characters XML does not
        // allow.
        if (!isXmlChar(value))
            return false;
        code = value;
    } else {
        return false;
    }
    return true;
}

void appendCode(QString& out, char32_t code)
{
    // Code points above 0xFFFF become a UTF-16 surrogate pair; U+1F600, for example, is appended
    // as D83D DE00.
    if (code > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(code)));
        out.append(QChar(QChar::lowSurrogate(code)));
    } else {
        out.append(QChar(char16_t(code)));
    }
}

// Where ':' lies in a name, -1 when it has none: names are a few bytes, searched millions of
// times in a large sheet, too short for Qt's general search.
qsizetype colonIn(const char* begin, int size)
{
    const void* colon = std::memchr(begin, ':', size_t(size));
    return colon ? static_cast<const char*>(colon) - begin : -1;
}

} // namespace

XmlScanner::XmlScanner(const QByteArray& data)
    : m_pos(data.constData()), m_end(data.constData() + data.size())
{
    // The declaration is consumed during construction, so the first readNext starts at the root or
    // at the whitespace before it.
    readDeclaration();
}

void XmlScanner::giveUp()
{
    // m_gaveUp is never cleared here, so one failure ends the whole scan.
    m_gaveUp = true;
    m_token = Token::None;
}

void XmlScanner::skipSpace()
{
    while (m_pos < m_end && isSpace(*m_pos))
        ++m_pos;
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, each part in that order.
void XmlScanner::readDeclaration()
{
    // An optional UTF-8 byte order mark is skipped before looking for a declaration.
    if (m_end - m_pos >= 3 && std::memcmp(m_pos, "\xEF\xBB\xBF", 3) == 0)
        m_pos += 3;
    // Without "<?xml" followed by whitespace there is no declaration, and scanning starts at the
    // current byte. A later "<?" then gives up in readNext.
    if (!(m_end - m_pos >= 6 && std::memcmp(m_pos, "<?xml", 5) == 0 && isSpace(m_pos[5])))
        return;
    m_pos += 5;
    // The version must come first, the encoding is optional, and standalone must come last, each
    // at most once. For example, standalone before version, or version="1.1", gives up.
    int part = 0;  // 1 version, 2 encoding, 3 standalone
    for (;;) {
        const char* before = m_pos;
        skipSpace();
        if (m_end - m_pos >= 2 && m_pos[0] == '?' && m_pos[1] == '>') {
            m_pos += 2;
            break;
        }
        Range name, value;
        // m_pos == before means no whitespace separated this pseudo-attribute from the previous
        // one.
        if (m_pos == before || !readName(name))
            return giveUp();
        skipSpace();
        if (m_pos >= m_end || *m_pos != '=')
            return giveUp();
        ++m_pos;
        skipSpace();
        // A plain value is required, so references and non-ASCII bytes are refused inside the
        // declaration.
        if (!readAttributeValue(value) || !value.plain)
            return giveUp();
        const QLatin1String text(value.begin, value.size);
        if (part == 0 && equals(name.begin, name.size, "version") && text == QLatin1String("1.0"))
            part = 1;
        else if (part == 1 && equals(name.begin, name.size, "encoding")
                 && text.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
            part = 2;
        else if (part >= 1 && part < 3 && equals(name.begin, name.size, "standalone")
                 && (text == QLatin1String("yes") || text == QLatin1String("no")))
            part = 3;
        else
            return giveUp();
    }
    // A declaration with no pseudo-attribute at all, "<?xml ?>", also gives up.
    if (part == 0)
        giveUp();
}

// Consumes a run of name characters and colons, then refuses two colons or a colon not followed by
// a name start. For example, "a:b:c", "a:" and "a:1" all fail.
bool XmlScanner::readName(Range& name)
{
    name = Range{m_pos, 0, true};
    if (m_pos >= m_end || !isNameStart(*m_pos))
        return false;
    int colons = 0;
    const char* colon = nullptr;
    while (m_pos < m_end && (isNameChar(*m_pos) || *m_pos == ':')) {
        if (*m_pos == ':') {
            ++colons;
            colon = m_pos;
        }
        ++m_pos;
    }
    name.size = int(m_pos - name.begin);
    // prefix:local, both parts names; a non-ASCII name is left to the reference reader.
    if (colons > 1 || (colon && (colon + 1 == m_pos || !isNameStart(colon[1]))))
        return false;
    // The byte after the name must exist and be ASCII; at the end of the buffer the name fails as
    // well.
    return m_pos < m_end && static_cast<unsigned char>(*m_pos) < 0x80;
}

bool XmlScanner::checkReference()
{
    // The decoded character is discarded here; append decodes the reference again when the text is
    // needed.
    char32_t code = 0;
    const char* next = nullptr;
    if (!decodeReference(m_pos, m_end, code, next))
        return false;
    m_pos = next;
    return true;
}

bool XmlScanner::checkUtf8()
{
    // Validates one multi-byte UTF-8 sequence at m_pos. Lead bytes 0xC2 to 0xDF take 1
    // continuation byte, 0xE0 to 0xEF take 2, and 0xF0 to 0xF4 take 3. Starting at 0xC2 already
    // excludes overlong 2-byte forms.
    const auto c = static_cast<unsigned char>(*m_pos);
    int more = 0;
    char32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        code = c & 0x07;
    } else {
        return false;
    }
    // The sequence needs `more` bytes after the lead byte; fewer means it was cut off.
    if (m_end - m_pos <= more)
        return false;
    for (int i = 1; i <= more; ++i) {
        const auto b = static_cast<unsigned char>(m_pos[i]);
        if ((b & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (b & 0x3F);
    }
    // Overlong 3- and 4-byte forms are refused. Surrogates and values above 0x10FFFF fail
    // isXmlChar; E2 82 AC, for example, passes as U+20AC.
    if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) || !isXmlChar(code))
        return false;
    m_pos += more + 1;
    return true;
}

bool XmlScanner::readAttributeValue(Range& value)
{
    // The value range excludes the quotes. plain is cleared by any reference or non-ASCII byte,
    // telling append to decode instead of copying Latin-1.
    if (m_pos >= m_end || (*m_pos != '"' && *m_pos != '\''))
        return false;
    const char quote = *m_pos++;
    value = Range{m_pos, 0, true};
    while (m_pos < m_end && *m_pos != quote) {
        const auto c = static_cast<unsigned char>(*m_pos);
        if (c == '&') {
            if (!checkReference())
                return false;
            value.plain = false;
        } else if (c >= 0x80) {
            if (!checkUtf8())
                return false;
            value.plain = false;
        } else if (c < 0x20 || c == '<') {
            return false;  // raw tabs and line breaks are normalised: not handled here
        } else {
            ++m_pos;
        }
    }
    // A value with no closing quote before the end of input fails.
    if (m_pos >= m_end)
        return false;
    value.size = int(m_pos - value.begin);
    ++m_pos;
    return true;
}

bool XmlScanner::prefixDeclared(const Range& qualifiedName) const
{
    // Unprefixed names always pass. A prefix matches any declaration still on the stack, from this
    // element or any open ancestor.
    const qsizetype colon = colonIn(qualifiedName.begin, qualifiedName.size);
    if (colon < 0)
        return true;
    const int size = int(colon);
    for (const Prefix& p : m_prefixes)
        if (p.name.size == size
            && std::memcmp(p.name.begin, qualifiedName.begin, size_t(size)) == 0)
            return true;
    return false;
}

void XmlScanner::readStartTag()
{
    ++m_pos;  // '<'
    Range name;
    if (!readName(name))
        return giveUp();
    // depth is the level this element will have once pushed. It is stored with each prefix
    // declared here so that readNext drops those prefixes when the element closes.
    const int depth = int(m_open.size()) + 1;
    m_attributes.clear();
    bool selfClosing = false;
    for (;;) {
        const char* before = m_pos;
        skipSpace();
        if (m_pos >= m_end)
            return giveUp();
        if (*m_pos == '>') {
            ++m_pos;
            break;
        }
        if (*m_pos == '/') {
            if (m_end - m_pos < 2 || m_pos[1] != '>')
                return giveUp();
            m_pos += 2;
            selfClosing = true;
            break;
        }
        Attribute a;
        if (m_pos == before || !readName(a.name))
            return giveUp();
        skipSpace();
        if (m_pos >= m_end || *m_pos != '=')
            return giveUp();
        ++m_pos;
        skipSpace();
        if (!readAttributeValue(a.value))
            return giveUp();
        const QLatin1String qualified(a.name.begin, a.name.size);
        const qsizetype colon = colonIn(a.name.begin, a.name.size);
        // Two prefixed attributes with the same local part are refused whatever their prefixes,
        // such as a:id and b:id. An unprefixed id beside a:id is accepted.
        for (const Attribute& other : m_attributes) {
            const QLatin1String otherName(other.name.begin, other.name.size);
            const qsizetype otherColon = colonIn(other.name.begin, other.name.size);
            if (otherName == qualified
                || (colon >= 0 && otherColon >= 0
                    && otherName.mid(otherColon) == qualified.mid(colon)))
                return giveUp();  // repeated, perhaps under two prefixes of one namespace
        }
        if (qualified == QLatin1String("xmlns") || qualified.startsWith(QLatin1String("xmlns:"))) {
            const QLatin1String uri(a.value.begin, a.value.size);
            // A declaration value must be plain, and the reserved xml and xmlns namespace URIs
            // cannot be bound.
            if (!a.value.plain || uri.contains(QLatin1String("w3.org/XML/1998/namespace"))
                || uri.contains(QLatin1String("w3.org/2000/xmlns")))
                return giveUp();
            // Only prefixed declarations are recorded. A default xmlns="..." binds no prefix, and
            // a prefixed one needs a non-empty URI and may not be named xml or xmlns.
            if (colon >= 0) {
                const QLatin1String prefix = qualified.mid(colon + 1);
                if (uri.isEmpty() || prefix == QLatin1String("xml")
                    || prefix == QLatin1String("xmlns"))
                    return giveUp();
                m_prefixes.push_back({Range{a.name.begin + colon + 1, int(prefix.size()), true},
                                      depth});
            }
        }
        m_attributes.push_back(a);
    }
    // Prefix checks run after every attribute is read, so a prefix declared on this same tag is
    // valid for the element and its attributes. A start tag after the root has closed gives up.
    if (m_rootClosed || !prefixDeclared(name))
        return giveUp();
    for (const Attribute& a : m_attributes) {
        const QLatin1String qualified(a.name.begin, a.name.size);
        // xmlns: and xml: attributes are exempt because those prefixes are never put in
        // m_prefixes.
        if (!qualified.startsWith(QLatin1String("xmlns:"))
            && !qualified.startsWith(QLatin1String("xml:")) && !prefixDeclared(a.name))
            return giveUp();
    }
    m_open.push_back(name);
    m_name = name;
    m_token = Token::Start;
    // For a self-closing tag the Start token is returned now, and the next readNext returns its
    // End.
    m_pendingEnd = selfClosing;
}

void XmlScanner::readEndTag()
{
    // Whitespace is allowed before '>'. The name must match the innermost open element byte for
    // byte.
    m_pos += 2;  // "</"
    Range name;
    if (!readName(name))
        return giveUp();
    skipSpace();
    if (m_pos >= m_end || *m_pos != '>')
        return giveUp();
    ++m_pos;
    const Range& open = m_open.empty() ? name : m_open.back();
    if (m_open.empty() || open.size != name.size
        || std::memcmp(open.begin, name.begin, size_t(name.size)) != 0)
        return giveUp();
    m_pendingEnd = true;
    // The End token is produced immediately through readNext's pending branch, which pops the
    // element.
    readNext();
}

void XmlScanner::readText()
{
    // The text range runs to the next '<'. References and UTF-8 are validated here and decoded
    // later by append.
    m_text = Range{m_pos, 0, true};
    bool blank = true;
    while (m_pos < m_end && *m_pos != '<') {
        const auto c = static_cast<unsigned char>(*m_pos);
        if (c == '&') {
            if (!checkReference())
                return giveUp();
            m_text.plain = false;
            blank = false;
            continue;
        }
        if (c >= 0x80) {
            if (!checkUtf8())
                return giveUp();
            m_text.plain = false;
            blank = false;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\n')
            return giveUp();  // control characters; raw carriage returns are normalised
        // The sequence "]]>" is not allowed in character data.
        if (c == '>' && m_pos - m_text.begin >= 2 && m_pos[-1] == ']' && m_pos[-2] == ']')
            return giveUp();
        blank = blank && isSpace(char(c));
        ++m_pos;
    }
    m_text.size = int(m_pos - m_text.begin);
    // Non-blank text outside the root gives up. Blank whitespace before the root is still returned
    // as a Text token.
    if (m_open.empty() && !blank)
        return giveUp();
    m_token = Token::Text;
}

void XmlScanner::readNext()
{
    if (atEnd()) {
        m_token = Token::None;
        return;
    }
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = m_open.back();
        m_open.pop_back();
        // Drops prefixes declared at deeper levels than the elements still open. Closing an
        // element at depth 2 leaves one open, so prefixes of depth 2 go.
        while (!m_prefixes.empty() && m_prefixes.back().depth > int(m_open.size()))
            m_prefixes.pop_back();
        m_rootClosed = m_open.empty();
        m_token = Token::End;
        return;
    }
    // After the root only whitespace may follow. Reaching the end sets m_finished instead of
    // giving up.
    if (m_rootClosed) {
        skipSpace();
        if (m_pos == m_end) {
            m_finished = true;
            m_token = Token::None;
        } else {
            giveUp();
        }
        return;
    }
    // Input that ends with elements still open gives up.
    if (m_pos >= m_end)
        return giveUp();
    if (*m_pos != '<')
        return readText();
    if (m_end - m_pos < 2 || m_pos[1] == '?' || m_pos[1] == '!')
        return giveUp();  // processing instructions, comments, CDATA, DTD
    if (m_pos[1] == '/')
        return readEndTag();
    readStartTag();
}

QLatin1String XmlScanner::localName() const
{
    // The local name is the part after the colon, or the whole name when it has none.
    const QLatin1String qualified(m_name.begin, m_name.size);
    const qsizetype colon = colonIn(m_name.begin, m_name.size);
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

bool XmlScanner::attribute(QLatin1String qualifiedName, QString& out) const
{
    // out is cleared first, so it stays empty when the lookup fails.
    out.resize(0);
    if (m_token != Token::Start)
        return false;
    // The match is on the qualified name exactly as written, with no namespace resolution, and
    // only while the current token is a Start.
    for (const Attribute& a : m_attributes)
        if (QLatin1String(a.name.begin, a.name.size) == qualifiedName) {
            append(out, a.value);
            return true;
        }
    return false;
}

void XmlScanner::append(QString& out, const Range& range) const
{
    // A plain range holds only ASCII, so a direct Latin-1 copy is exact.
    if (range.plain) {
        out.append(QLatin1String(range.begin, range.size));
        return;
    }
    const char* end = range.begin + range.size;
    const char* chunk = range.begin;
    for (const char* p = range.begin; p < end;) {
        if (*p != '&') {
            ++p;
            continue;
        }
        // Bytes between references are decoded as UTF-8 chunk by chunk, and each reference is
        // replaced by its character.
        if (p > chunk)
            out.append(QString::fromUtf8(chunk, p - chunk));
        char32_t code = 0;
        const char* next = nullptr;
        if (!decodeReference(p, end, code, next))
            return;  // checked when read: cannot happen
        appendCode(out, code);
        p = chunk = next;
    }
    if (end > chunk)
        out.append(QString::fromUtf8(chunk, end - chunk));
}

void XmlScanner::appendElementText(QString& out, bool includeChildren)
{
    // Must follow a Start token. depth counts nested elements: with includeChildren,
    // <c><i>x</i>y</c> appends "xy", while without it the <i> makes the scanner give up. A
    // self-closing element ends at once with nothing appended.
    int depth = 1;
    while (!atEnd()) {
        readNext();
        if (m_token == Token::Text) {
            append(out, m_text);
        } else if (m_token == Token::Start) {
            if (!includeChildren)
                return giveUp();
            ++depth;
        } else if (m_token == Token::End && --depth == 0) {
            return;
        }
    }
}

void XmlScanner::readElementText(QString& out)
{
    // Unlike appendElementText, the output is reset before reading.
    out.resize(0);
    appendElementText(out, false);
}

void XmlScanner::skipCurrentElement()
{
    // Consumes every token through the End matching the current Start, and also stops when the
    // scan ends or gives up.
    int depth = 1;
    while (!atEnd()) {
        readNext();
        if (m_token == Token::Start)
            ++depth;
        else if (m_token == Token::End && --depth == 0)
            return;
    }
}

} // namespace vk::imports::detail

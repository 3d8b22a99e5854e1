#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <vector>

namespace vk::imports::detail {

// A fast pull reader for the plain XML that spreadsheet producers write: UTF-8 elements,
// attributes, text and the five predefined entities or character references. It checks
// what it reads as strictly as QXmlStreamReader; on anything outside that subset
// (comments, CDATA, DTDs, other encodings, raw carriage returns) or anything doubtful
// (malformed markup, truncation) it gives up, and the caller reads the part again with
// QXmlStreamReader, whose results and messages are then the reference.
// The calls mirror QXmlStreamReader's; elements are matched by local name.
class XmlScanner {
public:
    explicit XmlScanner(const QByteArray& data);

    bool atEnd() const { return m_finished || m_gaveUp; }
    bool gaveUp() const { return m_gaveUp; }
    // What it does not take is left to QXmlStreamReader: it reports no errors of its own.
    static constexpr bool hasError() { return false; }
    static QString errorString() { return {}; }
    void readNext();
    bool isStartElement() const { return m_token == Token::Start; }
    bool isEndElement() const { return m_token == Token::End; }
    QLatin1String localName() const;
    bool nameIs(QLatin1String localName) const { return this->localName() == localName; }
    // The decoded value of the attribute of that qualified name; false (and out empty)
    // when the current start element has none.
    bool attribute(QLatin1String qualifiedName, QString& out) const;
    // From a start element to its end: the text inside, appended to out. Without
    // includeChildren a child element gives up, as QXmlStreamReader reports an error.
    void appendElementText(QString& out, bool includeChildren);
    void readElementText(QString& out);
    void skipCurrentElement();

private:
    enum class Token { None, Start, End, Text };
    struct Range {
        const char* begin = nullptr;
        int size = 0;
        bool plain = true;  // ASCII without references: copied as is
    };
    struct Attribute {
        Range name;
        Range value;
    };
    struct Prefix {
        Range name;
        int depth = 0;
    };

    void giveUp();
    void readDeclaration();
    void readStartTag();
    void readEndTag();
    void readText();
    bool readName(Range& name);
    bool readAttributeValue(Range& value);
    // Checks the reference at m_pos ('&'); false when it is not one of those decoded.
    bool checkReference();
    // Checks the UTF-8 sequence at m_pos and steps over it.
    bool checkUtf8();
    bool prefixDeclared(const Range& qualifiedName) const;
    void skipSpace();
    void append(QString& out, const Range& range) const;

    const char* m_pos;
    const char* m_end;
    Token m_token = Token::None;
    bool m_gaveUp = false;
    bool m_finished = false;
    bool m_rootClosed = false;
    bool m_pendingEnd = false;  // <x/>: its end element comes next
    Range m_name;
    Range m_text;
    std::vector<Attribute> m_attributes;
    std::vector<Range> m_open;
    std::vector<Prefix> m_prefixes;
};

} // namespace vk::imports::detail

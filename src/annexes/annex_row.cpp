/*
 * Implements the row views that the annex rules read and write through, a case-insensitive index
 * of column positions for fetched result sets, and helpers that compare, date and pad stored
 * values. MapRow and DatasetRow take names as given on each access. BufferRow reads a fetched
 * db::Row by position through a ColumnIndex shared by all rows of the result, and keeps each
 * place's value from before its first write so that changed() can compare with sameValue.
 * fillToWidth relies on characterCount to measure text in characters rather than UTF-16 units.
 */
#include "annex_row.h"

#include "dataset.h"

#include <algorithm>

namespace vk::annexes {

// Null, invalid and unconvertible values all give 0.0, so a text such as "abc" in an amount column
// adds nothing to a sum.
double RowAccess::amount(QAnyStringView column) const
{
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

bool RowAccess::isNull(QAnyStringView column) const
{
    const QVariant v = value(column);
    return v.isNull() || !v.isValid();
}

// Keys are upper-cased on the way in; when two keys differ only in case, the one later in the
// map's key order overwrites the other.
MapRow::MapRow(QVariantMap values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        m_values.insert(it.key().toUpper(), it.value());
}

QVariant MapRow::value(QAnyStringView column) const
{
    return m_values.value(column.toString().toUpper());
}

void MapRow::setValue(QAnyStringView column, const QVariant& value)
{
    m_values.insert(column.toString().toUpper(), value);
}

QVariant DatasetRow::value(QAnyStringView column) const
{
    const QString name = column.toString();
    // A column the dataset lacks reads as an invalid QVariant, which isNull and amount treat as
    // null.
    return m_dataset.columnIndex(name) < 0 ? QVariant() : m_dataset.value(name);
}

void DatasetRow::setValue(QAnyStringView column, const QVariant& value)
{
    const QString name = column.toString();
    // A write of the value already there is skipped, so the dataset sees no edit. Only the first
    // failed write is kept, because m_status is replaced only while it still holds no error.
    if (m_dataset.columnIndex(name) < 0 || sameValue(m_dataset.value(name), value))
        return;
    Status s = m_dataset.setValue(name, value);
    if (!s && m_status)
        m_status = s;
}

namespace {

constexpr size_t kLongestName = 64;

// ASCII letters are shifted directly; other units below 0x80 pass unchanged, and the rest go
// through QChar::toUpper.
char16_t upper(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return char16_t(c - (u'a' - u'A'));
    return c < 0x80 ? c : QChar(c).toUpper().unicode();
}

// The name upper-cased into `out`; its length, or -1 when it does not fit.
qsizetype upperName(QAnyStringView name, char16_t* out)
{
    // Longer names would overrun the caller's buffer of kLongestName units, so they take the slow
    // path in lookUp.
    if (size_t(name.size()) > kLongestName)
        return -1;
    return name.visit([out](auto view) -> qsizetype {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            qsizetype n = 0;
            for (char c : view) {
                // Only an ASCII byte maps to one UTF-16 unit, so any other byte sends the whole
                // name to the slow path.
                if (uchar(c) >= 0x80)  // not ASCII: the slow way
                    return -1;
                out[n++] = upper(char16_t(uchar(c)));
            }
            return n;
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            qsizetype n = 0;
            for (char c : view)
                out[n++] = upper(char16_t(uchar(c)));
            return n;
        } else {
            qsizetype n = 0;
            for (QChar c : view)
                out[n++] = upper(c.unicode());
            return n;
        }
    });
}

size_t hashName(const char16_t* name, qsizetype size)
{
    // FNV-1a over the UTF-16 units; callers mask the result with the table's power-of-two size.
    size_t h = 2166136261u;
    for (qsizetype i = 0; i < size; ++i)
        h = (h ^ name[i]) * 16777619u;
    return h;
}

} // namespace

ColumnIndex::ColumnIndex(const std::vector<db::ColumnInfo>& columns)
{
    // The capacity is the smallest power of two, at least 16, that is at least twice the column
    // count: 20 columns give 64 slots, so an empty slot always ends a probe.
    size_t capacity = 16;
    while (capacity < columns.size() * 2)
        capacity *= 2;
    m_slots.resize(capacity);
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString name = columns[i].name.toUpper();
        std::u16string key(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
        size_t at = hashName(key.data(), qsizetype(key.size())) & (capacity - 1);
        // Linear probing: step to the next slot until reaching an empty one or one that holds the
        // same name.
        while (m_slots[at].index >= 0 && m_slots[at].name != key)
            at = (at + 1) & (capacity - 1);
        if (m_slots[at].index < 0) {  // the first of two columns with one name wins
            m_slots[at] = {std::move(key), int(i)};
            ++m_size;
        }
    }
}

int ColumnIndex::indexOf(QAnyStringView column) const
{
    // The memo is keyed on the text's address and byte size, so the encoding is part of the key to
    // keep equal bytes in different encodings apart.
    const int encoding = column.visit([](auto view) {
        using View = decltype(view);
        return std::is_same_v<View, QUtf8StringView> ? 0
               : std::is_same_v<View, QLatin1StringView> ? 1
                                                          : 2;
    });
    return m_memo.indexOf(column.data(), column.size_bytes(), encoding,
                          [&] { return lookUp(column); });
}

int ColumnIndex::lookUp(QAnyStringView column) const
{
    char16_t buffer[kLongestName];
    qsizetype size = upperName(column, buffer);
    QString slow;
    const char16_t* name = buffer;
    if (size < 0) {
        slow = column.toString().toUpper();
        name = reinterpret_cast<const char16_t*>(slow.utf16());
        size = slow.size();
    }
    const size_t mask = m_slots.size() - 1;
    // Probing stops at the first empty slot, which the half-full table always has; reaching it
    // means there is no such column, and the result is -1.
    for (size_t at = hashName(name, size) & mask; m_slots[at].index >= 0; at = (at + 1) & mask) {
        const std::u16string& key = m_slots[at].name;
        if (qsizetype(key.size()) == size && std::equal(key.begin(), key.end(), name))
            return m_slots[at].index;
    }
    return -1;
}

QVariant BufferRow::value(QAnyStringView column) const
{
    const int i = m_index.indexOf(column);
    // An index beyond this row's size reads as null, as does an unknown name.
    return i < 0 || size_t(i) >= m_row.size() ? QVariant() : m_row[size_t(i)];
}

void BufferRow::setValue(QAnyStringView column, const QVariant& value)
{
    const int i = m_index.indexOf(column);
    if (i < 0 || size_t(i) >= m_row.size())
        return;
    QVariant& place = m_row[size_t(i)];
    // Only the first write to a place records its original, so later writes cannot hide the value
    // the row was read with.
    if (std::none_of(m_originals.begin(), m_originals.end(),
                     [i](const auto& original) { return original.first == i; }))
        m_originals.append({i, place});
    place = value;
}

bool BufferRow::changed() const
{
    return std::any_of(m_originals.begin(), m_originals.end(), [this](const auto& original) {
        // Thanks to sameValue, writing 5.0 over a place read as the int 5 does not count as a
        // change.
        return !sameValue(original.second, m_row[size_t(original.first)]);
    });
}

int characterCount(const QString& text)
{
    int n = 0;
    // A surrogate pair is two QChars, so skipping low surrogates counts it once: "a" followed by
    // one emoji has size 3 but counts 2.
    for (QChar c : text)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

Result<QString> fillToWidth(const QVariant& value, int width)
{
    const QString text = value.isNull() ? QString() : value.toString();
    const int length = characterCount(text);
    if (length > width)
        return Error::of(QStringLiteral("%1 caractères pour %2 au plus").arg(length).arg(width));
    // Pads by characters, not UTF-16 units: "ABC" at width 5 gives "ABC" followed by two blanks.
    return text + QString(width - length, u' ');
}

QDate dateOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QString:
        // Only this exact pattern parses; any other text gives an invalid QDate.
        return QDate::fromString(value.toString().trimmed(), QStringLiteral("dd/MM/yyyy"));
    default:
        return {};
    }
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull == bNull;
    const int ta = a.typeId();
    const int tb = b.typeId();
    // Two strings that share the same data compare equal without reading their characters;
    // otherwise they compare by content.
    if (ta == QMetaType::QString && tb == QMetaType::QString) {
        const QString& sa = *static_cast<const QString*>(a.constData());
        const QString& sb = *static_cast<const QString*>(b.constData());
        return (sa.constData() == sb.constData() && sa.size() == sb.size()) || sa == sb;
    }
    // A string against a non-string compares as text, so "1" equals the number 1.
    if (ta == QMetaType::QString || tb == QMetaType::QString)
        return a.toString() == b.toString();
    // If either side is a date, both are reduced with dateOf; a text not in dd/MM/yyyy becomes an
    // invalid date, which equals only another invalid date.
    if (ta == QMetaType::QDate || ta == QMetaType::QDateTime || tb == QMetaType::QDate
        || tb == QMetaType::QDateTime)
        return dateOf(a) == dateOf(b);
    // Numbers of any width meet as doubles, so int 5 equals double 5.0; values that are not
    // numbers fall back to QVariant equality.
    bool okA = false;
    bool okB = false;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    if (okA && okB)
        return da == db;
    return a == b;
}

} // namespace vk::annexes

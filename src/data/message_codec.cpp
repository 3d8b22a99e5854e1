// Conversion between QVariant values and Firebird message buffers.

#include "firebird_internal.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>
#include <iterator>

using namespace Firebird;

namespace vk::db {

namespace {

constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;

// ISC_DATE counts days from this date, so decodeDate(0) is kEpoch and encodeDate is its inverse.
const QDate kEpoch(1858, 11, 17);

int bytesPerChar(unsigned charSet)
{
    // Only the low byte of the character-set id is compared. Every set not listed, octets
    // included, counts one byte per character.
    switch (charSet & 0xFF) {
    case 3: return 3;  // UNICODE_FSS
    case 4: return 4;  // UTF8
    default: return 1;
    }
}

QDate decodeDate(ISC_DATE d) { return kEpoch.addDays(d); }
ISC_DATE encodeDate(const QDate& d) { return static_cast<ISC_DATE>(kEpoch.daysTo(d)); }
// ISC_TIME counts tenths of a millisecond: division by 10 gives milliseconds and drops the rest,
// and encodeTime multiplies back.
QTime decodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }
ISC_TIME encodeTime(const QTime& t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }

// memcpy reads values at any offset of the buffer without alignment or aliasing concerns.
template <class T>
T readAs(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void writeAs(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// A scale of 0 keeps the integer as qint64. A negative scale divides by a power of ten: raw
// 1500125 with scale -3 is divided by kPowers[3] and gives 1500.125 as a double.
QVariant scaled(qint64 raw, int scale)
{
    if (scale == 0)
        return QVariant::fromValue(raw);
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const double divisor = -scale < int(std::size(kPowers)) ? kPowers[-scale]
                                                            : std::pow(10.0, -scale);
    return QVariant(double(raw) / divisor);
}

QString textOf(const char* data, unsigned len, unsigned charSet)
{
    // Octets become Latin-1, one character per byte; every other set is read as UTF-8.
    if ((charSet & 0xFF) == kCharsetOctets)
        return QString::fromLatin1(data, len);
    return QString::fromUtf8(data, len);
}

// Reads segments of up to 16384 bytes until the engine reports no more data. Sub-type 1 (text) is
// decoded as UTF-8; any other sub-type is returned as bytes.
QVariant readBlob(Connection& conn, ISC_QUAD id, int subType, FbStatus& status)
{
    IBlob* blob = conn.attachment->openBlob(&status, conn.tra(status), &id, 0, nullptr);
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        unsigned got = 0;
        int rc = blob->getSegment(&status, sizeof chunk, chunk, &got);
        if (rc == IStatus::RESULT_NO_DATA)
            break;
        bytes.append(chunk, got);
    }
    blob->close(&status);
    if (subType == 1)
        return QString::fromUtf8(bytes);
    return bytes;
}

// Writes in segments of at most 32000 bytes; an empty array writes no segment. createBlob fills
// the id that is returned.
ISC_QUAD writeBlob(Connection& conn, const QByteArray& bytes, FbStatus& status)
{
    ISC_QUAD id{};
    IBlob* blob = conn.attachment->createBlob(&status, conn.tra(status), &id, 0, nullptr);
    constexpr qsizetype kSegment = 32000;
    for (qsizetype pos = 0; pos < bytes.size(); pos += kSegment) {
        qsizetype n = std::min(kSegment, bytes.size() - pos);
        blob->putSegment(&status, unsigned(n), bytes.constData() + pos);
    }
    blob->close(&status);
    return id;
}

// 2^53: every integer up to this magnitude is exact in a double.
constexpr qint64 kExactInDouble = qint64(1) << 53;

bool isNumericType(unsigned sqlType)
{
    return sqlType == SQL_SHORT || sqlType == SQL_LONG || sqlType == SQL_INT64
           || sqlType == SQL_FLOAT || sqlType == SQL_DOUBLE || sqlType == SQL_D_FLOAT;
}

bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // Bool counts as integral, so booleans are sent as 64-bit integers.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ColumnInfo::isText() const { return sqlType == SQL_TEXT || sqlType == SQL_VARYING; }

bool ColumnInfo::isNumeric() const
{
    return sqlType == SQL_SHORT || sqlType == SQL_LONG || sqlType == SQL_INT64
           || isFloating();
}

bool ColumnInfo::isFloating() const
{
    return sqlType == SQL_FLOAT || sqlType == SQL_DOUBLE || sqlType == SQL_D_FLOAT;
}

bool ColumnInfo::isDate() const { return sqlType == SQL_TYPE_DATE || sqlType == SQL_TIMESTAMP; }

int ColumnInfo::charLength() const
{
    // Characters from bytes: a CHAR(10) column in UTF8 declares 40 bytes and gives 10. Non-text
    // columns give 0.
    return isText() ? int(byteLength) / bytesPerChar(charSet) : 0;
}

// One ColumnInfo per message column, in order. An empty alias falls back to the field name; a null
// metadata gives no columns.
std::vector<ColumnInfo> describeColumns(IMessageMetadata* meta, FbStatus& status)
{
    std::vector<ColumnInfo> cols;
    if (!meta)
        return cols;
    unsigned n = meta->getCount(&status);
    cols.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = QString::fromUtf8(meta->getAlias(&status, i));
        c.field = QString::fromUtf8(meta->getField(&status, i));
        c.relation = QString::fromUtf8(meta->getRelation(&status, i));
        c.sqlType = meta->getType(&status, i);
        c.subType = meta->getSubType(&status, i);
        c.scale = meta->getScale(&status, i);
        c.byteLength = meta->getLength(&status, i);
        c.charSet = meta->getCharSet(&status, i);
        c.nullable = meta->isNullable(&status, i);
        if (c.name.isEmpty())
            c.name = c.field;
        cols.push_back(c);
    }
    return cols;
}

// Where each value and its null flag sit in a message buffer, and the buffer's total length.
// Everything is cleared first, so a layout can be read again for new metadata.
void MessageLayout::read(IMessageMetadata* meta, FbStatus& status)
{
    offsets.clear();
    nullOffsets.clear();
    length = 0;
    if (!meta)
        return;
    const unsigned n = meta->getCount(&status);
    offsets.reserve(n);
    nullOffsets.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        offsets.push_back(meta->getOffset(&status, i));
        nullOffsets.push_back(meta->getNullOffset(&status, i));
    }
    length = meta->getMessageLength(&status);
}

namespace {

// Column i of a message, not null.
QVariant decodeValue(Connection* conn, const MessageLayout& layout, const unsigned char* buffer,
                     const std::vector<ColumnInfo>& columns, unsigned i, FbStatus* status)
{
    const ColumnInfo& c = columns[i];
    const unsigned char* p = buffer + layout.offsets[i];
    QVariant v;
    switch (c.sqlType) {
    case SQL_TEXT: {
        const char* text = reinterpret_cast<const char*>(p);
        const unsigned bytes = c.byteLength;
        if ((c.charSet & 0xFF) == kCharsetOctets) {
            v = QByteArray(text, bytes);
            break;
        }
        // Multi-byte charsets pad to the byte length: keep the declared char count
        // (n). Only the padding spaces are decoded as a count, not as text.
        const int n = c.charLength();
        // Trailing blanks are stripped and then restored only up to the declared character count.
        // For CHAR(3) in UTF8 holding "ab", the 12 bytes are "ab" and 10 spaces: end is 2, s is
        // "ab", pad is min(1, 10) = 1, and the result is "ab ".
        unsigned end = bytes;
        while (end > 0 && text[end - 1] == ' ')
            --end;
        QString s = textOf(text, end, c.charSet);
        if (s.size() <= n) {
            const qsizetype pad = std::min<qsizetype>(n - s.size(), bytes - end);
            if (pad > 0)
                s.append(QString(pad, u' '));
        } else {
            // When the text without its trailing blanks already has more than n characters, the
            // whole buffer is decoded and cut to n only if what lies beyond n is blank.
            s = textOf(text, bytes, c.charSet);
            if (s.size() > n && s.mid(n).trimmed().isEmpty())
                s.truncate(n);
        }
        v = std::move(s);
        break;
    }
    case SQL_VARYING: {
        // A two-byte length comes first, then that many bytes of data.
        unsigned short len = readAs<unsigned short>(p);
        if ((c.charSet & 0xFF) == kCharsetOctets)
            v = QByteArray(reinterpret_cast<const char*>(p + 2), len);
        else
            v = textOf(reinterpret_cast<const char*>(p + 2), len, c.charSet);
        break;
    }
    case SQL_SHORT: v = scaled(readAs<qint16>(p), c.scale); break;
    case SQL_LONG: v = scaled(readAs<qint32>(p), c.scale); break;
    case SQL_INT64: v = scaled(readAs<qint64>(p), c.scale); break;
    case SQL_FLOAT: v = double(readAs<float>(p)); break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: v = readAs<double>(p); break;
    case SQL_TYPE_DATE: v = decodeDate(readAs<ISC_DATE>(p)); break;
    case SQL_TYPE_TIME: v = decodeTime(readAs<ISC_TIME>(p)); break;
    case SQL_TIMESTAMP: {
        auto ts = readAs<ISC_TIMESTAMP>(p);
        v = QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
        break;
    }
    case SQL_BOOLEAN: v = bool(*p); break;
    case SQL_BLOB:  // read through the attachment: never decoded without one
        if (conn && status)
            v = readBlob(*conn, readAs<ISC_QUAD>(p), c.subType, *status);
        break;
    default: break;  // SQL_NULL and types this program never declares
    }
    return v;
}

} // namespace

Row decodeRow(Connection* conn, const MessageLayout& layout, const unsigned char* buffer,
              const std::vector<ColumnInfo>& columns, FbStatus* status, LastTexts* lastTexts)
{
    // Every column starts as an invalid QVariant, which is what a NULL column stays.
    Row row(columns.size());
    // The cache of previous texts is reset whenever the column count differs from the last call.
    if (lastTexts && lastTexts->values.size() != columns.size()) {
        lastTexts->bytes.assign(columns.size(), {});
        lastTexts->values.assign(columns.size(), {});
    }
    for (unsigned i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        // A non-zero null flag means NULL.
        if (readAs<short>(buffer + layout.nullOffsets[i]) != 0)
            continue;
        const unsigned char* p = buffer + layout.offsets[i];
        QVariant& v = row[i];
        // Text columns are compared byte for byte with the same column of the previous row. An
        // equal value reuses the QVariant decoded then and skips decoding, which helps columns
        // that repeat from row to row.
        if (lastTexts && (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING)) {
            const bool varying = c.sqlType == SQL_VARYING;
            const char* bytes = reinterpret_cast<const char*>(varying ? p + 2 : p);
            const size_t size = varying ? readAs<unsigned short>(p) : c.byteLength;
            std::string& last = lastTexts->bytes[i];
            QVariant& lastValue = lastTexts->values[i];
            if (lastValue.isValid() && last.size() == size
                && std::memcmp(last.data(), bytes, size) == 0) {
                v = lastValue;
                continue;
            }
            last.assign(bytes, size);
            lastValue = decodeValue(conn, layout, buffer, columns, i, status);
            v = lastValue;
            continue;
        }
        v = decodeValue(conn, layout, buffer, columns, i, status);
    }
    return row;
}

namespace {

// How a bound value is sent: its kind and, for texts, the length declared for it.
enum BoundKind : unsigned { kKeep = 0, kInt64, kDouble, kTimestamp, kOctets, kUtf8 };

// Null, invalid and blob-target values keep the engine's type. Integral types are tested before
// floating ones. QDate and QDateTime go as timestamps, QByteArray as octets, and anything else as
// UTF-8 text.
BoundKind boundKind(const QVariant& v, unsigned target)
{
    if (v.isNull() || !v.isValid() || target == SQL_BLOB)
        return kKeep;  // the engine's own type: only the null flag is set (or a blob id)
    if (isIntegral(v))
        return kInt64;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return kDouble;
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return kTimestamp;
    return v.typeId() == QMetaType::QByteArray ? kOctets : kUtf8;
}

IMessageMetadata* buildInputMetadata(IMessageMetadata* inMeta, const std::vector<unsigned>& kinds,
                                     FbStatus& status)
{
    IMetadataBuilder* builder = inMeta->getBuilder(&status);
    // kinds holds two entries per parameter, kind then declared length, hence 2 * i. A kKeep
    // parameter keeps the type inMeta gave it.
    for (unsigned i = 0; 2 * i < kinds.size(); ++i) {
        const unsigned length = kinds[2 * i + 1];
        switch (kinds[2 * i]) {
        case kInt64:
            builder->setType(&status, i, SQL_INT64);
            builder->setLength(&status, i, sizeof(qint64));
            builder->setScale(&status, i, 0);
            break;
        case kDouble:
            builder->setType(&status, i, SQL_DOUBLE);
            builder->setLength(&status, i, sizeof(double));
            builder->setScale(&status, i, 0);
            break;
        case kTimestamp:
            // A timestamp converts to DATE in dialect 3 and is DATE in dialect 1.
            builder->setType(&status, i, SQL_TIMESTAMP);
            builder->setLength(&status, i, sizeof(ISC_TIMESTAMP));
            builder->setScale(&status, i, 0);
            break;
        case kOctets:
        case kUtf8:
            builder->setType(&status, i, SQL_VARYING);
            builder->setLength(&status, i, length);
            builder->setCharSet(&status, i, kinds[2 * i] == kOctets ? kCharsetOctets
                                                                    : kCharsetUtf8);
            builder->setScale(&status, i, 0);
            break;
        default:
            break;
        }
    }
    // The caller owns the returned metadata; only the builder is released here.
    IMessageMetadata* meta = builder->getMetadata(&status);
    builder->release();
    return meta;
}

} // namespace

namespace {

// A text in UTF-8, written over a buffer kept from row to row. A text with a surrogate goes
// through Qt's own encoder, which decides what an unpaired one becomes.
void encodeUtf8(const QString& text, std::string& out)
{
    // The buffer is reused. Characters of the Basic Multilingual Plane are encoded directly:
    // U+00E9 gives 0xC3 0xA9. A surrogate anywhere discards what was written and re-encodes the
    // whole text with toUtf8.
    out.clear();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            const QByteArray bytes = text.toUtf8();
            out.assign(bytes.constData(), size_t(bytes.size()));
            return;
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
}

} // namespace

// Engine types and lengths are cached per parameter, and each value gets a kind and length. The
// metadata is rebuilt only when that list differs from the one bound last. The buffer is then
// zeroed and filled, and the returned metadata carries an extra reference the caller must release,
// while prepared keeps its own.
IMessageMetadata* encodeParams(Prepared& prepared, const std::vector<QVariant>& values,
                               FbStatus& status)
{
    IMessageMetadata* inMeta = prepared.inMeta;
    // The engine's types are read again only when the parameter count changes.
    if (prepared.inTypes.size() != values.size()) {
        prepared.inTypes.resize(values.size());
        prepared.inLengths.resize(values.size());
        for (unsigned i = 0; i < values.size(); ++i) {
            prepared.inTypes[i] = inMeta->getType(&status, i);
            prepared.inLengths[i] = inMeta->getLength(&status, i);
        }
    }
    // Texts are sent with the length the engine declared for their parameter when they fit
    // in it, so that the same statement run with other texts keeps the same metadata.
    std::vector<std::string>& texts = prepared.texts;
    texts.resize(values.size());
    std::vector<unsigned>& kinds = prepared.kinds;
    kinds.assign(2 * values.size(), 0);
    for (unsigned i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        BoundKind kind = boundKind(v, prepared.inTypes[i]);
        // Rows of a batch should share one metadata: rebuilding it costs more than the
        // insert. A null sends only its flag, so it keeps the kind bound last; a whole
        // number for a numeric parameter last bound as a double goes as that double, exact
        // below 2^53 (an amount column gets 1500 and 1500.125 from row to row).
        const bool bound = prepared.boundKinds.size() == kinds.size();
        // A null keeps the kind and length bound last, so a null in one row does not force new
        // metadata. Blob targets are excluded because kKeep is their own kind.
        if (bound && kind == kKeep && prepared.inTypes[i] != SQL_BLOB) {
            kinds[2 * i] = prepared.boundKinds[2 * i];
            kinds[2 * i + 1] = prepared.boundKinds[2 * i + 1];
            continue;
        }
        // For a numeric parameter last bound as a double, 1500 after 1500.125 is sent as 1500.0.
        // Bool, unsigned 64-bit values and magnitudes above 2^53 keep kInt64.
        if (bound && kind == kInt64 && prepared.boundKinds[2 * i] == kDouble
            && isNumericType(prepared.inTypes[i]) && v.typeId() != QMetaType::Bool
            && v.typeId() != QMetaType::ULongLong && std::abs(v.toLongLong()) <= kExactInDouble)
            kind = kDouble;
        kinds[2 * i] = kind;
        if (kind == kOctets || kind == kUtf8) {
            if (kind == kOctets) {
                const QByteArray bytes = v.toByteArray();
                texts[i].assign(bytes.constData(), size_t(bytes.size()));
            } else if (v.typeId() == QMetaType::QString) {
                encodeUtf8(*static_cast<const QString*>(v.constData()), texts[i]);
            } else {
                encodeUtf8(v.toString(), texts[i]);
            }
            // At least 1 and never below the engine's declared length. A 5-byte text for a
            // parameter declared as 120 bytes is sent with length 120, while a longer text raises
            // the length and leads to new metadata.
            const unsigned length = unsigned(std::max<size_t>(1, texts[i].size()));
            kinds[2 * i + 1] = std::max(length, prepared.inLengths[i]);
        }
    }
    // The whole list, lengths included, is compared.
    if (!prepared.boundMeta || kinds != prepared.boundKinds) {
        IMessageMetadata* meta = buildInputMetadata(inMeta, kinds, status);
        if (prepared.boundMeta)
            prepared.boundMeta->release();
        prepared.boundMeta = meta;
        prepared.boundKinds = kinds;
        prepared.boundLayout.read(meta, status);
    }
    const MessageLayout& layout = prepared.boundLayout;
    std::vector<unsigned char>& buffer = prepared.inBuffer;
    // Zeroed on every call, so bytes not written below are zero.
    buffer.assign(layout.length, 0);
    unsigned char* base = buffer.data();
    for (unsigned i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        unsigned char* p = base + layout.offsets[i];
        short* nullFlag = reinterpret_cast<short*>(base + layout.nullOffsets[i]);
        if (v.isNull() || !v.isValid()) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        // boundKinds equals kinds at this point, since it was rebuilt above whenever the two
        // differed.
        switch (prepared.boundKinds[2 * i]) {
        // A non-null value reaches kKeep only for a blob parameter. Strings are stored in the blob
        // as UTF-8 bytes.
        case kKeep: {
            // A blob: written first, its id sent.
            QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                                   : v.toString().toUtf8();
            writeAs(p, writeBlob(*prepared.conn, bytes, status));
            break;
        }
        case kInt64: writeAs<qint64>(p, v.toLongLong()); break;
        case kDouble: writeAs<double>(p, v.toDouble()); break;
        case kTimestamp: {
            // A QDate is sent as midnight of that day.
            QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                                          : v.toDateTime();
            ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
            writeAs(p, ts);
            break;
        }
        case kOctets:
        case kUtf8: {
            const std::string& t = texts[i];
            // The two-byte length is the text's own size, which never exceeds the length declared
            // for it.
            writeAs<unsigned short>(p, static_cast<unsigned short>(t.size()));
            std::memcpy(p + 2, t.data(), t.size());
            break;
        }
        default: break;
        }
    }
    // The extra reference is the one the caller releases; prepared keeps its own until the
    // metadata is rebuilt.
    prepared.boundMeta->addRef();
    return prepared.boundMeta;
}

} // namespace vk::db

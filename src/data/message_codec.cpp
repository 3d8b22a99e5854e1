// Conversion between QVariant values and Firebird message buffers.

#include "firebird_internal.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace vk::db {

namespace {

constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;

const QDate kEpoch(1858, 11, 17);

int bytesPerChar(unsigned charSet)
{
    switch (charSet & 0xFF) {
    case 3: return 3;  // UNICODE_FSS
    case 4: return 4;  // UTF8
    default: return 1;
    }
}

QDate decodeDate(ISC_DATE d) { return kEpoch.addDays(d); }
ISC_DATE encodeDate(const QDate& d) { return static_cast<ISC_DATE>(kEpoch.daysTo(d)); }
QTime decodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }
ISC_TIME encodeTime(const QTime& t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }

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

QVariant scaled(qint64 raw, int scale)
{
    if (scale == 0)
        return QVariant::fromValue(raw);
    return QVariant(double(raw) / std::pow(10.0, -scale));
}

QString textOf(const char* data, unsigned len, unsigned charSet)
{
    if ((charSet & 0xFF) == kCharsetOctets)
        return QString::fromLatin1(data, len);
    return QString::fromUtf8(data, len);
}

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

bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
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
    return isText() ? int(byteLength) / bytesPerChar(charSet) : 0;
}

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

Row decodeRow(Connection& conn, IMessageMetadata* meta, const unsigned char* buffer,
              const std::vector<ColumnInfo>& columns, FbStatus& status)
{
    Row row(columns.size());
    for (unsigned i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        if (readAs<short>(buffer + meta->getNullOffset(&status, i)) != 0)
            continue;
        const unsigned char* p = buffer + meta->getOffset(&status, i);
        QVariant& v = row[i];
        switch (c.sqlType) {
        case SQL_TEXT: {
            QString s = textOf(reinterpret_cast<const char*>(p), c.byteLength, c.charSet);
            // Multi-byte charsets pad to the byte length: keep the declared char count.
            int n = c.charLength();
            if (s.size() > n && s.mid(n).trimmed().isEmpty())
                s.truncate(n);
            if ((c.charSet & 0xFF) == kCharsetOctets)
                v = s.toLatin1();
            else
                v = s;
            break;
        }
        case SQL_VARYING: {
            unsigned short len = readAs<unsigned short>(p);
            QString s = textOf(reinterpret_cast<const char*>(p + 2), len, c.charSet);
            if ((c.charSet & 0xFF) == kCharsetOctets)
                v = s.toLatin1();
            else
                v = s;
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
        case SQL_BLOB: v = readBlob(conn, readAs<ISC_QUAD>(p), c.subType, status); break;
        default: break;  // SQL_NULL and types this program never declares
        }
    }
    return row;
}

IMessageMetadata* encodeParams(Connection& conn, IMessageMetadata* inMeta,
                               const std::vector<QVariant>& values,
                               std::vector<unsigned char>& buffer, FbStatus& status)
{
    IMetadataBuilder* builder = inMeta->getBuilder(&status);
    std::vector<QByteArray> texts(values.size());
    for (unsigned i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull() || !v.isValid())
            continue;  // keep the engine's own type, only the null flag is set
        unsigned target = inMeta->getType(&status, i);
        if (target == SQL_BLOB)
            continue;  // sent as a blob id written below
        if (isIntegral(v)) {
            builder->setType(&status, i, SQL_INT64);
            builder->setLength(&status, i, sizeof(qint64));
            builder->setScale(&status, i, 0);
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            builder->setType(&status, i, SQL_DOUBLE);
            builder->setLength(&status, i, sizeof(double));
            builder->setScale(&status, i, 0);
        } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            // A timestamp converts to DATE in dialect 3 and is DATE in dialect 1.
            builder->setType(&status, i, SQL_TIMESTAMP);
            builder->setLength(&status, i, sizeof(ISC_TIMESTAMP));
            builder->setScale(&status, i, 0);
        } else if (v.typeId() == QMetaType::QByteArray) {
            texts[i] = v.toByteArray();
            builder->setType(&status, i, SQL_VARYING);
            builder->setLength(&status, i, unsigned(std::max<qsizetype>(1, texts[i].size())));
            builder->setCharSet(&status, i, kCharsetOctets);
            builder->setScale(&status, i, 0);
        } else {
            texts[i] = v.toString().toUtf8();
            builder->setType(&status, i, SQL_VARYING);
            builder->setLength(&status, i, unsigned(std::max<qsizetype>(1, texts[i].size())));
            builder->setCharSet(&status, i, kCharsetUtf8);
            builder->setScale(&status, i, 0);
        }
    }
    IMessageMetadata* meta = builder->getMetadata(&status);
    builder->release();

    buffer.assign(meta->getMessageLength(&status), 0);
    unsigned char* base = buffer.data();
    for (unsigned i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        unsigned char* p = base + meta->getOffset(&status, i);
        short* nullFlag = reinterpret_cast<short*>(base + meta->getNullOffset(&status, i));
        if (v.isNull() || !v.isValid()) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        switch (meta->getType(&status, i)) {
        case SQL_BLOB: {
            QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                                   : v.toString().toUtf8();
            writeAs(p, writeBlob(conn, bytes, status));
            break;
        }
        case SQL_INT64: writeAs<qint64>(p, v.toLongLong()); break;
        case SQL_DOUBLE: writeAs<double>(p, v.toDouble()); break;
        case SQL_TIMESTAMP: {
            QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                                          : v.toDateTime();
            ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
            writeAs(p, ts);
            break;
        }
        case SQL_VARYING: {
            const QByteArray& t = texts[i];
            writeAs<unsigned short>(p, static_cast<unsigned short>(t.size()));
            std::memcpy(p + 2, t.constData(), size_t(t.size()));
            break;
        }
        default: break;
        }
    }
    return meta;
}

} // namespace vk::db

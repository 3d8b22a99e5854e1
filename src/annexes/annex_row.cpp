#include "annex_row.h"

#include "dataset.h"

namespace vk::annexes {

double RowAccess::amount(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

bool RowAccess::isNull(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() || !v.isValid();
}

MapRow::MapRow(QVariantMap values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        m_values.insert(it.key().toUpper(), it.value());
}

QVariant MapRow::value(const QString& column) const { return m_values.value(column.toUpper()); }

void MapRow::setValue(const QString& column, const QVariant& value)
{
    m_values.insert(column.toUpper(), value);
}

QVariant DatasetRow::value(const QString& column) const
{
    return m_dataset.columnIndex(column) < 0 ? QVariant() : m_dataset.value(column);
}

void DatasetRow::setValue(const QString& column, const QVariant& value)
{
    if (m_dataset.columnIndex(column) < 0 || sameValue(m_dataset.value(column), value))
        return;
    Status s = m_dataset.setValue(column, value);
    if (!s && m_status)
        m_status = s;
}

ColumnIndex::ColumnIndex(const std::vector<db::ColumnInfo>& columns)
{
    for (size_t i = 0; i < columns.size(); ++i)
        m_index.insert(columns[i].name.toUpper(), int(i));
}

int ColumnIndex::indexOf(const QString& column) const
{
    // The rules name columns in upper case already: avoid a copy on the hot path.
    auto it = m_index.constFind(column);
    if (it != m_index.constEnd())
        return it.value();
    return m_index.value(column.toUpper(), -1);
}

QVariant BufferRow::value(const QString& column) const
{
    const int i = m_index.indexOf(column);
    return i < 0 || size_t(i) >= m_row.size() ? QVariant() : m_row[size_t(i)];
}

void BufferRow::setValue(const QString& column, const QVariant& value)
{
    const int i = m_index.indexOf(column);
    if (i >= 0 && size_t(i) < m_row.size())
        m_row[size_t(i)] = value;
}

int characterCount(const QString& text)
{
    int n = 0;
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
    if (ta == QMetaType::QString || tb == QMetaType::QString)
        return a.toString() == b.toString();
    if (ta == QMetaType::QDate || ta == QMetaType::QDateTime || tb == QMetaType::QDate
        || tb == QMetaType::QDateTime)
        return dateOf(a) == dateOf(b);
    bool okA = false;
    bool okB = false;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    if (okA && okB)
        return da == db;
    return a == b;
}

} // namespace vk::annexes

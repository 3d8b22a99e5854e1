/*
 * Converts raw spreadsheet cells, of whatever QVariant type a reader produced, into values of a
 * requested kind, then fits those values to a database column's type, length and range.
 * convertCell turns empty cells into null first, then dispatches on the kind to branches that
 * accept native bools, numbers and dates as well as text. cellText supplies the text form used
 * both by the text kind and by text columns. Failures come back as Error values carrying a French
 * reason, and null or invalid input gives a null result at both entry points.
 */
#include "import_values.h"

#include "formats.h"

#include <QDateTime>

#include <cmath>

namespace vk::imports {

namespace {

Error reason(const QString& text) { return Error::of(text); }

// Texts read as booleans by every kind that takes one.
std::optional<bool> booleanWord(const QString& text, const ValueOptions& options)
{
    const QString t = text.trimmed().toUpper();
    if (options.booleanText && t == u"TRUE")
        return true;
    if (options.booleanText && t == u"FALSE")
        return false;
    return std::nullopt;
}

// Accepts values within 1e-9 of an integer and under 9e18 in magnitude, inside the qlonglong
// range: 2.0000000001 gives 2, while 2.5, NaN and infinity give nullopt.
std::optional<qlonglong> wholeNumber(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18)
        return std::nullopt;
    const double rounded = std::round(v);
    if (std::fabs(v - rounded) > 1e-9)
        return std::nullopt;
    return qlonglong(rounded);
}

QString textOfNumber(double v)
{
    // Whole values under 1e15 print as integers, so 3.0 gives "3"; fractions and larger values go
    // through shortestDouble.
    if (auto whole = wholeNumber(v); whole && std::fabs(v) < 1e15)
        return QString::number(*whole);
    return shortestDouble(v);
}

QString textOfDate(const QVariant& v)
{
    // A date-time at midnight shows only its date; any other time appends HH:mm:ss.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.time() != QTime(0, 0))
            return formatDate(dt.date()) + u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return formatDate(dt.date());
    }
    return formatDate(v.toDate());
}

bool isDateValue(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Every integer and floating type counts, bools do not, so callers test for Bool separately.
bool isNumberValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Gives "O" or "N" from bools, the numbers 0 and 1, TRUE or FALSE when allowed, and O, OUI, 1, N,
// NON, 0 in any case; 2, a date or any other text fails.
Result<QVariant> toFlag(const QVariant& cell, const ValueOptions& options)
{
    const Error bad = reason(QStringLiteral("O ou N attendu"));
    if (cell.typeId() == QMetaType::Bool)
        return QVariant(cell.toBool() ? QStringLiteral("O") : QStringLiteral("N"));
    if (isNumberValue(cell)) {
        const double v = cell.toDouble();
        if (v == 1 || v == 0)
            return QVariant(v == 1 ? QStringLiteral("O") : QStringLiteral("N"));
        return bad;
    }
    if (cell.typeId() != QMetaType::QString)
        return bad;
    if (auto b = booleanWord(cell.toString(), options))
        return QVariant(*b ? QStringLiteral("O") : QStringLiteral("N"));
    const QString t = cell.toString().trimmed().toUpper();
    if (t == u"O" || t == u"OUI" || t == u"1")
        return QVariant(QStringLiteral("O"));
    if (t == u"N" || t == u"NON" || t == u"0")
        return QVariant(QStringLiteral("N"));
    return bad;
}

// Same inputs as toFlag plus VRAI and FAUX, giving a bool; a bool cell is returned unchanged.
Result<QVariant> toBoolean(const QVariant& cell, const ValueOptions& options)
{
    const Error bad = reason(QStringLiteral("Vrai ou Faux attendu"));
    if (cell.typeId() == QMetaType::Bool)
        return cell;
    if (isNumberValue(cell)) {
        const double v = cell.toDouble();
        return v == 1 || v == 0 ? Result<QVariant>(QVariant(v == 1)) : Result<QVariant>(bad);
    }
    if (cell.typeId() != QMetaType::QString)
        return bad;
    if (auto b = booleanWord(cell.toString(), options))
        return QVariant(*b);
    const QString t = cell.toString().trimmed().toUpper();
    if (t == u"VRAI" || t == u"O" || t == u"OUI" || t == u"1")
        return QVariant(true);
    if (t == u"FAUX" || t == u"N" || t == u"NON" || t == u"0")
        return QVariant(false);
    return bad;
}

} // namespace

// Text form of a cell: bools as VRAI or FAUX, dates through formatDate, numbers through
// textOfNumber so 12.0 reads "12", and null or invalid cells as an empty string.
QString cellText(const QVariant& cell)
{
    if (cell.isNull() || !cell.isValid())
        return {};
    if (cell.typeId() == QMetaType::Bool)
        return cell.toBool() ? QStringLiteral("VRAI") : QStringLiteral("FAUX");
    if (isDateValue(cell))
        return textOfDate(cell);
    if (isNumberValue(cell))
        return textOfNumber(cell.toDouble());
    return cell.toString();
}

Result<QVariant> convertCell(const QVariant& cell, ValueKind kind, const ValueOptions& options)
{
    // Blank text, and "null" when nullText is set, becomes null before the kind is looked at, so
    // an empty cell never fails a conversion.
    if (detail::isEmptyCell(cell, options))
        return QVariant();
    switch (kind) {
    case ValueKind::Text:
        return QVariant(cellText(cell));
    // Bools and TRUE or FALSE count as 1 or 0; other text goes through parseDecimal, and the
    // number must then be whole, so 12.5 fails.
    case ValueKind::Integer: {
        const Error bad = reason(QStringLiteral("ce n'est pas un nombre entier"));
        if (cell.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(cell.toBool() ? 1 : 0));
        std::optional<double> number;
        if (isNumberValue(cell))
            number = cell.toDouble();
        else if (cell.typeId() == QMetaType::QString) {
            if (auto b = booleanWord(cell.toString(), options))
                return QVariant(qlonglong(*b ? 1 : 0));
            number = parseDecimal(cell.toString());
        }
        if (!number)
            return bad;
        auto whole = wholeNumber(*number);
        return whole ? Result<QVariant>(QVariant(*whole)) : Result<QVariant>(bad);
    }
    // Text is read by domain::parseAmount with negatives allowed and converted through dinarsOf,
    // and its own error text is returned as is; a bool or date cell leaves number empty and fails.
    case ValueKind::Amount: {
        std::optional<double> number;
        if (isNumberValue(cell))
            number = cell.toDouble();
        else if (cell.typeId() == QMetaType::QString) {
            const auto read =
                domain::parseAmount(cell.toString(), domain::Sign::NegativeAllowed);
            if (!read)
                return reason(read.error());
            number = domain::dinarsOf(*read);
        }
        if (!number || !std::isfinite(*number))
            return reason(QStringLiteral("ce n'est pas un montant"));
        return QVariant(*number);
    }
    // A date-time keeps only its date; text must be accepted by parseDate.
    case ValueKind::Date: {
        if (isDateValue(cell))
            return QVariant(cell.typeId() == QMetaType::QDate ? cell.toDate()
                                                              : cell.toDateTime().date());
        if (cell.typeId() == QMetaType::QString)
            if (auto d = parseDate(cell.toString()))
                return QVariant(*d);
        return reason(QStringLiteral("ce n'est pas une date (JJ/MM/AAAA attendu)"));
    }
    case ValueKind::Flag:
        return toFlag(cell, options);
    case ValueKind::Boolean:
        return toBoolean(cell, options);
    }
    // Reached only for a value outside the enum's cases; the cell then comes back unconverted.
    return cell;
}

namespace detail {

bool isEmptyCell(const QVariant& cell, const ValueOptions& options)
{
    if (cell.isNull() || !cell.isValid())
        return true;
    if (cell.typeId() != QMetaType::QString)
        return false;
    // Read in place: no copy of the cell's text for every cell of an import.
    const QStringView t = QStringView(*static_cast<const QString*>(cell.constData())).trimmed();
    return t.isEmpty() || (options.nullText && t.compare(u"null", Qt::CaseInsensitive) == 0);
}

// Dispatches on the column's type; a column that is not text, numeric or date gets the value
// unchanged.
Result<QVariant> fitToColumn(const QVariant& value, const db::ColumnInfo& column)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    if (column.isText()) {
        // Bools reach text columns as 1 or 0, not as VRAI or FAUX.
        QString text = value.typeId() == QMetaType::Bool ? QString(value.toBool() ? u'1' : u'0')
                                                         : cellText(value);
        const int max = column.charLength();
        // Only trailing spaces may be cut: with a length of 5, "ABCDE  " becomes "ABCDE" but
        // "ABCDEF" fails; a length of 0 or less sets no limit.
        if (max > 0 && text.size() > max) {
            // Trailing blanks beyond the width carry nothing: drop them.
            while (text.size() > max && text.endsWith(u' '))
                text.chop(1);
            if (text.size() > max)
                return reason(QStringLiteral("texte de %1 caractères, la colonne en admet %2")
                                  .arg(text.size())
                                  .arg(max));
        }
        return QVariant(text);
    }
    if (column.isNumeric()) {
        double number = 0;
        if (value.typeId() == QMetaType::Bool)
            number = value.toBool() ? 1 : 0;
        else if (isNumberValue(value))
            number = value.toDouble();
        else if (value.typeId() == QMetaType::QString) {
            auto parsed = parseDecimal(value.toString());
            if (!parsed)
                return reason(QStringLiteral("ce n'est pas un nombre"));
            number = *parsed;
        } else {
            return reason(QStringLiteral("ce n'est pas un nombre"));
        }
        if (column.isFloating())
            return QVariant(number);
        // Integers and scaled numerics: the stored integer must fit its bytes.
        const int bits = int(column.byteLength) * 8;
        // Largest signed value the column's bytes hold: 2 bytes give 32767, and 8 or more bytes
        // use 9.2e18.
        const double maxStored = bits >= 64 ? 9.2e18 : std::ldexp(1.0, bits - 1) - 1;
        // With scale -2 and 4 bytes, the limit is 2147483647 / 100 = 21474836.47, and the error
        // message shows its floor.
        const double limit = maxStored / std::pow(10.0, -column.scale);
        if (std::fabs(number) > limit)
            return reason(QStringLiteral("nombre trop grand pour la colonne (au plus %1)")
                              .arg(textOfNumber(std::floor(limit))));
        // At scale 0 the number must be whole and is stored as a qlonglong.
        if (column.scale == 0) {
            auto whole = wholeNumber(number);
            if (!whole)
                return reason(QStringLiteral("la colonne n'admet que des nombres entiers"));
            return QVariant(*whole);
        }
        return QVariant(number);
    }
    // Dates and date-times pass unchanged; text must parse as a date.
    if (column.isDate()) {
        if (isDateValue(value))
            return value;
        if (value.typeId() == QMetaType::QString)
            if (auto d = parseDate(value.toString()))
                return QVariant(*d);
        return reason(QStringLiteral("ce n'est pas une date (JJ/MM/AAAA attendu)"));
    }
    return value;
}

} // namespace detail

} // namespace vk::imports

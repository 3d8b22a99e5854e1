/*
 * Turns column values into fixed-width records in the Windows-1252 code page. RecordLayout::add
 * lays fields end to end. RecordEncoder::append writes each field through appendField, which
 * checks and converts the value by its FieldKind, then writes text through appendText and numbers
 * through appendDigits. A record is either written whole, exactly layout.width bytes followed by
 * CRLF, or the output is cut back to where the record began. Amount millimes are collected while
 * writing and added to FieldSums only once the record has succeeded. The two build overloads wrap
 * append for a single record and fold those sums into FieldTotals by field name, capped one past
 * kMaxFieldMillimes.
 */
#include "record_layout.h"

#include "formats.h"

#include <QDate>
#include <QDateTime>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace vk::filing {

namespace {

// Both the long-lived encoder and the per-character probe in appendText use this name, so they
// agree on which characters can be written.
const char* const kCodePage = "windows-1252";

// C0 controls, DEL and the C1 range 0x80–0x9F count as control characters. Text and Code fields
// refuse them, so a tab or line break can never shift the columns of a fixed-width record.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F);
}

// Surrogates are at or above 0xD800, so any text with a character outside the BMP is reported as
// not ASCII and goes through the encoder.
bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString shown(const QVariant& value)
{
    return value.toString();
}

// Reads a number from a numeric column or from digits stored as text ("" and null are 0).
std::optional<double> numberOf(const QVariant& value)
{
    // Double is tested first and read straight from the variant's storage. An infinite or NaN
    // amount gives nullopt, which the caller turns into an error rather than 0.
    if (value.typeId() == QMetaType::Double) {  // an amount column: most fields of a file
        const double d = *static_cast<const double*>(value.constData());
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    // A null or invalid variant reads as 0, so an absent amount or number writes zeros.
    if (value.isNull() || !value.isValid())
        return 0.0;
    if (value.typeId() == QMetaType::QString) {
        // Stored digit text is trimmed before parsing, so " 12 " reads as 12. Blank text is 0, and
        // text that does not parse gives nullopt.
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return 0.0;
        bool ok = false;
        double d = t.toDouble(&ok);
        return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    bool ok = false;
    double d = value.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

} // namespace

// The position is 1-based: the width so far plus one. Adding widths 3 and then 15 to an empty
// layout gives positions 1 and 4 and a width of 18, so fields must be added in record order.
RecordLayout& RecordLayout::add(const QString& name, int w, FieldKind kind, bool blankAllowed)
{
    fields.push_back(LayoutField{name, width + 1, w, kind, blankAllowed});
    width += w;
    return *this;
}

QString millimesText(qint64 millimes, int width)
{
    return domain::fixedDigits(millimes, width);
}

// The encoder is kept for the object's life, so non-ASCII text reuses it instead of building a
// converter per field.
RecordEncoder::RecordEncoder() : m_encoder(kCodePage) {}

Status RecordEncoder::appendText(QByteArray& out, QStringView text)
{
    // Plain ASCII is the same in Windows-1252: most fields never need the converter.
    if (isAscii(text)) {
        // Each ASCII UTF-16 unit becomes one byte. The buffer grows once and is filled in place.
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char* to = out.data() + at;
        for (QChar c : text)
            *to++ = char(c.unicode());
        return {};
    }
    if (!m_encoder.isValid())
        return Error::of(QStringLiteral("le jeu de caractères Windows-1252 des fichiers de "
                                        "déclaration n'est pas disponible sur ce poste"));
    const QByteArray bytes = m_encoder.encode(text);
    // A byte count that differs from the UTF-16 length is refused like an encoder error, because
    // each character must take exactly one byte of the record.
    if (!m_encoder.hasError() && bytes.size() == text.size()) {
        out += bytes;
        return {};
    }
    // The error state is sticky; assigning a new encoder would lose the error reporting.
    m_encoder.resetState();
    QString bad;
    // Each character is encoded alone, a surrogate pair counting as one, with a fresh encoder. The
    // loop stops at the first character that fails, and that character is named in the message.
    for (qsizetype i = 0; i < text.size() && bad.isEmpty(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder one(kCodePage);
        (void)QByteArray(one.encode(text.mid(i, len)));
        if (one.hasError())
            bad = text.mid(i, len).toString();
        // Steps over the low surrogate of a pair already tried.
        i += len - 1;
    }
    return Error::of(QStringLiteral("le caractère « %1 » de « %2 » ne peut pas être écrit dans "
                                    "le fichier (jeu de caractères Windows-1252)")
                         .arg(bad, text.trimmed()));
}

Status RecordEncoder::appendField(QByteArray& out, const LayoutField& field,
                                  const QVariant& value, qint64* millimes)
{
    switch (field.kind) {
    // Filler ignores its value and writes width spaces.
    case FieldKind::Filler:
        out.append(field.width, ' ');
        return {};
    case FieldKind::Fixed:
        // The constant text is the field's name. Its length is not checked here; append's width
        // check refuses a record whose fixed text does not match the layout.
        return appendText(out, field.name);
    case FieldKind::Code:
    case FieldKind::Text:
    case FieldKind::TrimmedText: {
        // Read through a view: the value's own string is never copied (a loop over a
        // QString shared with the row would detach it, a copy per field).
        QString held = value.isNull() ? QString() : value.toString();
        // Non-ASCII text is composed to NFC, so a letter stored as a base letter plus a combining
        // accent becomes one Windows-1252 character and takes one unit of width.
        if (!isAscii(held))
            held = held.normalized(QString::NormalizationForm_C);
        QStringView text = held;
        // TrimmedText drops leading and trailing whitespace, while Text keeps leading spaces as
        // they were stored.
        if (field.kind == FieldKind::TrimmedText)
            text = text.trimmed();
        for (QChar c : text)
            if (isControl(c))
                return Error::of(QStringLiteral("le texte « %1 » contient un caractère de "
                                                "contrôle (retour à la ligne, tabulation…)")
                                     .arg(text.toString().simplified()));
        // A Code must be non-blank and exactly the field width. With width 4, both "123" and "
        // " are refused.
        if (field.kind == FieldKind::Code) {
            if (text.trimmed().isEmpty())
                return Error::of(QStringLiteral("valeur manquante (%1 caractères attendus)")
                                     .arg(field.width));
            if (text.size() != field.width)
                return Error::of(QStringLiteral("« %1 » doit compter exactement %2 caractères")
                                     .arg(text).arg(field.width));
            return appendText(out, text);
        }
        // Trailing blanks beyond the width are only the stored padding.
        qsizetype length = text.size();
        // With width 5, "ABC   " (6 units) has only a blank beyond the width and is written as
        // "ABC  ". "ABCDEF" is refused.
        if (length > field.width && text.mid(field.width).trimmed().isEmpty())
            length = field.width;
        if (length > field.width)
            return Error::of(QStringLiteral("le texte « %1 » dépasse %2 caractères")
                                 .arg(text.trimmed()).arg(field.width));
        VK_TRY(appendText(out, text.first(length)));
        // Right-fills with spaces up to the width.
        out.append(field.width - length, ' ');
        return {};
    }
    case FieldKind::Amount: {
        auto dinars = numberOf(value);
        if (!dinars)
            return Error::of(QStringLiteral("« %1 » n'est pas un montant").arg(shown(value)));
        // A value that millimesOf cannot convert, or one above kMaxFieldMillimes, is refused as
        // too large. That check comes before the sign check, so a huge negative amount is reported
        // as too large.
        auto m = domain::millimesOf(*dinars);
        if (!m || *m > kMaxFieldMillimes)
            return Error::of(QStringLiteral("montant trop grand (%1), au plus %2 chiffres en "
                                            "millimes")
                                 .arg(formatAmount(*dinars))
                                 .arg(field.width));
        if (*m < 0)
            return Error::of(QStringLiteral("montant négatif (%1), le fichier n'admet que des "
                                            "montants positifs ou nuls")
                                 .arg(formatAmount(*dinars)));
        // The millimes are reported only for an amount that was written; append collects them for
        // the sums.
        if (millimes)
            *millimes = *m;
        appendDigits(out, *m, field.width);
        return {};
    }
    case FieldKind::Rate:
    case FieldKind::Number: {
        const bool rate = field.kind == FieldKind::Rate;
        auto n = numberOf(value);
        if (!n)
            return Error::of(QStringLiteral("« %1 » n'est pas un nombre").arg(shown(value)));
        // Rates are rounded to hundredths and numbers to units before writing, which the header
        // illustrates with 15 % written as 01500.
        auto rounded = domain::roundToUnits(*n, rate ? 2 : 0);
        if (!rounded)
            return Error::of(QStringLiteral("« %1 » n'est pas un nombre").arg(shown(value)));
        const QString what = rate ? QStringLiteral("taux") : QStringLiteral("nombre");
        if (*rounded < 0)
            return Error::of(QStringLiteral("%1 négatif (%2), le fichier n'admet que des valeurs "
                                            "positives ou nulles")
                                 .arg(what, shortestDouble(*n)));
        // appendDigits writes every digit even past the width and returns how many it wrote. An
        // over-wide value is then refused, and append truncates the whole record, so the extra
        // bytes do not remain.
        if (appendDigits(out, *rounded, field.width) > field.width)
            return Error::of(QStringLiteral("%1 trop grand (%2), au plus %3 chiffres")
                                 .arg(what, shortestDouble(*n))
                                 .arg(field.width));
        return {};
    }
    case FieldKind::Date: {
        // A datetime column gives its date part; every other value goes through toDate.
        QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                             : value.toDate();
        // A date has no blank form: null and invalid dates are refused.
        if (value.isNull() || !date.isValid())
            return Error::of(QStringLiteral("date manquante"));
        // Only four-digit years fit the yyyy part.
        if (date.year() < 1000 || date.year() > 9999)
            return Error::of(QStringLiteral("date hors limites (%1)").arg(formatDate(date)));
        // Day, then month, then year, each zero-padded, so day 5 is written as 05.
        appendDigits(out, date.day(), 2);  // ddmmyyyy
        appendDigits(out, date.month(), 2);
        appendDigits(out, date.year(), 4);
        return {};
    }
    case FieldKind::StoredDigits: {
        const QString text = value.isNull() ? QString() : value.toString();
        // With blankAllowed, a value of exactly width spaces is copied as it is.
        if (field.blankAllowed && text == QString(field.width, u' '))
            return appendText(out, text);
        // Otherwise the text must be exactly width ASCII digits, untrimmed, so padding, a sign or
        // a decimal point is refused.
        bool digits = text.size() == field.width;
        for (QChar c : text)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            return Error::of(QStringLiteral("« %1 » n'est pas un montant de %2 chiffres")
                                 .arg(text).arg(field.width));
        return appendText(out, text);
    }
    }
    // Reached only for a FieldKind value outside the listed cases.
    return Error::of(QStringLiteral("type de zone inconnu"));
}

qsizetype RecordEncoder::appendDigits(QByteArray& out, qint64 n, int width)
{
    char digits[24];
    qsizetype count = 0;
    // Digits are produced least significant first into a local buffer. The do-while makes 0 write
    // a single "0".
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    // Written in place at once: a large file's amounts are millions of digits.
    const qsizetype zeros = std::max<qsizetype>(0, width - count);
    const qsizetype at = out.size();
    out.resize(at + zeros + count);
    char* to = out.data() + at;
    std::fill(to, to + zeros, '0');
    for (qsizetype i = 0; i < count; ++i)
        to[zeros + i] = digits[count - 1 - i];
    // For n = 42 and width 5, this writes "00042" and returns 2. A count above the width means no
    // zeros were written and the field overflowed, which the caller checks.
    return count;
}

namespace {

// A sum that stops just past what a field can hold: the total record then refuses it.
void addTo(qint64& sum, qint64 millimes)
{
    // Every operand stays at most one past kMaxFieldMillimes, so the addition cannot overflow
    // qint64 before it is capped.
    sum = std::min(sum + millimes, kMaxFieldMillimes + 1);
}

} // namespace

FieldTotals FieldSums::totals(const RecordLayout& layout) const
{
    FieldTotals out;
    // Fields are matched by index. An empty byField, before any record has been added, gives empty
    // totals, and two Amount fields with the same name add into one total.
    for (size_t i = 0; i < byField.size() && i < layout.fields.size(); ++i)
        if (layout.fields[i].kind == FieldKind::Amount)
            addTo(out[layout.fields[i].name], byField[i]);
    return out;
}

Result<QByteArray> RecordEncoder::build(const RecordLayout& layout, const FieldValues& values,
                                        const QString& where, FieldTotals* totals)
{
    QByteArray out;
    // The extra 2 bytes leave room for the CRLF.
    out.reserve(layout.width + 2);
    FieldSums sums;
    // A local FieldSums is used, so the caller's totals change only when the record was built.
    VK_TRY(append(out, layout, values, where, totals ? &sums : nullptr));
    if (totals) {
        const FieldTotals added = sums.totals(layout);
        for (auto it = added.cbegin(); it != added.cend(); ++it)
            addTo((*totals)[it.key()], it.value());
    }
    return out;
}

Status RecordEncoder::append(QByteArray& out, const RecordLayout& layout,
                             const FieldValues& values, const QString& where, FieldSums* sums)
{
    // Every refusal below truncates back to this offset, leaving earlier records in out untouched.
    const qsizetype start = out.size();
    // Fields beyond values.size() read this null variant. Filler and Fixed ignore it, Text writes
    // spaces, Amount and Number write zeros, and Code and Date refuse it.
    static const QVariant none;
    // Each amount's millimes, added to the sums once the whole record is written.
    QVarLengthArray<std::pair<size_t, qint64>, 32> amounts;
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const LayoutField& field = layout.fields[i];
        qint64 millimes = 0;
        const Status appended =
            appendField(out, field, i < values.size() ? values[i] : none, &millimes);
        if (!appended) {
            out.truncate(start);
            // The error gains a context of where followed by the failing field's name.
            return appended.error().withContext(
                QStringLiteral("%1, colonne %2").arg(where, field.name));
        }
        if (sums && field.kind == FieldKind::Amount)
            amounts.append({i, millimes});
    }
    const qsizetype written = out.size() - start;
    if (written != layout.width) {  // a layout fault, never the data's
        out.truncate(start);
        return Error::of(QStringLiteral("%1 : enregistrement de %2 caractères au lieu de %3")
                             .arg(where).arg(written).arg(layout.width));
    }
    // The CRLF follows each record and is not counted in layout.width.
    out += "\r\n";
    if (sums) {
        // byField is reset to zeros whenever its size differs from this layout's, so one FieldSums
        // accumulates records of a single layout.
        if (sums->byField.size() != layout.fields.size())
            sums->byField.assign(layout.fields.size(), 0);
        for (const auto& [i, millimes] : amounts)
            addTo(sums->byField[i], millimes);
    }
    return {};
}

Result<QByteArray> RecordEncoder::build(const RecordLayout& layout, const QVariantHash& values,
                                        const QString& where, FieldTotals* totals)
{
    FieldValues aligned;
    aligned.reserve(layout.fields.size());
    // An absent name gives an invalid QVariant, which reads as null. Filler fields look up the
    // empty name.
    for (const LayoutField& f : layout.fields)
        aligned.push_back(values.value(f.name));
    return build(layout, aligned, where, totals);
}

} // namespace vk::filing

#include "record_layout.h"

#include "formats.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace vk::filing {

namespace {

const char* const kCodePage = "windows-1252";

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F);
}

bool isAscii(const QString& text)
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
    if (value.isNull() || !value.isValid())
        return 0.0;
    if (value.typeId() == QMetaType::QString) {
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

// Digits of a rounded number with leading zeros; `shownValue` is the value as stored.
Result<QString> digitsOf(qint64 n, int width, const QString& what, const QString& shownValue)
{
    if (n < 0)
        return Error::of(QStringLiteral("%1 négatif (%2), le fichier n'admet que des valeurs "
                                        "positives ou nulles").arg(what, shownValue));
    QString text = QString::number(n).rightJustified(width, u'0');
    if (text.size() > width)
        return Error::of(QStringLiteral("%1 trop grand (%2), au plus %3 chiffres")
                             .arg(what, shownValue).arg(width));
    return text;
}

} // namespace

RecordLayout& RecordLayout::add(const QString& name, int w, FieldKind kind, bool blankAllowed)
{
    fields.push_back(LayoutField{name, width + 1, w, kind, blankAllowed});
    width += w;
    return *this;
}

std::optional<qint64> roundHalfAway(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 9.0e17)
        return std::nullopt;
    // Fifteen significant digits is what the amount held as typed; beyond is binary noise.
    const double cleaned = QString::number(value, 'g', 15).toDouble();
    return static_cast<qint64>(std::round(cleaned));
}

std::optional<qint64> toMillimes(double dinars)
{
    return roundHalfAway(dinars * 1000.0);
}

QString millimesText(qint64 millimes, int width)
{
    return QString::number(millimes).rightJustified(width, u'0');
}

RecordEncoder::RecordEncoder() : m_encoder(kCodePage) {}

Status RecordEncoder::appendText(QByteArray& out, const QString& text)
{
    if (!m_encoder.isValid())
        return Error::of(QStringLiteral("le jeu de caractères Windows-1252 des fichiers de "
                                        "déclaration n'est pas disponible sur ce poste"));
    const QByteArray bytes = m_encoder.encode(text);
    if (!m_encoder.hasError() && bytes.size() == text.size()) {
        out += bytes;
        return {};
    }
    m_encoder = QStringEncoder(kCodePage);  // the error state is sticky
    QString bad;
    for (qsizetype i = 0; i < text.size() && bad.isEmpty(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder one(kCodePage);
        (void)QByteArray(one.encode(text.mid(i, len)));
        if (one.hasError())
            bad = text.mid(i, len);
        i += len - 1;
    }
    return Error::of(QStringLiteral("le caractère « %1 » de « %2 » ne peut pas être écrit dans "
                                    "le fichier (jeu de caractères Windows-1252)")
                         .arg(bad, text.trimmed()));
}

Result<QString> RecordEncoder::fieldText(const LayoutField& field, const QVariant& value,
                                         qint64* millimes)
{
    switch (field.kind) {
    case FieldKind::Filler:
        return QString(field.width, u' ');
    case FieldKind::Fixed:
        return field.name;
    case FieldKind::Code:
    case FieldKind::Text:
    case FieldKind::TrimmedText: {
        QString text = value.isNull() ? QString() : value.toString();
        if (!isAscii(text))
            text = text.normalized(QString::NormalizationForm_C);
        if (field.kind == FieldKind::TrimmedText)
            text = text.trimmed();
        for (QChar c : text)
            if (isControl(c))
                return Error::of(QStringLiteral("le texte « %1 » contient un caractère de "
                                                "contrôle (retour à la ligne, tabulation…)")
                                     .arg(text.simplified()));
        if (field.kind == FieldKind::Code) {
            if (text.trimmed().isEmpty())
                return Error::of(QStringLiteral("valeur manquante (%1 caractères attendus)")
                                     .arg(field.width));
            if (text.size() != field.width)
                return Error::of(QStringLiteral("« %1 » doit compter exactement %2 caractères")
                                     .arg(text).arg(field.width));
            return text;
        }
        // Trailing blanks beyond the width are only the stored padding.
        if (text.size() > field.width && text.mid(field.width).trimmed().isEmpty())
            text.truncate(field.width);
        if (text.size() > field.width)
            return Error::of(QStringLiteral("le texte « %1 » dépasse %2 caractères")
                                 .arg(text.trimmed()).arg(field.width));
        return text.leftJustified(field.width, u' ');
    }
    case FieldKind::Amount: {
        auto dinars = numberOf(value);
        if (!dinars)
            return Error::of(QStringLiteral("« %1 » n'est pas un montant").arg(shown(value)));
        auto m = toMillimes(*dinars);
        if (!m || *m > kMaxFieldMillimes)
            return Error::of(QStringLiteral("montant trop grand (%1), au plus %2 chiffres en "
                                            "millimes")
                                 .arg(formatAmount(*dinars))
                                 .arg(field.width));
        if (*m < 0)
            return Error::of(QStringLiteral("montant négatif (%1), le fichier n'admet que des "
                                            "montants positifs ou nuls")
                                 .arg(formatAmount(*dinars)));
        if (millimes)
            *millimes = *m;
        return millimesText(*m, field.width);
    }
    case FieldKind::Rate:
    case FieldKind::Number: {
        const bool rate = field.kind == FieldKind::Rate;
        auto n = numberOf(value);
        if (!n)
            return Error::of(QStringLiteral("« %1 » n'est pas un nombre").arg(shown(value)));
        auto rounded = roundHalfAway(rate ? *n * 100.0 : *n);
        if (!rounded)
            return Error::of(QStringLiteral("« %1 » n'est pas un nombre").arg(shown(value)));
        return digitsOf(*rounded, field.width,
                        rate ? QStringLiteral("taux") : QStringLiteral("nombre"),
                        shortestDouble(*n));
    }
    case FieldKind::Date: {
        QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                             : value.toDate();
        if (value.isNull() || !date.isValid())
            return Error::of(QStringLiteral("date manquante"));
        if (date.year() < 1000 || date.year() > 9999)
            return Error::of(QStringLiteral("date hors limites (%1)").arg(formatDate(date)));
        return date.toString(QStringLiteral("ddMMyyyy"));
    }
    case FieldKind::StoredDigits: {
        const QString text = value.isNull() ? QString() : value.toString();
        if (field.blankAllowed && text == QString(field.width, u' '))
            return text;
        bool digits = text.size() == field.width;
        for (QChar c : text)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            return Error::of(QStringLiteral("« %1 » n'est pas un montant de %2 chiffres")
                                 .arg(text).arg(field.width));
        return text;
    }
    }
    return Error::of(QStringLiteral("type de zone inconnu"));
}

Result<QByteArray> RecordEncoder::build(const RecordLayout& layout, const FieldValues& values,
                                        const QString& where, FieldTotals* totals)
{
    QByteArray out;
    out.reserve(layout.width + 2);
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const LayoutField& field = layout.fields[i];
        const QVariant value = i < values.size() ? values[i] : QVariant();
        qint64 millimes = 0;
        auto text = fieldText(field, value, &millimes);
        Status appended = text ? appendText(out, *text) : Status(text.error());
        if (!appended)
            return appended.error().withContext(
                QStringLiteral("%1, colonne %2").arg(where, field.name));
        if (totals && field.kind == FieldKind::Amount) {
            qint64& sum = (*totals)[field.name];
            sum = std::min(sum + millimes, kMaxFieldMillimes + 1);
        }
    }
    if (out.size() != layout.width)  // a layout fault, never the data's
        return Error::of(QStringLiteral("%1 : enregistrement de %2 caractères au lieu de %3")
                             .arg(where).arg(out.size()).arg(layout.width));
    out += "\r\n";
    return out;
}

Result<QByteArray> RecordEncoder::build(const RecordLayout& layout, const QVariantHash& values,
                                        const QString& where, FieldTotals* totals)
{
    FieldValues aligned;
    aligned.reserve(layout.fields.size());
    for (const LayoutField& f : layout.fields)
        aligned.push_back(values.value(f.name));
    return build(layout, aligned, where, totals);
}

} // namespace vk::filing

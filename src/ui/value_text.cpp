/*
 * Converts between stored values and the text that grids and edit fields show, according to the
 * field kind. displayText formats a value for display, and parseTyped reads typed text back.
 * parseTyped returns an empty optional for unreadable text and a null QVariant for an empty value.
 */
#include "value_text.h"

#include "formats.h"

namespace vk::ui {

using data::FieldKind;

bool isNumericKind(FieldKind kind)
{
    return kind == FieldKind::Amount || kind == FieldKind::Rate || kind == FieldKind::Integer;
}

QString displayText(const QVariant& value, FieldKind kind)
{
    // A null or invalid value shows as empty text for every kind.
    if (value.isNull() || !value.isValid())
        return {};
    switch (kind) {
    case FieldKind::Amount:
        return formatAmount(value.toDouble());
    case FieldKind::Rate:
        return formatAmount(value.toDouble(), 2);
    case FieldKind::Integer:
        return QString::number(value.toLongLong());
    case FieldKind::Date:
        return formatDate(value.toDate());
    default:
        return value.toString();
    }
}

std::optional<QVariant> parseTyped(const QString& text, FieldKind kind)
{
    // Whitespace-only text gives null for every kind except Text and Memo. Those fall to the
    // default branch, where only truly empty text is null, so "  " is stored as typed.
    if (text.trimmed().isEmpty() && kind != FieldKind::Text && kind != FieldKind::Memo)
        return QVariant();
    switch (kind) {
    case FieldKind::Amount:
    case FieldKind::Rate: {
        auto v = kind == FieldKind::Amount ? parseAmount(text) : parseDecimal(text);
        if (!v)
            return std::nullopt;
        return QVariant(*v);
    }
    case FieldKind::Integer: {
        bool ok = false;
        // Spaces are removed so grouped digits read as one number ("1 250" gives 1250). Any other
        // separator makes the text unreadable.
        qlonglong v = QString(text).remove(u' ').toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return QVariant(v);
    }
    case FieldKind::Date: {
        auto d = parseDate(text);
        if (!d)
            return std::nullopt;
        return QVariant(*d);
    }
    default:
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
}

} // namespace vk::ui

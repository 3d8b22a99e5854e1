/*
 * Reads both period dates through one lambda, so both boxes are checked the same way. "Du" is
 * checked first, so its error is the one reported when both boxes are wrong. Only then are the two
 * dates compared.
 */
#include "period.h"

#include "formats.h"

namespace vk::withholdings {

Result<Period> parsePeriod(const QString& fromText, const QString& toText)
{
    // Blank or whitespace-only text gives a message naming the box. Unreadable text is quoted back
    // trimmed, as it was passed to parseDate.
    auto read = [](const QString& text, const char* box) -> Result<QDate> {
        if (text.trimmed().isEmpty())
            return Error::of(QStringLiteral("Indiquez la date « %1 » de la période.")
                                 .arg(QLatin1String(box)));
        std::optional<QDate> d = parseDate(text.trimmed());
        if (!d)
            return Error::of(QStringLiteral("La date « %1 » (%2) n'est pas une date valide : "
                                            "tapez-la sous la forme JJ/MM/AAAA.")
                                 .arg(QLatin1String(box), text.trimmed()));
        return *d;
    };
    auto from = read(fromText, "Du");
    if (!from)
        return from.error();
    auto to = read(toText, "Au");
    if (!to)
        return to.error();
    // Equal dates pass and make a one-day period; only an end strictly before the start is
    // refused.
    if (*to < *from)
        return Error::of(QStringLiteral("La date « Au » (%1) précède la date « Du » (%2).")
                             .arg(formatDate(*to), formatDate(*from)));
    return Period{*from, *to};
}

} // namespace vk::withholdings

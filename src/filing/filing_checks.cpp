/*
 * Gathers warnings, not errors, on what a filing would carry. It looks for text beyond printable
 * ASCII in the company's E-record fields and in the annex rows' text columns. It also flags
 * identifiers whose kind is not admitted in an annex or whose shape does not match that kind.
 * checkBeforeFiling reads the company, then reads each annex 1 to 7 with only the order,
 * identifier and text columns. Every row goes to FilingChecks::checkRow, which caches column
 * positions and lets a short-lived Checker append to the shared warning list.
 */
#include "filing_checks.h"

#include "annex_rows.h"
#include "declaration_files.h"
#include "filing_format.h"

#include <QStringList>

namespace vk::filing {

namespace {

const QString kKind = QStringLiteral("TYPEIDENTIFIANT");
const QString kIdentifier = QStringLiteral("IDENTIFIANTBENEFICIAIRE");

// Key letters of a tax identifier: the alphabet without I, O and U.
const QString kKeyLetters = QStringLiteral("ABCDEFGHJKLMNPQRSTVWXYZ");

// Empty text does not count as digits, so an empty identifier part fails every check that uses
// this.
bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Only trailing spaces are dropped; leading spaces stay and make a digit check fail.
QStringView rightTrimmed(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.first(end);
}

// The first character outside printable ASCII (control characters are refused by the writer).
QString firstNonAscii(const QString& text)
{
    // Anything above 0x7E is reported, and a surrogate pair is returned whole so the message shows
    // the character rather than half of it.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() > 0x7E)
            return text.mid(i, text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1);
    return {};
}

QString kindsText(const QString& kinds)
{
    // "23" gives "2 ou 3"; a longer set such as "1234" is shown as a range, "1 à 4", from its
    // first and last characters.
    if (kinds.size() == 2)
        return QStringLiteral("%1 ou %2").arg(kinds[0]).arg(kinds[1]);
    return QStringLiteral("%1 à %2").arg(kinds.front()).arg(kinds.back());
}

// Holds only a reference to the warning list, so FilingChecks makes one per call and every warning
// lands in its m_warnings.
class Checker {
public:
    explicit Checker(std::vector<FilingWarning>& out) : m_out(out) {}

    void warn(int annex, int ordre, const QString& column, const QString& message)
    {
        m_out.push_back({annex, ordre, column, message});
    }

    void checkText(int annex, int ordre, const QString& column, const QString& value)
    {
        const QString bad = firstNonAscii(value);
        if (!bad.isEmpty())
            warn(annex, ordre, column,
                 QStringLiteral("le texte « %1 » contient « %2 », qui n'est pas un caractère "
                                "ASCII simple (le fichier le porte tel quel, en Windows-1252)")
                     .arg(value.trimmed(), bad));
    }

    void checkIdentifier(int annex, int ordre, const QString& kind, const QString& stored)
    {
        const QString allowed = allowedIdentifierKinds(annex);
        // A blank kind ends the checks of the row with one warning; the identifier is not checked
        // without a kind.
        if (kind.trimmed().isEmpty()) {
            warn(annex, ordre, kKind,
                 QStringLiteral("type d'identifiant manquant (%1 attendu)")
                     .arg(kindsText(allowed)));
            return;
        }
        // The kind is compared untrimmed, so " 2" or "22" is refused; an unadmitted kind also
        // skips the identifier check.
        if (kind.size() != 1 || !allowed.contains(kind)) {
            warn(annex, ordre, kKind,
                 QStringLiteral("le type d'identifiant « %1 » n'est pas admis dans l'%2 "
                                "(%3 attendu)")
                     .arg(kind, annexName(annex), kindsText(allowed)));
            return;
        }
        const QStringView id = rightTrimmed(stored);
        // Only kinds 2 (eight digits) and 1 (tax identifier) have their identifier checked; kinds
        // 3 and 4 pass with any text.
        if (kind == QLatin1String("2")) {
            if (id.size() != 8 || !isDigits(id))
                warn(annex, ordre, kIdentifier,
                     QStringLiteral("le N° CIN « %1 » doit compter 8 chiffres").arg(id));
        } else if (kind == QLatin1String("1")) {
            checkTaxIdentifier(annex, ordre, id);
        }
    }

private:
    // 7 digits and the key letter, then either nothing or the category letter and the
    // three digits of the secondary establishment.
    void checkTaxIdentifier(int annex, int ordre, QStringView id)
    {
        // "1234567A" and "1234567AM000" are well formed; the key letter must be one of kKeyLetters
        // and the category an upper-case letter, so lower case fails.
        const bool wellFormed = (id.size() == 8 || id.size() == 12)
                                && isDigits(id.left(7))
                                && kKeyLetters.contains(id[7])
                                && (id.size() == 8
                                    || (id[8] >= u'A' && id[8] <= u'Z'
                                        && isDigits(id.mid(9, 3))));
        if (!wellFormed) {
            warn(annex, ordre, kIdentifier,
                 QStringLiteral("le matricule fiscal « %1 » doit compter 7 chiffres et une "
                                "lettre clé (suivis de la catégorie et des 3 chiffres de "
                                "l'établissement secondaire)")
                     .arg(id));
            return;
        }
        // The two checks below can both warn for one identifier: "1234567AE001" gets one warning
        // for the category and one for the establishment.
        if (id.size() == 8)
            return;
        if (id[8] == u'E')
            warn(annex, ordre, kIdentifier,
                 QStringLiteral("matricule fiscal « %1 » : la catégorie doit être différente "
                                "de E")
                     .arg(id));
        if (id.mid(9, 3) != QLatin1String("000"))
            warn(annex, ordre, kIdentifier,
                 QStringLiteral("matricule fiscal « %1 » : le numéro de l'établissement "
                                "secondaire doit être 000")
                     .arg(id));
    }

    std::vector<FilingWarning>& m_out;
};

// The columns of an L record written as text from the row.
QStringList textColumns(const RecordLayout& line)
{
    QStringList columns;
    // Text and trimmed-text fields are listed once each, in layout order, even when a name appears
    // in several fields.
    for (const LayoutField& f : line.fields)
        if ((f.kind == FieldKind::Text || f.kind == FieldKind::TrimmedText)
            && !columns.contains(f.name))
            columns << f.name;
    return columns;
}

} // namespace

QString FilingWarning::text() const
{
    // Whole-declaration warnings are their message alone; annex 0 stands for the declaring
    // company, and other annexes are named with the row's order number.
    if (annex == kWholeDeclaration)
        return message;
    const QString where =
        annex == 0 ? QStringLiteral("Société déclarante")
                   : QStringLiteral("%1, N° d'ordre %2").arg(annexName(annex)).arg(ordre);
    return QStringLiteral("%1, colonne %2 : %3").arg(where, column, message);
}

// The admitted identifier kinds per annex, one digit character each; annexes other than 1, 2 and 4
// admit all four.
QString allowedIdentifierKinds(int annex)
{
    switch (annex) {
    case 1:
        return QStringLiteral("23");
    case 2:
        return QStringLiteral("12");
    case 4:
        return QStringLiteral("34");
    default:
        return QStringLiteral("1234");
    }
}

FilingChecks::FilingChecks(const FilingFormat& format) : m_format(format) {}

void FilingChecks::checkCompany(const DeclaringCompany& company)
{
    Checker checker(m_warnings);
    // Only plain Text fields of the E record layout are checked, against the stored identity value
    // of the same name; a name missing there gives empty text and no warning.
    for (const LayoutField& f : m_format.annexHeader.fields)
        if (f.kind == FieldKind::Text)
            checker.checkText(0, 0, f.name, company.identity.value(f.name).toString());
}

void FilingChecks::checkRow(int annex, const std::vector<db::ColumnInfo>& columns,
                            const db::Row& row)
{
    // Column positions are recomputed only when the annex or the address of the columns vector
    // changes, so a caller passing the same vector for each row looks them up once per annex.
    if (annex != m_annex || &columns != m_columns) {
        m_annex = annex;
        m_columns = &columns;
        auto indexOf = [&](const QString& name) { return db::columnIndex(columns, name); };
        m_order = indexOf(QStringLiteral("NUMEROORDRE"));
        m_kind = indexOf(kKind);
        m_identifier = indexOf(kIdentifier);
        m_texts.clear();
        for (const QString& column : textColumns(m_format.annex(annex).line))
            m_texts.push_back({column, indexOf(column)});
    }
    // A column absent from the row's columns reads as empty text, and a missing NUMEROORDRE gives
    // order 0.
    auto at = [&](int i) { return i < 0 ? QString() : row[size_t(i)].toString(); };
    Checker checker(m_warnings);
    const int ordre = m_order < 0 ? 0 : row[size_t(m_order)].toInt();
    checker.checkIdentifier(annex, ordre, at(m_kind), at(m_identifier));
    for (const auto& [column, index] : m_texts)
        checker.checkText(annex, ordre, column, at(index));
}

Result<std::vector<FilingWarning>> checkBeforeFiling(const db::Database& db,
                                                     const QString& company,
                                                     const QString& exercise)
{
    // The layout follows the exercise year; a non-numeric exercise gives toInt() the value 0.
    const FilingFormat& format = filingFormatFor(exercise.toInt());
    FilingChecks checks(format);
    // An unknown or badly sized company code ends the checks with its error before any warning is
    // gathered.
    auto declaring = readDeclaringCompany(db, company, exercise);
    if (!declaring)
        return declaring.error();
    checks.checkCompany(*declaring);

    for (int annex = 1; annex <= 7; ++annex) {
        // Only the columns the checks read are selected: order, kind, identifier and the L
        // record's text columns.
        QStringList columns{QStringLiteral("NUMEROORDRE"), kKind, kIdentifier};
        columns << textColumns(format.annex(annex).line);
        // A read error in any annex returns that error, and the warnings gathered so far are
        // dropped.
        VK_TRY(readAnnexRows(
            db, annex, company, exercise,
            [&](const std::vector<db::ColumnInfo>& cols, const db::Row& row) {
                checks.checkRow(annex, cols, row);
            },
            columns.join(QStringLiteral(", "))));
    }
    return checks.takeWarnings();
}

} // namespace vk::filing

/*
 * Copies the fields of a chosen row (third party, employee, withholding type, operation code or
 * additional tax) into an edited dataset. It also finds such rows from typed text and fills an
 * imported line from its certificate header. Every copy goes through copyColumns, which skips
 * target columns the dataset lacks, so one copy serves several forms. Source keys are upper-cased
 * first, whether the row came from a lookup or from firstRow.
 */
#include "row_copies.h"

namespace vk::withholdings {

namespace {

// Pairs a dataset column (target) with the key read from the upper-cased source row (source).
struct Copy {
    const char* target;
    const char* source;
};

// Stops at the first setValue error through VK_TRY. A source key the row lacks copies a null
// QVariant.
Status copyColumns(data::Dataset& target, const QVariantMap& row,
                   std::initializer_list<Copy> columns)
{
    for (const Copy& c : columns)
        if (target.columnIndex(QLatin1String(c.target)) >= 0)
            VK_TRY(target.setValue(QLatin1String(c.target), row.value(QLatin1String(c.source))));
    return {};
}

// Keys of a chosen row may come in any case; the copies read them in capitals.
QVariantMap upperKeys(const QVariantMap& row)
{
    QVariantMap out;
    for (auto it = row.begin(); it != row.end(); ++it)
        out.insert(it.key().toUpper(), it.value());
    return out;
}

// Returns an empty optional when there is no row. Otherwise only the first row is used, keyed by
// upper-cased column names.
Result<std::optional<QVariantMap>> firstRow(const db::Database& db, const QString& sql,
                                            const QVariantMap& params)
{
    auto rows = db.query(sql, params);
    if (!rows)
        return rows.error();
    if (rows->rows.empty())
        return std::optional<QVariantMap>();
    QVariantMap out;
    for (size_t i = 0; i < rows->columns.size(); ++i)
        out.insert(rows->columns[i].name.toUpper(), rows->rows.front()[i]);
    return std::optional<QVariantMap>(out);
}

// Trimmed text that is not a whole integer, such as "12a" or "", gives nullopt.
std::optional<qlonglong> integerOf(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(v) : std::nullopt;
}

} // namespace

// The beneficiary name column is filled from the source key NOMBENEFICIAIRE.
Status copyThirdParty(data::Dataset& target, const QVariantMap& thirdParty)
{
    return copyColumns(target, upperKeys(thirdParty),
                       {{"CODE", "CODE"},
                        {"TYPEIDENTIFIANT", "TYPEIDENTIFIANT"},
                        {"IDENTIFIANT", "IDENTIFIANT"},
                        {"NOMBENEFICIARE", "NOMBENEFICIAIRE"},
                        {"ADRESSE", "ADRESSE"},
                        {"ACTIVITE", "ACTIVITE"},
                        {"PHYSIQUEMORALE", "PHYSIQUEMORALE"}});
}

Status copyEmployee(data::Dataset& target, const QVariantMap& employee)
{
    return copyColumns(target, upperKeys(employee),
                       {{"MATRICULE", "MATRICULE"}, {"NOMPRENOM", "NOMPRENOM"}});
}

// A blank or whitespace-only LIBELLERETENUE is replaced by the type's DESIGNATION before copying.
Status copyTypeToLine(data::Dataset& target, const QVariantMap& type)
{
    QVariantMap t = upperKeys(type);
    // The long label of the type when it has one, else its designation.
    if (t.value("LIBELLERETENUE").toString().trimmed().isEmpty())
        t.insert("LIBELLERETENUE", t.value("DESIGNATION"));
    return copyColumns(target, t,
                       {{"TYPERETENUE", "NUMEROTYPE"}, {"LIBELLERETENUE", "LIBELLERETENUE"}});
}

// The client form takes the designation as its label, together with the type's rate.
Status copyTypeToClientWithholding(data::Dataset& target, const QVariantMap& type)
{
    return copyColumns(target, upperKeys(type),
                       {{"TYPERETENUE", "NUMEROTYPE"},
                        {"LIBELLERETENUE", "DESIGNATION"},
                        {"TAUX", "TAUX"}});
}

Status copyOperationCode(data::Dataset& target, const QVariantMap& code)
{
    return copyColumns(target, upperKeys(code),
                       {{"TYPERS", "CODETYPE"}, {"LIBELLERS", "LIBELLE"}, {"TAUX", "TAUX"}});
}

Status copyAdditionalTax(data::Dataset& target, const QVariantMap& tax)
{
    return copyColumns(target, upperKeys(tax),
                       {{"CODETAXADD", "CODETYPE"},
                        {"LIBELLETAXE", "LIBELLE"},
                        {"TAUXTAXEADD", "TAUX"}});
}

// The header is found from the line's own company, exercise and number; an absent header gives an
// error naming the number and exercise.
Status placeUnderCertificate(const db::Database& db, data::Dataset& line)
{
    auto header = firstRow(db,
                           QStringLiteral("SELECT * FROM RTENUEALASOURCERECAP WHERE CODESOCIETE = "
                                          ":code AND EXERCICE = :exercice AND NUMERO = :numero"),
                           {{QStringLiteral("code"), line.value(QStringLiteral("CODESOCIETE"))},
                            {QStringLiteral("exercice"), line.value(QStringLiteral("EXERCICE"))},
                            {QStringLiteral("numero"), line.value(QStringLiteral("NUMERO"))}});
    if (!header)
        return header.error();
    if (!*header)
        return Error::of(QStringLiteral("le certificat N°%1 de l'exercice %2 n'existe pas")
                             .arg(line.value(QStringLiteral("NUMERO")).toString(),
                                  line.value(QStringLiteral("EXERCICE")).toString()));
    const QVariantMap& h = **header;
    // What the file does not give comes from the header as on a line typed under it; the
    // third party and dates always do.
    for (const data::ColumnSource& c : line.rules().fromMasterOnInsert)
        if (line.value(c.column).isNull())
            VK_TRY(line.setValue(c.column, h.value(c.source.toUpper())));
    for (const data::ColumnSource& c : line.rules().fromMasterBeforePost)
        VK_TRY(line.setValue(c.column, h.value(c.source.toUpper())));
    return {};
}

Result<std::optional<QVariantMap>> findThirdParty(const db::Database& db, const QString& text)
{
    const std::optional<qlonglong> code = integerOf(text);
    // Non-numeric text gives no match without querying the database.
    if (!code)
        return std::optional<QVariantMap>();
    return firstRow(db, QStringLiteral("SELECT * FROM TIERS WHERE CODE = :code"),
                    {{QStringLiteral("code"), *code}});
}

Result<std::optional<QVariantMap>> findEmployee(const db::Database& db, const QString& text)
{
    const QString matricule = text.trimmed();
    if (matricule.isEmpty())
        return std::optional<QVariantMap>();
    // Matches the employee number regardless of case; blank text gives no match without a query.
    return firstRow(db, QStringLiteral("SELECT * FROM PERSONNEL WHERE UPPER(MATRICULE) = :m"),
                    {{QStringLiteral("m"), matricule.toUpper()}});
}

Result<std::optional<QVariantMap>> findWithholdingType(const db::Database& db,
                                                       const QString& text)
{
    const std::optional<qlonglong> number = integerOf(text);
    // Non-numeric text gives no match without querying the database.
    if (!number)
        return std::optional<QVariantMap>();
    return firstRow(db, QStringLiteral("SELECT * FROM TYPERETENUE WHERE NUMEROTYPE = :n"),
                    {{QStringLiteral("n"), *number}});
}

} // namespace vk::withholdings

/*
 * Imports certificate rows from a sheet into a monthly declaration in one atomic unit. Rows are
 * first checked and converted into the CERTIFICATEXCEL staging table, which is emptied beforehand,
 * and a map from staging number to sheet row is kept for messages. Staged rows are then read back
 * ordered by certificate reference. The first row of each reference opens a certificate line with
 * the third party's beneficiary columns, and every row, the first included, adds one operation to
 * that line through CertificateLineWriter. Any error ends the whole import and names the sheet
 * row.
 */
#include "sheet_import.h"

#include "certificate_lines.h"
#include "dataset.h"
#include "formats.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <map>

namespace vk::monthly {

namespace {

enum class Kind { Integer, Date, Text, Amount };

struct SheetColumn {
    const char* column;  // CERTIFICATEXCEL column
    Kind kind;
};

// Columns A to V of the sheet.
const SheetColumn kLayout[] = {
    {"TYPECERTIFICAT", Kind::Integer},   {"DATEPAIEMENT", Kind::Date},
    {"REFERENCECERTIFICAT", Kind::Text}, {"CODETIERS", Kind::Integer},
    {"ANNEEFACTURE", Kind::Integer},     {"TYPECNCP", Kind::Integer},
    {"PRISENECHARGE", Kind::Integer},    {"TYPERS", Kind::Text},
    {"MONTANTHT", Kind::Amount},         {"TAUXTVA", Kind::Amount},
    {"MONTANTTVA", Kind::Amount},        {"MONTANTTTC", Kind::Amount},
    {"TAUXRS", Kind::Amount},            {"MONTANTRS", Kind::Amount},
    {"MONTANTNETSERVI", Kind::Amount},   {"MONTANTTTCDEVISE", Kind::Amount},
    {"TAUXDECHANGE", Kind::Amount},      {"MONTANTRSDEVISE", Kind::Amount},
    {"MONTANTNETDEVISE", Kind::Amount},  {"CODETAXEADD", Kind::Text},
    {"TAUXTAXEADD", Kind::Amount},       {"MONTANTTAXE", Kind::Amount},
};
// Row 1 holds the headings, so sheet rows numbered below 2 are skipped.
constexpr int kFirstDataRow = 2;

// Operation columns taken from a staging row (the certificate columns open the line).
const char* const kOperationColumns[] = {
    "ANNEEFACTURE",     "TYPECNCP",     "PRISENECHARGE",   "MONTANTHT",        "TAUXRS",
    "TAUXTVA",          "MONTANTTVA",   "MONTANTTTC",      "MONTANTRS",        "CODETAXEADD",
    "TAUXTAXEADD",      "MONTANTNETSERVI", "TAUXDECHANGE", "MONTANTRSDEVISE",  "MONTANTTTCDEVISE",
    "MONTANTNETDEVISE", "MONTANTTAXE",  "TYPERS",
};

// Whitespace-only text counts as empty, so a row of blanks is skipped and a blank cell is staged
// as null.
bool isEmptyCell(const QVariant& v)
{
    return v.isNull() || !v.isValid()
           || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

bool isNumber(const QVariant& v)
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

std::optional<double> numberOf(const QVariant& v)
{
    // A boolean cell reads as 1 or 0 and text goes through parseDecimal; any other type, such as a
    // date, is unreadable as a number.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return parseDecimal(v.toString());
    return std::nullopt;
}

// The cell as the staging column holds it; an empty optional when it cannot be read so.
std::optional<QVariant> convert(const QVariant& cell, Kind kind)
{
    // An empty cell is readable in every kind and is staged as null; required columns are checked
    // only after conversion.
    if (isEmptyCell(cell))
        return QVariant();
    switch (kind) {
    case Kind::Amount:
        if (auto n = numberOf(cell))
            return QVariant(*n);
        return std::nullopt;
    case Kind::Integer:
        // Integers must be whole and below 2e9 in magnitude, so the int conversion cannot
        // overflow: 2024.0 passes, while 2024.5 and 3e9 are refused.
        if (auto n = numberOf(cell); n && std::fabs(*n) < 2e9 && *n == std::floor(*n))
            return QVariant(int(*n));
        return std::nullopt;
    case Kind::Date:
        // A date cell holding an invalid date is refused rather than staged.
        if (cell.typeId() == QMetaType::QDate || cell.typeId() == QMetaType::QDateTime)
            return cell.toDate().isValid() ? std::optional<QVariant>(cell.toDate())
                                           : std::nullopt;
        if (cell.typeId() == QMetaType::QString)
            if (auto d = parseDate(cell.toString().trimmed()))
                return QVariant(*d);
        return std::nullopt;
    case Kind::Text:
        // A whole number in a text column is written without a decimal part, so 12345.0 becomes
        // "12345"; other numbers keep up to 15 significant digits.
        if (isNumber(cell)) {
            const double n = cell.toDouble();
            return QVariant(n == std::floor(n) && std::fabs(n) < 1e15
                                ? QString::number(qlonglong(n))
                                : QString::number(n, 'g', 15));
        }
        return QVariant(cell.toString().trimmed());
    }
    return std::nullopt;
}

// Index 0 gives A; kLayout has 22 columns, so the letters stop at V.
QString columnLetter(int index) { return QString(QChar(u'A' + index)); }

Error atRow(int sheetRow, const QString& text)
{
    return Error::of(QStringLiteral("Ligne %1 de la feuille : %2").arg(sheetRow).arg(text));
}

// Reads the sheet into the staging table; returns the sheet row of each staging number.
Result<std::map<int, int>> stageRows(const db::Database& db, SheetSource& source)
{
    // The table is emptied first so rows left from an earlier import are not built into lines; the
    // delete runs inside the caller's atomic unit.
    VK_TRY(db.execute(QStringLiteral("DELETE FROM CERTIFICATEXCEL")));
    data::Dataset staging(db, QStringLiteral("CERTIFICATEXCEL"));
    // NUMERO < 0 opens the dataset with no rows; the NUMERO each post gives a row is read back to
    // map it to its sheet row.
    staging.setSql(QStringLiteral("SELECT * FROM CERTIFICATEXCEL WHERE NUMERO < 0"));
    VK_TRY(staging.open());
    std::map<int, int> sheetRowOf;
    for (;;) {
        auto next = source.nextRow();
        if (!next)
            return next.error().withContext(QStringLiteral("Lecture de la feuille"));
        if (!next->has_value())
            break;
        const SheetRow& row = **next;
        if (row.number < kFirstDataRow
            || std::all_of(row.cells.begin(), row.cells.end(), isEmptyCell))
            continue;
        VK_TRY(staging.insert());
        for (int i = 0; i < int(std::size(kLayout)); ++i) {
            // Rows shorter than the layout are padded with null cells, so missing trailing columns
            // count as empty.
            const QVariant cell = i < row.cells.size() ? row.cells[i] : QVariant();
            const auto value = convert(cell, kLayout[i].kind);
            // The first unreadable cell cancels the insert and stops the staging, with a message
            // naming the sheet row, the column letter and the staging column.
            if (!value) {
                staging.cancel();
                return atRow(row.number, QStringLiteral("la valeur « %1 » de la colonne %2 (%3) "
                                                        "n'est pas lisible.")
                                             .arg(cell.toString(), columnLetter(i),
                                                  QLatin1String(kLayout[i].column)));
            }
            VK_TRY(staging.setValue(QString::fromLatin1(kLayout[i].column), *value));
        }
        // Each failure cancels the pending insert before reporting, so a blank cell and a missing
        // one fail alike.
        auto required = [&](const char* column, int index, const QString& what) -> Status {
            if (!staging.value(QString::fromLatin1(column)).isNull())
                return {};
            staging.cancel();
            return atRow(row.number, QStringLiteral("%1 (colonne %2) est vide.")
                                         .arg(what, columnLetter(index)));
        };
        VK_TRY(required("REFERENCECERTIFICAT", 2, QStringLiteral("la référence du certificat")));
        VK_TRY(required("ANNEEFACTURE", 4, QStringLiteral("l'année de facture")));
        VK_TRY(required("TYPECERTIFICAT", 0, QStringLiteral("le type de certificat")));
        const int type = staging.value(QStringLiteral("TYPECERTIFICAT")).toInt();
        // Only 1 and 0 are accepted; a 2 in column A, for example, stops the import.
        if (type != 0 && type != 1) {
            staging.cancel();
            return atRow(row.number, QStringLiteral("le type de certificat (colonne A) doit "
                                                    "valoir 1 (ajout) ou 0 (modification)."));
        }
        // An error from post, such as one raised by a table rule, is reported with the sheet row.
        if (Status s = staging.post(); !s) {
            staging.cancel();
            return atRow(row.number, s.error().message);
        }
        // Keys are staging numbers, so buildLines can name the sheet row of any staged row it
        // reads back.
        sheetRowOf[staging.value(QStringLiteral("NUMERO")).toInt()] = row.number;
    }
    return sheetRowOf;
}

// The beneficiary columns of a line, from the third party.
Result<QVariantMap> beneficiary(const db::Database& db, int sheetRow, const QVariant& code)
{
    if (code.isNull())
        return atRow(sheetRow, QStringLiteral("le code du tiers (colonne D) est vide."));
    auto rows = db.query(QStringLiteral("SELECT * FROM TIERS WHERE CODE = :code"),
                         {{QStringLiteral("code"), code}});
    if (!rows)
        return rows.error();
    if (rows->rows.empty())
        return atRow(sheetRow, QStringLiteral("aucun tiers n'a le code %1 (colonne D).")
                                   .arg(code.toInt()));
    QVariantMap thirdParty;
    // Every TIERS column of the first matching row is copied under its own name, which is how
    // beneficiaryFromThirdParty reads it.
    for (const db::ColumnInfo& c : rows->columns)
        thirdParty.insert(c.name, rows->value(0, c.name));
    return beneficiaryFromThirdParty(thirdParty);
}

Status buildLines(const db::Database& db, CertificateLineWriter& writer,
                  const std::map<int, int>& sheetRowOf, ImportSummary& summary)
{
    // Ordering by reference groups each certificate's rows even when the sheet scatters them, and
    // NUMERO orders rows inside a group. Rows with references B, A, B give line A with one
    // operation, then line B with two.
    auto rows = db.query(QStringLiteral("SELECT * FROM CERTIFICATEXCEL "
                                        "ORDER BY REFERENCECERTIFICAT, NUMERO"));
    if (!rows)
        return rows.error();
    QString previous;
    for (size_t r = 0; r < rows->rows.size(); ++r) {
        auto v = [&](const char* c) { return rows->value(r, QLatin1String(c)); };
        // at() looks up the sheet row for messages; stageRows mapped each row it posted.
        const int sheetRow = sheetRowOf.at(v("NUMERO").toInt());
        const QString reference = v("REFERENCECERTIFICAT").toString();
        // A new reference opens a new line. Its type, reference, payment date and third party come
        // from this first row only; later rows of the same reference add operations to it.
        if (r == 0 || reference != previous) {
            auto values = beneficiary(db, sheetRow, v("CODETIERS"));
            if (!values)
                return values.error();
            values->insert(QStringLiteral("TYPEDECLARATION"), v("TYPECERTIFICAT"));
            values->insert(QStringLiteral("REFERENCECERTIFICAT"), reference);
            values->insert(QStringLiteral("DATEPAYEMENT"), v("DATEPAIEMENT"));
            auto line = writer.addLine(*values);
            if (!line)
                return atRow(sheetRow, line.error().message);
            ++summary.lines;
        } else if (!v("CODETIERS").isNull()) {
            // A code on a later row of the certificate must be a third party's too.
            auto known = db.scalar(QStringLiteral("SELECT COUNT(*) FROM TIERS WHERE CODE = :c"),
                                   {{QStringLiteral("c"), v("CODETIERS")}});
            if (!known)
                return known.error();
            if (known->toInt() == 0)
                return atRow(sheetRow, QStringLiteral("aucun tiers n'a le code %1 (colonne D).")
                                           .arg(v("CODETIERS").toInt()));
        }
        // The sheet has no currency column: the operation keeps the line's currency.
        QVariantMap operation;
        for (const char* c : kOperationColumns)
            operation.insert(QString::fromLatin1(c), v(c));
        if (Status s = writer.addOperation(operation); !s)
            return atRow(sheetRow, s.error().message);
        ++summary.operations;
        // previous tracks the reference of the last row, so the next row opens a new line only
        // when its reference differs.
        previous = reference;
    }
    return {};
}

} // namespace

Result<std::optional<SheetRow>> SheetRowList::nextRow()
{
    // Rows are returned with the numbers they were stored with; no renumbering happens here.
    if (m_next >= m_rows.size())
        return std::optional<SheetRow>();
    return std::optional<SheetRow>(m_rows[m_next++]);
}

Result<ImportSummary> importCertificateSheet(const db::Database& db, int declaration,
                                             SheetSource& source)
{
    ImportSummary summary;
    // The writer is opened before staging, so a missing declaration fails before the staging table
    // is touched; the staging, the lines and the operations form one unit.
    Status s = db.runAtomically([&]() -> Status {
        auto writer = CertificateLineWriter::open(db, declaration);
        if (!writer)
            return writer.error();
        auto staged = stageRows(db, source);
        if (!staged)
            return staged.error();
        return buildLines(db, **writer, *staged, summary);
    });
    if (!s)
        return s.error().withContext(QStringLiteral("Import des certificats Excel annulé"));
    return summary;
}

} // namespace vk::monthly

/*
 * Copies the staged third parties from TIERSCOPI into TIERS in two passes. First, each staged row
 * is mapped onto the TIERS columns by name and checked; the first bad value stops the load before
 * anything is written. Second, all rows are upserted on CODE inside db.runAtomically, and each is
 * counted as updated or added depending on whether its code existed beforehand. The file also
 * empties the staging table and defines the spreadsheet layout used to import TIERS directly.
 */
#include "third_party_load.h"

#include "table_import.h"

#include "formats.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace vk::reference {

namespace {

using data::FieldKind;

// Why a staged value cannot go into its TIERS column; empty when it can.
QString problemWith(const QVariant& value, const db::ColumnInfo& target)
{
    // A null value is always accepted; the column's own constraints decide later.
    if (value.isNull())
        return {};
    if (target.isText()) {
        const int length = int(value.toString().size());
        // A charLength of zero or less means no limit is checked. For example, a 12-character
        // value into a 10-character column is refused.
        if (target.charLength() > 0 && length > target.charLength())
            return QStringLiteral("« %1 » est trop long (%2 caractères, %3 au plus)")
                .arg(value.toString())
                .arg(length)
                .arg(target.charLength());
        return {};
    }
    if (target.isDate()) {
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            return {};
        return parseDate(value.toString()) ? QString()
                                           : QStringLiteral("« %1 » n'est pas une date valide")
                                                 .arg(value.toString());
    }
    // An integer column accepts "12" or "12.0" but refuses "12.5" and "abc". Floating and other
    // column types are not checked.
    if (target.isNumeric() && !target.isFloating()) {
        bool ok = false;
        const QString text = value.toString().trimmed();
        text.toLongLong(&ok);
        if (!ok) {
            const double d = text.toDouble(&ok);
            ok = ok && d == double(qlonglong(d));
        }
        return ok ? QString()
                  : QStringLiteral("« %1 » n'est pas un nombre entier").arg(value.toString());
    }
    return {};
}

Error badRow(int line, const QString& column, const QString& reason)
{
    return Error::of(QStringLiteral("Ligne %1 du fichier temporaire, colonne %2 : %3.\n"
                                    "Aucun tiers n'a été mis à jour.")
                         .arg(line)
                         .arg(column, reason));
}

} // namespace

Result<ThirdPartyLoadCounts> loadThirdPartiesFromStaging(const db::Database& db)
{
    // Line numbers in messages count the staged rows in CODE order, starting at 1.
    auto staged = db.query(QStringLiteral("SELECT * FROM TIERSCOPI ORDER BY CODE"));
    if (!staged)
        return staged.error();
    // The columns alone: the statement is prepared, never run.
    auto target = db.prepare(QStringLiteral("SELECT * FROM TIERS"));
    if (!target)
        return target.error();
    auto codes = db.query(QStringLiteral("SELECT CODE FROM TIERS"));
    if (!codes)
        return codes.error();
    // Holds the codes already present before the load, so that each upserted row can be counted as
    // updated or added.
    QSet<qlonglong> existing;
    for (const db::Row& r : codes->rows)
        existing.insert(r[0].toLongLong());

    // The values to write, checked row by row before anything is written.
    const std::vector<db::ColumnInfo>& columns = target->columns();
    std::vector<std::vector<QVariant>> values;
    QHash<qlonglong, int> lineOfCode;
    for (size_t r = 0; r < staged->rows.size(); ++r) {
        const int line = int(r) + 1;
        std::vector<QVariant> row;
        for (const db::ColumnInfo& c : columns) {
            const int from = staged->indexOf(c.name);
            // A TIERS column missing from the staging table is written as null.
            QVariant v = from < 0 ? QVariant() : staged->rows[r][size_t(from)];
            if (c.name == u"PHYSIQUEMORALE") {
                const QString kind = v.toString().trimmed();
                // "PP" in any case becomes "1". Anything else, including empty or null, becomes
                // "2".
                v = kind.compare(u"PP", Qt::CaseInsensitive) == 0 ? QStringLiteral("1")
                                                                  : QStringLiteral("2");
            }
            if (const QString problem = problemWith(v, c); !problem.isEmpty())
                return badRow(line, c.name, problem);
            row.push_back(v);
        }
        auto at = [&](const char* name) {
            return row[size_t(db::columnIndex(columns, QLatin1String(name)))];
        };
        const QVariant code = at("CODE");
        if (code.isNull())
            return badRow(line, "CODE", QStringLiteral("le code du tiers est vide"));
        // The code is read as a number and truncated, so "0012" and "12.0" both give 12 and count
        // as duplicates.
        const auto number = qlonglong(code.toString().trimmed().toDouble());
        if (lineOfCode.contains(number))
            return badRow(line, "CODE", QStringLiteral("le code %1 figure déjà à la ligne %2")
                                            .arg(number)
                                            .arg(lineOfCode.value(number)));
        lineOfCode.insert(number, line);
        const QString kind = at("TYPEIDENTIFIANT").toString().trimmed();
        // An empty identifier type passes. Otherwise only "1" to "5" are accepted.
        if (!kind.isEmpty() && !QStringList{"1", "2", "3", "4", "5"}.contains(kind))
            return badRow(line, "TYPEIDENTIFIANT",
                          QStringLiteral("« %1 » n'est pas un type d'identifiant (1 à 5)")
                              .arg(kind));
        const QVariant resident = at("RESIDENT");
        if (!resident.isNull() && resident.toString().trimmed() != u"0"
            && resident.toString().trimmed() != u"1")
            return badRow(line, "RESIDENT",
                          QStringLiteral("« %1 » doit valoir 1 (résident) ou 0 (non résident)")
                              .arg(resident.toString()));
        values.push_back(std::move(row));
    }

    QStringList names, markers;
    for (size_t i = 0; i < columns.size(); ++i) {
        names << columns[i].name;
        markers << QStringLiteral(":c%1").arg(i);
    }
    // Named markers :c0, :c1 and so on follow the TIERS column order, so values[r][i] binds to
    // :ci. MATCHING (CODE) updates the row with that code or inserts a new one.
    const QString upsert =
        QStringLiteral("UPDATE OR INSERT INTO TIERS (%1) VALUES (%2) MATCHING (CODE)")
            .arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    const int codeAt = db::columnIndex(columns, QStringLiteral("CODE"));
    ThirdPartyLoadCounts counts;
    // The first failing row returns its error, with its line and code, and the run stops there.
    // The counts are only returned when every row succeeds.
    Status written = db.runAtomically([&]() -> Status {
        auto statement = db.prepare(upsert);
        if (!statement)
            return statement.error();
        for (size_t r = 0; r < values.size(); ++r) {
            // Clearing the bindings first keeps one row's values from being carried into the next.
            statement->clearBindings();
            for (size_t i = 0; i < columns.size(); ++i)
                statement->bind(QStringLiteral("c%1").arg(i), values[r][i]);
            if (auto done = statement->execute(); !done)
                return Error{QStringLiteral("Ligne %1 du fichier temporaire (code %2) : %3\n"
                                            "Aucun tiers n'a été mis à jour.")
                                 .arg(r + 1)
                                 .arg(values[r][size_t(codeAt)].toString(),
                                      done.error().message),
                             done.error().gdsCode};
            existing.contains(values[r][size_t(codeAt)].toLongLong()) ? ++counts.updated
                                                                     : ++counts.added;
        }
        return {};
    });
    if (!written)
        return written.error();
    return counts;
}

// Deletes every staged row, then commits while keeping the transaction context.
Status emptyThirdPartyStaging(const db::Database& db)
{
    VK_TRY(db.execute(QStringLiteral("DELETE FROM TIERSCOPI")));
    return db.commitRetaining();
}

std::vector<data::ImportColumn> thirdPartySpreadsheetColumns()
{
    // Spreadsheet column letters map to TIERS fields. Only CODE, RESIDENT and DATENAISSANCE are
    // given a kind, and the other fields use the default.
    return {
        {"A", "CODE", FieldKind::Integer},       {"B", "TYPEIDENTIFIANT"},
        {"C", "IDENTIFIANT"},                    {"D", "PHYSIQUEMORALE"},
        {"E", "RESIDENT", FieldKind::Integer},   {"F", "CODEPAYS"},
        {"G", "DEVISE"},                         {"H", "NOMBENEFICIAIRE"},
        {"I", "ADRESSE"},                        {"J", "ACTIVITE"},
        {"K", "DATENAISSANCE", FieldKind::Date}, {"L", "TELEPHONE"},
        {"M", "EMAIL"},
    };
}

Result<int> importThirdPartiesFromSpreadsheet(const db::Database& db, const QString& path)
{
    // Reads the file from row kThirdPartySpreadsheetFirstRow on, putting each lettered column into
    // its TIERS field, and returns the result of importFile.
    return imports::importFile(db, path,
                               imports::importByLetters(QStringLiteral("TIERS"),
                                                        thirdPartySpreadsheetColumns(),
                                                        kThirdPartySpreadsheetFirstRow));
}

} // namespace vk::reference

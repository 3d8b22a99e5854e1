/*
 * Imports withholding types from another database file into TYPERETENUE by upserting each source
 * row on NUMEROTYPE. The source types are read in number order through a second attachment, which
 * is closed at once. Local columns are then matched by name to the source result, and one UPDATE
 * OR INSERT … MATCHING statement is built and run row by row inside runAtomically. The numbers
 * present before the write decide whether each row counts as updated or added.
 */
#include "type_import.h"

#include <QSet>
#include <QStringList>

namespace vk::reference {

namespace {

const QString kSelectTypes = QStringLiteral("SELECT * FROM TYPERETENUE ORDER BY NUMEROTYPE");

} // namespace

Result<TypeImportCounts> importWithholdingTypes(const db::Database& db,
                                                const QString& sourcePath,
                                                const db::AttachOptions& options)
{
    // A blank path is refused before any attachment is tried.
    if (sourcePath.trimmed().isEmpty())
        return Error::of(QStringLiteral("Choisissez la base d'origine de la mise à jour."));
    auto source = db::Database::attach(sourcePath.trimmed(), options);
    if (!source)
        return source.error().withContext(
            QStringLiteral("La base « %1 » ne peut pas être ouverte").arg(sourcePath));
    // The rows are read before the attachment closes; everything below uses only imported, so a
    // failed close is ignored.
    auto imported = source->query(kSelectTypes);
    (void)source->close();
    if (!imported)
        return imported.error().withContext(
            QStringLiteral("Les types de retenues de « %1 » ne peuvent pas être lus")
                .arg(sourcePath));

    // Columns are matched by name, so a base of an older layout fills what it has.
    // The columns alone: the statement is prepared, never run.
    auto here = db.prepare(QStringLiteral("SELECT * FROM TYPERETENUE"));
    if (!here)
        return here.error();
    // columns and sourceIndex stay parallel: entry i is a local column and the position of the
    // same-named source column. For example, a source without DESIGNATION gives columns
    // NUMEROTYPE, TAUX.
    QStringList columns;
    std::vector<int> sourceIndex;
    for (const db::ColumnInfo& c : here->columns()) {
        const int i = imported->indexOf(c.name);
        if (i < 0)
            continue;
        columns << c.name;
        sourceIndex.push_back(i);
    }
    // Without NUMEROTYPE the MATCHING clause has nothing to match on.
    if (!columns.contains(QStringLiteral("NUMEROTYPE")))
        return Error::of(QStringLiteral("La base « %1 » n'a pas de numéros de types.")
                             .arg(sourcePath));

    auto numbers = db.query(QStringLiteral("SELECT NUMEROTYPE FROM TYPERETENUE"));
    if (!numbers)
        return numbers.error();
    // This is a snapshot taken before writing and never updated in the loop, so a new number
    // appearing twice in the source counts as added twice.
    QSet<qlonglong> existing;
    for (const db::Row& r : numbers->rows)
        existing.insert(r[0].toLongLong());

    QStringList markers;
    for (int i = 0; i < columns.size(); ++i)
        markers << QStringLiteral(":c%1").arg(i);
    // With columns NUMEROTYPE, TAUX this reads "… (NUMEROTYPE, TAUX) VALUES (:c0, :c1) MATCHING
    // (NUMEROTYPE)".
    const QString upsert =
        QStringLiteral("UPDATE OR INSERT INTO TYPERETENUE (%1) VALUES (%2) MATCHING (NUMEROTYPE)")
            .arg(columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));

    TypeImportCounts counts;
    Status written = db.runAtomically([&]() -> Status {
        auto statement = db.prepare(upsert);
        if (!statement)
            return statement.error();
        const int numberAt = int(columns.indexOf(QStringLiteral("NUMEROTYPE")));
        for (const db::Row& row : imported->rows) {
            // Clearing the bindings first means no value from the previous row stays bound.
            statement->clearBindings();
            for (int i = 0; i < columns.size(); ++i)
                statement->bind(QStringLiteral("c%1").arg(i), row[size_t(sourceIndex[size_t(i)])]);
            const QVariant number = row[size_t(sourceIndex[size_t(numberAt)])];
            if (auto r = statement->execute(); !r)
                return r.error().withContext(
                    QStringLiteral("Type %1 refusé").arg(number.toString()));
            existing.contains(number.toLongLong()) ? ++counts.updated : ++counts.added;
        }
        return {};
    });
    if (!written)
        return written.error().withContext(
            QStringLiteral("Aucun type de retenue n'a été importé"));
    return counts;
}

} // namespace vk::reference

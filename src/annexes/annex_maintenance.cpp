/*
 * Copies an annex's rows from the previous exercise, clears the rows of one company and exercise,
 * and builds the search condition that a register and the clearing both append to the
 * company-and-exercise filter. Both changing operations first look up the annex's rules. They then
 * run all their SQL inside one db.runAtomically call, together with a history::recordBatch entry,
 * so an error returned from the lambda ends the whole unit. The row counts they return are counted
 * inside that unit and returned only when it succeeds.
 */
#include "annex_maintenance.h"

#include "history.h"

#include "annex_row.h"
#include "table_rules.h"

#include <QSet>

namespace vk::annexes {

namespace {

// Turns an annex number that annexRules does not know (anything but 1 to 7) into an error message
// instead of a null pointer.
Result<const AnnexRules*> rulesOf(int annex)
{
    const AnnexRules* rules = annexRules(annex);
    if (!rules)
        return Error::of(QStringLiteral("Annexe inconnue : %1 (de 1 à 7).").arg(annex));
    return rules;
}

// The filter every statement here starts with. The company column differs by annex, so it goes
// into the text, while company and exercise stay parameters named :company and :exercise.
QString companyAndExercise(const AnnexRules& rules)
{
    return QStringLiteral(" WHERE %1 = :company AND EXERCICE = :exercise")
        .arg(rules.companyColumn());
}

} // namespace

Result<SearchCondition> searchCondition(const db::Database& db, const AnnexRules& rules,
                                        const RegisterSearch& search)
{
    // An empty prefix gives an empty condition before the column is checked, so an unknown column
    // with no prefix is not an error.
    if (search.prefix.isEmpty())
        return SearchCondition{};
    const QString column = search.column.toUpper();
    // The column name goes into the SQL text: only the annex's own search columns do.
    if (!rules.isSearchable(column))
        return Error::of(QStringLiteral("La colonne « %1 » n'est pas une colonne de recherche "
                                        "de l'%2.")
                             .arg(search.column, rules.name()));
    // WHERE 1 = 0 returns no rows but still describes the column, which tells whether it is text.
    auto probe = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                                .arg(column, rules.table()));
    if (!probe)
        return probe.error();
    // Non-text columns are cast to text so the prefix compares digits: searching NUMEROORDRE for
    // 12 gives " AND CAST(NUMEROORDRE AS VARCHAR(40)) STARTING WITH :prefix", which matches 12,
    // 120 and 1234.
    const bool isText = !probe->columns().empty() && probe->columns().front().isText();
    // STARTING WITH is LIKE 'prefix%' without wildcards in the typed text.
    const QString operand =
        isText ? column : QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(column);
    return SearchCondition{QStringLiteral(" AND %1 STARTING WITH :prefix").arg(operand),
                           {{QStringLiteral("prefix"), search.prefix}}};
}

Result<int> copyPreviousExercise(const db::Database& db, int annex, const QString& company,
                                 const QString& exercise)
{
    auto found = rulesOf(annex);
    if (!found)
        return found.error();
    const AnnexRules& rules = **found;
    bool ok = false;
    // The exercise must read as a whole number after trimming: " 2023 " gives year 2023, so the
    // copy reads exercise "2022" and writes "2023".
    const int year = exercise.trimmed().toInt(&ok);
    if (!ok)
        return Error::of(QStringLiteral("Exercice invalide : « %1 ».").arg(exercise));
    const QString previous = QString::number(year - 1);
    const QString exerciseText = exercise.trimmed();
    int copied = 0;

    history::BatchMark batch(db);
    Status s = db.runAtomically([&]() -> Status {
        // The order numbers already used in the target exercise are read before anything is
        // inserted, so a clash is found on the first copied row that has one.
        auto taken = db.query(QStringLiteral("SELECT NUMEROORDRE FROM %1").arg(rules.table())
                                  + companyAndExercise(rules),
                              {{QStringLiteral("company"), company},
                               {QStringLiteral("exercise"), exerciseText}});
        if (!taken)
            return taken.error();
        QSet<qlonglong> used;
        for (const db::Row& r : taken->rows)
            used.insert(r.front().toLongLong());

        auto select = db.prepare(QStringLiteral("SELECT * FROM %1").arg(rules.table())
                                 + companyAndExercise(rules)
                                 + QStringLiteral(" ORDER BY NUMEROORDRE"));
        if (!select)
            return select.error();
        select->bind(QStringLiteral("company"), company).bind(QStringLiteral("exercise"), previous);
        auto cursor = select->open();
        if (!cursor)
            return cursor.error();
        // The index and the INSERT column list both come from the same cursor columns, so
        // placeholder :cN and bindAt(N) both refer to column N of the fetched row.
        const ColumnIndex index(cursor->columns());
        QStringList columns;
        QStringList markers;
        for (const db::ColumnInfo& c : cursor->columns()) {
            columns << c.name;
            markers << QStringLiteral(":c%1").arg(markers.size());
        }
        auto insert = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(rules.table(), columns.join(u','), markers.join(u',')));
        if (!insert)
            return insert.error();
        const auto& postIfNull = data::rulesFor(rules.table()).postIfNull;

        // An error returned from this callback stops the loop and, through VK_TRY, leaves the
        // atomic unit with that error, so the rows already inserted go with it.
        VK_TRY(db::forEachRow(*cursor, [&](db::Row& row) -> Status {
            BufferRow access(index, row);
            const QVariant number = access.value(QStringLiteral("NUMEROORDRE"));
            if (used.contains(number.toLongLong()))
                return Error::of(QStringLiteral("L'%1 de l'exercice %2 a déjà une ligne N° %3 : "
                                                "rien n'a été copié de l'exercice %4.")
                                     .arg(rules.name(), exerciseText, number.toString(),
                                          previous));
            // The fetched row is edited in place through BufferRow, so the values bound below are
            // the changed ones.
            access.setValue(QStringLiteral("EXERCICE"), exerciseText);
            if (annex == 1) {
                // Last year's other withholdings do not carry over.
                access.setValue(QStringLiteral("CONTRIBUTIONE2020"), 0.0);
                access.setValue(annexIDeductedColumn, 0.0);
            }
            // Fills the blanks the table's rules add on a save through a dataset, since this
            // INSERT is run directly on the database.
            for (const data::ColumnValue& cv : postIfNull)
                if (data::isBlank(access.value(cv.column)))
                    access.setValue(cv.column, cv.value);
            for (size_t i = 0; i < row.size(); ++i)
                insert->bindAt(int(i), row[i]);
            if (auto done = insert->execute(); !done)
                return done.error().withContext(
                    QStringLiteral("Copie de l'exercice %1 dans l'%2 interrompue à la ligne "
                                   "N° %3 (rien n'a été copié)")
                        .arg(previous, rules.name(), number.toString()));
            ++copied;
            return {};
        }));
        // The history entry is written inside the same unit, so it is kept only when the copy is.
        return history::recordBatch(db, {rules.table(), company, exerciseText,
                                         QStringLiteral("Copie de l'exercice %1 : %2")
                                             .arg(previous, history::rowCount(copied))});
    });
    if (!s)
        return s.error();
    return copied;
}

Result<int> clearAnnex(const db::Database& db, int annex, const QString& company,
                       const QString& exercise, const std::optional<RegisterSearch>& search)
{
    auto found = rulesOf(annex);
    if (!found)
        return found.error();
    const AnnexRules& rules = **found;
    SearchCondition condition;
    if (search) {
        auto c = searchCondition(db, rules, *search);
        if (!c)
            return c.error();
        condition = *c;
    }
    QVariantMap params = condition.params;
    params.insert(QStringLiteral("company"), company);
    params.insert(QStringLiteral("exercise"), exercise);
    const QString where = companyAndExercise(rules) + condition.sql;
    int deleted = 0;
    history::BatchMark batch(db);
    Status s = db.runAtomically([&]() -> Status {
        // Counting and deleting run in one unit with the same WHERE text and parameters, so the
        // count returned is the number of rows the DELETE removed.
        auto count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(rules.table())
                                   + where,
                               params);
        if (!count)
            return count.error();
        deleted = count->toInt();
        VK_TRY(db.execute(QStringLiteral("DELETE FROM %1").arg(rules.table()) + where, params));
        return history::recordBatch(db, {rules.table(), company, exercise,
                                         QStringLiteral("Effacement : %1")
                                             .arg(history::rowCount(deleted))});
    });
    if (!s)
        return s.error().withContext(
            QStringLiteral("Effacement de l'%1 impossible").arg(rules.name()));
    return deleted;
}

} // namespace vk::annexes

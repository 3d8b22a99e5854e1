#include "annex_verification.h"

#include "history.h"

#include "annex_row.h"
#include "annex_rules.h"

namespace vk::annexes {

namespace {

QString rowLabel(const db::Row& row, int numberIndex)
{
    return numberIndex < 0 ? QStringLiteral("?") : row[size_t(numberIndex)].toString();
}

Error failedAt(const AnnexRules& rules, const QString& number, const Error& e)
{
    return e.withContext(QStringLiteral("Vérification de l'%1 interrompue à la ligne N° %2 "
                                        "(aucune ligne de l'annexe n'a été modifiée)")
                             .arg(rules.name(), number));
}

} // namespace

Result<VerificationSummary> runVerification(const db::Database& db, int annex,
                                            const QString& company, const QString& exercise,
                                            const VerifiedRowVisitor& visit,
                                            const TaskControl* control)
{
    const AnnexRules* rules = annexRules(annex);
    if (!rules)
        return Error::of(QStringLiteral("Annexe inconnue : %1 (de 1 à 7).").arg(annex));
    VerificationSummary summary;
    summary.annex = annex;

    // One pass: the rows are read by one cursor, normalised by the same rules as the edit
    // window, and the rows that changed are written back by one prepared statement.
    // A batch: the history keeps one summary instead of the changed rows.
    history::BatchMark batch(db);
    Status s = db.runAtomically([&]() -> Status {
        const QString key = QStringLiteral(" WHERE %1 = :company AND EXERCICE = :exercise")
                                .arg(rules->companyColumn());
        auto select = db.prepare(QStringLiteral("SELECT * FROM %1").arg(rules->table()) + key
                                 + QStringLiteral(" ORDER BY NUMEROORDRE"));
        if (!select)
            return select.error();
        select->bind(QStringLiteral("company"), company).bind(QStringLiteral("exercise"), exercise);
        auto cursor = select->open();
        if (!cursor)
            return cursor.error();
        const ColumnIndex index(cursor->columns());
        const int numberIndex = index.indexOf(QStringLiteral("NUMEROORDRE"));

        // Only the columns the rules may change, among those the table has.
        std::vector<int> written;
        QStringList assignments;
        for (const QString& column : rules->verifiedColumns()) {
            const int i = index.indexOf(column);
            if (i < 0)
                continue;
            written.push_back(i);
            assignments << QStringLiteral("%1 = :v%2").arg(column).arg(written.size());
        }
        // A visitor sees a changed row as the engine stored it (numeric scales, widths).
        QStringList returned;
        if (visit)
            for (const db::ColumnInfo& c : cursor->columns())
                returned << c.name;
        auto update = db.prepare(QStringLiteral("UPDATE %1 SET ").arg(rules->table())
                                 + assignments.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE %1 = :company AND EXERCICE = :exercise "
                                                  "AND NUMEROORDRE = :number")
                                       .arg(rules->companyColumn())
                                 + (returned.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" RETURNING ")
                                              + returned.join(QStringLiteral(", "))));
        if (!update)
            return update.error();
        const int keyParameter = int(written.size());

        VK_TRY(db::forEachRow(*cursor, [&](db::Row& row) -> Status {
            if (control && (summary.rows & 1023) == 0)
                VK_TRY(control->checkCancelled());
            ++summary.rows;
            BufferRow access(index, row);
            if (Status v = rules->verifyRow(access); !v)
                return failedAt(*rules, rowLabel(row, numberIndex), v.error());
            if (!access.changed()) {
                if (visit)
                    visit(cursor->columns(), row);
                return {};
            }
            for (size_t w = 0; w < written.size(); ++w)
                update->bindAt(int(w), row[size_t(written[w])]);
            update->bindAt(keyParameter, company);
            update->bindAt(keyParameter + 1, exercise);
            update->bindAt(keyParameter + 2, row[size_t(numberIndex)]);
            auto done = update->execute();
            if (!done)
                return failedAt(*rules, rowLabel(row, numberIndex), done.error());
            ++summary.changedRows;
            if (visit)
                visit(cursor->columns(), done->size() == row.size() ? *done : row);
            return {};
        }));
        return history::recordBatch(
            db, {rules->table(), company, exercise,
                 QStringLiteral("Vérification de l'%1 : lignes lues %2, modifiées %3")
                     .arg(rules->name())
                     .arg(summary.rows)
                     .arg(summary.changedRows)});
    });
    if (!s)
        return s.error();
    return summary;
}

Status verifyAnnex(const db::Database& db, int annex, const QString& company,
                   const QString& exercise)
{
    auto summary = runVerification(db, annex, company, exercise);
    if (!summary)
        return summary.error();
    return {};
}

Status verifyAllAnnexes(const db::Database& db, const QString& company, const QString& exercise)
{
    for (int annex = 1; annex <= 7; ++annex)
        VK_TRY(verifyAnnex(db, annex, company, exercise));
    return {};
}

QString verificationFinishedMessage() { return QStringLiteral("Vérification Terminée"); }

} // namespace vk::annexes

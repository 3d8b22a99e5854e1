/*
 * Streams the stored rows of one annex for one company and exercise to a visitor, fetching one row
 * at a time so the table is never held whole. An error from the prepare, the open or any fetch is
 * returned at once. An optional task control can stop the read between rows.
 */
#include "annex_rows.h"

#include "filing_format.h"

namespace vk::filing {

Status readAnnexRows(const db::Database& db, int annex, const QString& company,
                     const QString& exercise, const annexes::VerifiedRowVisitor& visit,
                     const QString& columns, const TaskControl* control)
{
    auto select = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :c AND EXERCICE = :e "
                                            "ORDER BY NUMEROORDRE")
                                 .arg(columns, annexTable(annex), annexCompanyColumn(annex)));
    if (!select)
        return select.error();
    select->bind(QStringLiteral("c"), company).bind(QStringLiteral("e"), exercise);
    auto cursor = select->open();
    if (!cursor)
        return cursor.error();
    // Cancellation is checked before rows 0, 1024, 2048 and so on, not before every fetch.
    for (qint64 n = 0;; ++n) {
        if (control && (n & 1023) == 0)
            VK_TRY(control->checkCancelled());
        auto row = cursor->fetch();
        if (!row)
            return row.error();
        // An empty fetched row marks the end of the cursor and is the only way this loop ends with
        // success.
        if (!row->has_value())
            return {};
        visit(cursor->columns(), **row);
    }
}

} // namespace vk::filing

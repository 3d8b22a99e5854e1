#pragma once

#include "database.h"
#include "dataset.h"
#include "result.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vk::monthly {

// The amounts of one operation (DETAILLIGNE) that depend on each other. Rates are percentages.
struct OperationAmounts {
    double montantHT = 0;
    double tauxTVA = 0;
    double montantTVA = 0;
    double montantTTC = 0;
    double tauxRS = 0;
    double montantRS = 0;
    double montantNetServi = 0;
    double montantTTCDevise = 0;
    double montantRSDevise = 0;
    double montantNetDevise = 0;
    double tauxTaxeAdd = 0;
    double montantTaxe = 0;
};

// Recomputes, after `changedColumn` (a DETAILLIGNE column name) changed, every amount that
// depends on it, cascading as the operation window does. No rounding: the file writer
// rounds to millimes. The additional tax is taken on the amount in currency and the net
// amount in dinars does not deduct it. Returns the recomputed columns (none when the column
// drives nothing).
QStringList recomputeAmounts(OperationAmounts& amounts, const QString& changedColumn);

// Same on the operation being edited in a dataset over DETAILLIGNE (put in edit first);
// only the recomputed columns are written. Calls made while a recomputation is running
// (the dataset's own valueChanged signals) return at once.
Status recomputeOperation(data::Dataset& operation, const QString& changedColumn);

// An operation code chosen in the pick-list: TYPERS and, when the code has a rate, TAUXRS
// (rounded to 4 decimals), then the amounts that follow from the rate.
Status applyOperationCode(data::Dataset& operation, const QString& code, const QVariant& rate);
// An additional tax chosen in the pick-list: CODETAXEADD, TAUXTAXEADD and the tax amount.
Status applyAdditionalTax(data::Dataset& operation, const QString& code, const QVariant& rate);

// Sums of the operations of one certificate line, as stored in its nine total columns.
struct LineTotals {
    double montantHT = 0;
    double montantTVA = 0;
    double montantTTC = 0;
    double montantRS = 0;
    double montantTaxe = 0;
    double montantNetServi = 0;
    double montantTTCDevise = 0;
    double montantRSDevise = 0;
    double montantNetDevise = 0;
};

// Zeros for a line without operations.
Result<LineTotals> computeLineTotals(const db::Database& db, int declaration, int line);
// Rewrites the stored totals of a line from its operations.
Status storeLineTotals(const db::Database& db, int declaration, int line);
// Rewrites the totals of the current row of a dataset over LIGNEDECLARATON and saves it, so
// that a window holding the line does not later save stale totals back over the new ones.
Status refreshLineTotals(data::Dataset& line);

// Keeps the totals of the line equal to its operations each time `operations` (a dataset
// over DETAILLIGNE) saves one. `line` must outlive `operations`.
void keepLineTotals(data::Dataset& operations, data::Dataset& line);
// Deletes the current operation and rewrites the totals of its line at once.
Status removeOperation(data::Dataset& operations, data::Dataset& line);

} // namespace vk::monthly

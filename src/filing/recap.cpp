/*
 * Builds, stores, reads and corrects the recap table of a company's exercise. computeRecap feeds
 * the rows of the seven annexes into a RecapSums and turns each type row's base and withheld sums
 * into filed text. It adds a total row that sums the filed withholdings, then empties
 * TABLEAURECAPITULATIF inside one runAtomically unit, inserts the rows and copies each type's
 * totals into TYPERETENUE. Every amount is checked before that unit starts, so a refused sum
 * writes nothing, and a negative one is traced through the same recap rules to the first annex row
 * at fault. Corrections rewrite one type row and recompute the total row: applyCorrection does
 * this on lines in memory, and correctRecapLine does it on the stored table after reading it back.
 */
#include "recap.h"

#include "annex_rows.h"
#include "filing_format.h"
#include "recap_sums.h"
#include "formats.h"

#include <QStringList>

#include <algorithm>

namespace vk::filing {

namespace {

QVariantMap keyParams(const QString& company, const QString& exercise)
{
    return {{QStringLiteral("c"), company}, {QStringLiteral("e"), exercise}};
}

// Each annex table names its company column differently, so the key filter is built per annex. It
// expects the :c and :e parameters that keyParams supplies.
QString keyCondition(int annex)
{
    return QStringLiteral("%1 = :c AND EXERCICE = :e").arg(annexCompanyColumn(annex));
}

// The type catalogue's share of the recap: each row's code and reserved zone.
struct Computation {
    // Both vectors have totalRow() + 1 slots and are indexed by recap row number, so slot 0 is
    // never used.
    std::vector<QString> codes;      // slot n: fiscal code of the n-th type
    std::vector<QString> zones;      // slot n: reserved zone
};

// Fills slots from 1 upward with the catalogue in NUMEROTYPE order. The n-th type by number
// therefore lands on recap row n, whatever its NUMEROTYPE value is.
Status readCatalogue(const db::Database& db, const FilingFormat& format, Computation& c)
{
    const size_t slotCount = size_t(format.totalRow()) + 1;
    c.codes.assign(slotCount, QString());
    // A slot that no catalogue row reaches keeps a blank code and the zone 00000.
    c.zones.assign(slotCount, QStringLiteral("00000"));
    auto types = db.query(QStringLiteral("SELECT CODEFISCAL, ZONERESERVEE, ZONERESERVEESPACE "
                                         "FROM TYPERETENUE ORDER BY NUMEROTYPE"));
    if (!types)
        return types.error();
    size_t slot = 1;
    for (const db::Row& row : types->rows) {
        // Catalogue rows beyond recapTypeCount have no recap row and are skipped.
        if (slot > size_t(format.recapTypeCount))
            break;
        c.codes[slot] = row[0].toString();
        // A ZONERESERVEESPACE of O asks for a zone of five spaces in place of ZONERESERVEE.
        c.zones[slot] = row[2].toString() == QLatin1String("O") ? QStringLiteral("     ")
                                                               : row[1].toString();
        ++slot;
    }
    // The slot after the last one filled gets the total row's code 999 and a blank zone. With a
    // full catalogue that is slot recapTypeCount + 1.
    c.codes[slot] = QStringLiteral("999");
    c.zones[slot] = QStringLiteral("     ");
    return {};
}

// The first annex row with a negative amount among those summed into a recap row.
QString negativeSource(const db::Database& db, const FilingFormat& format, int recapRow,
                       bool base, const QVariantMap& params)
{
    // One place a recap row's amount is summed from: the annex, its row filter as SQL text, and
    // the amount column.
    struct Source {
        int annex;
        QString condition;
        QString column;
    };
    std::vector<Source> sources;
    // The rule's condition text goes into the WHERE clause exactly as RecapSums parses it. Rules
    // with no column for the amount asked are skipped, so a base that stays blank has no source.
    for (const RecapRule& r : format.recapRules)
        if (r.row == recapRow && (base ? r.base : r.withheld))
            sources.push_back({r.annex, QLatin1String(r.condition),
                               QLatin1String(base ? r.base : r.withheld)});
    // Annex VII rows reach a recap row through their NUMERORECAP, and are searched after the
    // rules.
    sources.push_back({7, QStringLiteral("NUMERORECAP = %1").arg(recapRow),
                       base ? QStringLiteral("MONTANTPAYES") : QStringLiteral("RETENUALASOURCE")});
    for (const Source& s : sources) {
        // FIRST 1 with ORDER BY NUMEROORDRE gives the lowest order number that carries a negative
        // amount.
        auto found = db.query(QStringLiteral("SELECT FIRST 1 NUMEROORDRE, %1 FROM %2 WHERE %3 "
                                             "AND (%4) AND %1 < 0 ORDER BY NUMEROORDRE")
                                  .arg(s.column, annexTable(s.annex), keyCondition(s.annex),
                                       s.condition),
                              params);
        // A failed query is passed over like an empty one. When no source is found, the caller's
        // message simply has no prefix.
        if (found && !found->rows.empty())
            return QStringLiteral("%1, N° d'ordre %2, colonne %3 : montant négatif (%4)")
                .arg(annexName(s.annex), found->rows[0][0].toString(), s.column,
                     formatAmount(found->rows[0][1].toDouble()));
    }
    return {};
}

// Turns one summed amount into filed text, or returns an error naming the recap row and whether it
// is the base or the withholding. An unfileable sum is shown through its dinars total, because its
// millimes stopped being added once it became unfileable.
Result<QString> recapAmount(const db::Database& db, const FilingFormat& format, int row,
                            bool base, const RecapSum& sum, const QVariantMap& params)
{
    const QString what = base ? QStringLiteral("la base") : QStringLiteral("la retenue");
    if (!sum.fileable || sum.millimes > kMaxFieldMillimes)
        return Error::of(QStringLiteral("Tableau récapitulatif, ligne %1 : %2 (%3) dépasse les "
                                        "15 chiffres du fichier de déclaration.")
                             .arg(row)
                             .arg(what, formatAmount(sum.fileable
                                                         ? domain::dinarsOf(sum.millimes)
                                                         : sum.dinars)));
    // A negative sum also looks up the first negative annex row, so the message points at the row
    // to fix.
    if (sum.millimes < 0) {
        const QString source = negativeSource(db, format, row, base, params);
        return Error::of(QStringLiteral("%1Tableau récapitulatif, ligne %2 : %3 est négative "
                                        "(%4), le fichier de déclaration n'admet pas de "
                                        "montant négatif.")
                             .arg(source.isEmpty() ? QString() : source + QStringLiteral(" ; "))
                             .arg(row)
                             .arg(what, formatAmount(domain::dinarsOf(sum.millimes))));
    }
    return millimesText(sum.millimes);
}

// Reads a stored zone back as integer millimes. A blank zone (for example a blank base) or
// unreadable text gives nullopt, which the callers count as 0.
std::optional<qint64> storedMillimes(const QString& zone)
{
    if (zone.trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 v = zone.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Each type's totals in TYPERETENUE follow the recap row of the same number. The total row
// (the last) is no type's, and types beyond the recap's rows (type 49 in a recap of 48
// types) had nothing in this computation.
Status storeTypeTotals(const db::Database& db, const std::vector<RecapLine>& rows)
{
    // rows.back() is used below, so an empty recap stores nothing.
    if (rows.empty())
        return {};
    auto update = db.prepare(QStringLiteral("UPDATE TYPERETENUE SET TOTALBASE = :b, "
                                            "TOTALRETENUE = :r WHERE NUMEROTYPE = :n"));
    if (!update)
        return update.error();
    // Stopping one short leaves out the total row. The totals are stored in dinars, so a ZONE4
    // holding 1234500 stores 1234.5.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const RecapLine& r = rows[i];
        update->bind(QStringLiteral("b"), double(storedMillimes(r.zone2).value_or(0)) / 1000.0);
        update->bind(QStringLiteral("r"), double(storedMillimes(r.zone4).value_or(0)) / 1000.0);
        update->bind(QStringLiteral("n"), r.ordre);
        VK_TRY(update->execute());
    }
    // Zeroes every type numbered from the total row's ORDRE upward, so no total from an earlier
    // computation stays on types the recap no longer covers.
    return db.execute(QStringLiteral("UPDATE TYPERETENUE SET TOTALBASE = 0, TOTALRETENUE = 0 "
                                     "WHERE NUMEROTYPE >= :n"),
                      {{QStringLiteral("n"), rows.back().ordre}});
}

// The stored recap in ORDRE order, so its last line is the total row as computeRecap writes it.
Result<std::vector<RecapLine>> readRecapLines(const db::Database& db)
{
    auto rows = db.query(QStringLiteral("SELECT ORDRE, ZONE1, ZONE2, ZONE3, ZONE4 FROM "
                                        "TABLEAURECAPITULATIF ORDER BY ORDRE"));
    if (!rows)
        return rows.error();
    std::vector<RecapLine> out;
    for (const db::Row& r : rows->rows)
        out.push_back({r[0].toInt(), r[1].toString(), r[2].toString(), r[3].toString(),
                       r[4].toString()});
    return out;
}

} // namespace

Result<RecapComputation> computeRecap(const db::Database& db, const QString& company,
                                      const QString& exercise)
{
    const FilingFormat& format = filingFormatFor(exercise.toInt());
    RecapSums sums(format);
    for (int annex = 1; annex <= 7; ++annex) {
        auto add = [&](const std::vector<db::ColumnInfo>& columns, const db::Row& row) {
            sums.add(annex, columns, row);
        };
        // Each annex is read with just the columns its recap rules need. A read error on any annex
        // stops the computation before the recap is touched.
        VK_TRY(readAnnexRows(db, annex, company, exercise, add,
                             RecapSums::columnsFor(format, annex)));
    }
    return computeRecap(db, company, exercise, sums);
}

Result<RecapComputation> computeRecap(const db::Database& db, const QString& company,
                                      const QString& exercise, const RecapSums& sums)
{
    const FilingFormat& format = sums.format();
    const QVariantMap params = keyParams(company, exercise);
    // Rule compile failures and the Annex IV kind check surface here, before any amount is
    // formatted.
    VK_TRY(sums.check());
    Computation c;
    VK_TRY(readCatalogue(db, format, c));

    std::vector<RecapLine> rows;
    qint64 total = 0;
    const QString blank15(15, u' ');
    for (int n = 1; n <= format.recapTypeCount; ++n) {
        // Rows listed in blankBaseRows file 15 spaces as their base, and their base sum is not
        // checked.
        const bool blankBase = std::find(format.blankBaseRows.begin(), format.blankBaseRows.end(),
                                         n) != format.blankBaseRows.end();
        auto base = blankBase ? Result<QString>(blank15)
                              : recapAmount(db, format, n, true, sums.base(n), params);
        if (!base)
            return base.error();
        auto withheld = recapAmount(db, format, n, false, sums.withheld(n), params);
        if (!withheld)
            return withheld.error();
        // The total is the sum of the rows as filed, so that it always adds up.
        total += withheld->toLongLong();
        // The code and reserved zone come from the catalogue slot with the same row number.
        rows.push_back({n, c.codes[size_t(n)], *base, c.zones[size_t(n)], *withheld});
    }
    // Each row fits in 15 digits, but their sum may not; two rows both at kMaxFieldMillimes
    // already exceed it.
    if (total > kMaxFieldMillimes)
        return Error::of(QStringLiteral("Tableau récapitulatif, ligne total : le total des "
                                        "retenues dépasse les 15 chiffres du fichier de "
                                        "déclaration."));
    rows.push_back({format.totalRow(), QStringLiteral("999"), blank15, QStringLiteral("     "),
                    millimesText(total)});

    // Everything before this point only reads. Emptying the table, inserting every row and
    // updating the TYPERETENUE totals happen together in one runAtomically unit.
    VK_TRY(db.runAtomically([&]() -> Status {
        VK_TRY(db.execute(QStringLiteral("EXECUTE PROCEDURE EFFACERRECAP")));
        auto insert = db.prepare(QStringLiteral("INSERT INTO TABLEAURECAPITULATIF (ORDRE, ZONE1, "
                                                "ZONE2, ZONE3, ZONE4) VALUES (:o, :z1, :z2, :z3, "
                                                ":z4)"));
        if (!insert)
            return insert.error();
        for (const RecapLine& r : rows) {
            insert->bind(QStringLiteral("o"), r.ordre);
            insert->bind(QStringLiteral("z1"), r.zone1);
            insert->bind(QStringLiteral("z2"), r.zone2);
            insert->bind(QStringLiteral("z3"), r.zone3);
            insert->bind(QStringLiteral("z4"), r.zone4);
            VK_TRY(insert->execute());
        }
        return storeTypeTotals(db, rows);
    }));
    return RecapComputation{sums.present(), std::move(rows)};
}

// The left join by ORDRE = NUMEROTYPE gives an empty label to a row that no type shares a number
// with.
Result<std::vector<RecapRow>> readRecapRows(const db::Database& db)
{
    auto rows = db.query(QStringLiteral("SELECT R.ORDRE, R.ZONE1, R.ZONE2, R.ZONE3, R.ZONE4, "
                                        "T.DESIGNATION FROM TABLEAURECAPITULATIF R LEFT JOIN "
                                        "TYPERETENUE T ON T.NUMEROTYPE = R.ORDRE "
                                        "ORDER BY R.ORDRE"));
    if (!rows)
        return rows.error();
    // A blank zone becomes nullopt, so the window can tell a blank base from zero. ZONE3 is in
    // hundredths (1500 gives 15) and the amounts are in millimes (1234500 gives 1234.5).
    auto scaled = [](const QString& zone, double divisor) -> std::optional<double> {
        if (zone.trimmed().isEmpty())
            return std::nullopt;
        bool ok = false;
        const double v = zone.trimmed().toDouble(&ok);
        return ok ? std::optional<double>(v / divisor) : std::nullopt;
    };
    std::vector<RecapRow> out;
    out.reserve(rows->rows.size());
    for (const db::Row& r : rows->rows) {
        RecapRow row;
        row.ordre = r[0].toInt();
        row.zone1 = r[1].toString();
        row.zone2 = r[2].toString();
        row.zone3 = r[3].toString();
        row.zone4 = r[4].toString();
        row.label = r[5].toString();
        row.montantsbrut = scaled(row.zone2, 1000.0);
        row.taux = scaled(row.zone3, 100.0);
        row.retenues = scaled(row.zone4, 1000.0);
        out.push_back(std::move(row));
    }
    // The total row bears no type's label, even when a type has its number.
    if (!out.empty() && out.back().zone1 == QLatin1String("999"))
        out.back().label.clear();
    return out;
}

// Both amounts are validated before the lines are looked at. Nothing in lines changes until the
// new total is known to fit, so any error leaves the lines as they were.
Status applyCorrection(std::vector<RecapLine>& lines, const RecapCorrection& correction)
{
    // Converts dinars to filed millimes text. It refuses an amount that millimesOf cannot convert,
    // a negative amount and one over 15 digits.
    auto amountText = [](double dinars, const QString& what) -> Result<QString> {
        auto m = domain::millimesOf(dinars);
        if (!m || *m < 0 || *m > kMaxFieldMillimes)
            return Error::of(QStringLiteral("%1 (%2) doit être un montant positif d'au plus 15 "
                                            "chiffres en millimes.")
                                 .arg(what, formatAmount(dinars)));
        return millimesText(*m);
    };
    // A correction without a base files a blank base of 15 spaces.
    QString zone2(15, u' ');
    if (correction.base) {
        auto text = amountText(*correction.base, QStringLiteral("Le montant brut"));
        if (!text)
            return text.error();
        zone2 = *text;
    }
    auto zone4 = amountText(correction.withheld, QStringLiteral("Le montant retenu"));
    if (!zone4)
        return zone4.error();
    if (lines.empty())
        return Error::of(QStringLiteral("Le tableau récapitulatif est vide : calculez-le "
                                        "d'abord."));
    // The last line is taken as the total row, which is where computeRecap puts it.
    RecapLine& totalLine = lines.back();
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const RecapLine& r) { return r.ordre == correction.ordre; });
    if (it == lines.end())
        return Error::of(QStringLiteral("La ligne %1 n'existe pas dans le tableau "
                                        "récapitulatif.").arg(correction.ordre));
    if (&*it == &totalLine)
        return Error::of(QStringLiteral("La ligne total ne se corrige pas : elle est la somme "
                                        "des retenues des autres lignes."));
    // The total is rebuilt from every type row, using the corrected row's new value and counting
    // blank zones as 0. For example, with rows of 100 and 200 millimes under a total of 300,
    // correcting the first to 150 gives 350.
    qint64 total = 0;
    for (const RecapLine& r : lines)
        if (&r != &totalLine)
            total += &r == &*it ? zone4->toLongLong() : storedMillimes(r.zone4).value_or(0);
    if (total > kMaxFieldMillimes)
        return Error::of(QStringLiteral("Le total des retenues dépasse les 15 chiffres du "
                                        "fichier de déclaration."));
    it->zone2 = zone2;
    it->zone4 = *zone4;
    totalLine.zone4 = millimesText(total);
    return {};
}

// Reads the stored rows, corrects them in memory, writes back only the corrected row and the total
// row, then rewrites every type's TYPERETENUE totals, all in one runAtomically unit.
Status correctRecapLine(const db::Database& db, const RecapCorrection& correction)
{
    return db.runAtomically([&]() -> Status {
        auto stored = readRecapLines(db);
        if (!stored)
            return stored.error();
        std::vector<RecapLine>& lines = *stored;
        VK_TRY(applyCorrection(lines, correction));
        auto update = db.prepare(QStringLiteral("UPDATE TABLEAURECAPITULATIF SET ZONE2 = :z2, "
                                                "ZONE4 = :z4 WHERE ORDRE = :o"));
        if (!update)
            return update.error();
        for (const RecapLine& r : lines) {
            // applyCorrection changes no other row, so only these two are updated.
            if (r.ordre != correction.ordre && &r != &lines.back())
                continue;
            update->bind(QStringLiteral("z2"), r.zone2);
            update->bind(QStringLiteral("z4"), r.zone4);
            update->bind(QStringLiteral("o"), r.ordre);
            VK_TRY(update->execute());
        }
        return storeTypeTotals(db, lines);
    });
}

Result<RecapComputation> computeCorrectedRecap(const db::Database& db, const QString& company,
                                               const QString& exercise,
                                               const std::vector<RecapCorrection>& corrections,
                                               const RecapSums* sums)
{
    auto computed = sums ? computeRecap(db, company, exercise, *sums)
                         : computeRecap(db, company, exercise);
    if (!computed)
        return computed.error();
    // Each correction goes to both the returned lines and the stored table, in the order given. A
    // later correction of the same row replaces the earlier one, and the total follows each
    // correction.
    for (const RecapCorrection& c : corrections) {
        VK_TRY(applyCorrection(computed->lines, c));
        VK_TRY(correctRecapLine(db, c));
    }
    return computed;
}

} // namespace vk::filing

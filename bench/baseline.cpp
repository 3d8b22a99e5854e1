/*
 * Produces the declaration the slow way, as a yardstick. verifyRowByRow puts each row of the seven
 * annexes in edit, runs its rules and posts it. recapRows reads every annex row into the program
 * through sumAnnex, adds the amounts into a ClientRecap, then stores the TYPERETENUE totals and
 * the TABLEAURECAPITULATIF rows one statement and one commit at a time. generateRowByRow chains
 * the two, reads the recap back from the table and builds the files, so the recap must be stored
 * before it is read; the presence flags from recapRows decide which annex files are built.
 */
#include "baseline.h"

#include "annex_row.h"
#include "annex_rules.h"
#include "dataset.h"
#include "declaration_files.h"
#include "file_set.h"
#include "filing_checks.h"
#include "filing_format.h"
#include "generation.h"
#include "money.h"
#include "recap.h"
#include "record_layout.h"

#include <QStringList>

#include <algorithm>

namespace vk::bench {

namespace {

// The names match the :code and :exercice placeholders keyCondition writes.
QVariantMap keyParams(const QString& company, const QString& exercise)
{
    return {{QStringLiteral("code"), company}, {QStringLiteral("exercice"), exercise}};
}

QString keyCondition(int annex)
{
    return QStringLiteral("%1 = :code AND EXERCICE = :exercice")
        .arg(filing::annexCompanyColumn(annex));
}

// A null amount counts as 0, so a missing value does not stop a sum.
double number(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Base and withheld are indexed by recap row number from 1, slot 0 unused; present marks which of
// the seven annexes had a row.
struct ClientRecap {
    std::vector<double> base;
    std::vector<double> withheld;
    filing::AnnexPresence present{};
};

// Every row of one annex read into the program; the engine only says which rules the row
// meets, the program adds the amounts.
Status sumAnnex(const db::Database& db, const filing::FilingFormat& format, int annex,
                const QVariantMap& params, ClientRecap& sums)
{
    // Each rule of this annex becomes a 0/1 column evaluated by the engine, kept in the same order
    // as its pointer in rules.
    std::vector<const filing::RecapRule*> rules;
    QStringList flags;
    for (const filing::RecapRule& r : format.recapRules) {
        if (r.annex != annex)
            continue;
        rules.push_back(&r);
        flags << QStringLiteral("CASE WHEN (%1) THEN 1 ELSE 0 END").arg(QLatin1String(r.condition));
    }
    const QString table = filing::annexTable(annex);
    QString columns = QStringLiteral("A.*");
    if (!flags.isEmpty())
        columns += QStringLiteral(", ") + flags.join(QStringLiteral(", "));
    auto select = db.prepare(QStringLiteral("SELECT %1 FROM %2 A WHERE %3")
                                 .arg(columns, table, keyCondition(annex)));
    if (!select)
        return select.error();
    select->bindAll(params);
    auto cursor = select->open();
    if (!cursor)
        return cursor.error();
    const annexes::ColumnIndex index(cursor->columns());
    // The flags were appended after A.*, so they are the last columns: a table of 20 columns with
    // 3 rules gives 23, the first flag at index 20.
    const int firstFlag = int(cursor->columns().size() - rules.size());
    const int recapColumn = index.indexOf(QStringLiteral("NUMERORECAP"));
    const int paid = index.indexOf(QStringLiteral("MONTANTPAYES"));
    const int withheld = index.indexOf(QStringLiteral("RETENUALASOURCE"));
    for (;;) {
        auto fetched = cursor->fetch();
        if (!fetched)
            return fetched.error();
        if (!fetched->has_value())
            break;
        const db::Row& row = **fetched;
        sums.present[size_t(annex - 1)] = true;
        // Annex 7 uses no rules: each row goes to the recap row in NUMERORECAP, and a number
        // outside 1 to recapTypeCount is ignored.
        if (annex == 7) {
            const int slot = row[size_t(recapColumn)].toInt();
            if (slot >= 1 && slot <= format.recapTypeCount) {
                sums.base[size_t(slot)] += number(row[size_t(paid)]);
                sums.withheld[size_t(slot)] += number(row[size_t(withheld)]);
            }
            continue;
        }
        // A row that meets several rules adds to each of their recap rows; a rule with no base
        // column adds only to withheld.
        for (size_t i = 0; i < rules.size(); ++i) {
            if (row[size_t(firstFlag) + i].toInt() != 1)
                continue;
            const filing::RecapRule& r = *rules[i];
            if (r.base)
                sums.base[size_t(r.row)] += number(row[size_t(index.indexOf(r.base))]);
            sums.withheld[size_t(r.row)] += number(row[size_t(index.indexOf(r.withheld))]);
        }
    }
    return {};
}

// Turns dinars into the text of a filed field; a failed conversion, a negative amount or one above
// kMaxFieldMillimes is an error.
Result<QString> filed(double dinars)
{
    auto m = domain::millimesOf(dinars);
    if (!m || *m < 0 || *m > filing::kMaxFieldMillimes)
        return Error::of(QStringLiteral("Montant impossible à déclarer : %1").arg(dinars));
    return filing::millimesText(*m);
}

Result<filing::AnnexPresence> recapRows(const db::Database& db, const QString& company,
                                        const QString& exercise)
{
    const filing::FilingFormat& format = filing::filingFormatFor(exercise.toInt());
    const QVariantMap params = keyParams(company, exercise);
    ClientRecap sums;
    sums.base.assign(size_t(format.totalRow()) + 1, 0.0);
    sums.withheld.assign(size_t(format.totalRow()) + 1, 0.0);
    for (int annex = 1; annex <= 7; ++annex)
        VK_TRY(sumAnnex(db, format, annex, params, sums));

    // The nth type in NUMEROTYPE order supplies recap row n, so the table needs at least
    // recapTypeCount types or at() throws.
    auto types = db.query(QStringLiteral("SELECT CODEFISCAL, ZONERESERVEE, ZONERESERVEESPACE "
                                         "FROM TYPERETENUE ORDER BY NUMEROTYPE"));
    if (!types)
        return types.error();
    VK_TRY(db.execute(QStringLiteral("EXECUTE PROCEDURE EFFACERRECAP")));
    VK_TRY(db.commitRetaining());
    auto insert = db.prepare(QStringLiteral("INSERT INTO TABLEAURECAPITULATIF (ORDRE, ZONE1, "
                                            "ZONE2, ZONE3, ZONE4) "
                                            "VALUES (:o, :z1, :z2, :z3, :z4)"));
    auto totals = db.prepare(QStringLiteral("UPDATE TYPERETENUE SET TOTALBASE = :b, "
                                            "TOTALRETENUE = :r WHERE NUMEROTYPE = :n"));
    if (!insert)
        return insert.error();
    if (!totals)
        return totals.error();
    qint64 total = 0;
    const QString blank15(15, u' ');
    for (int n = 1; n <= format.totalRow(); ++n) {
        // These defaults are kept by the rows past the types: code 999, five spaces of zone and a
        // base of 15 spaces.
        QString code = QStringLiteral("999"), zone = QStringLiteral("     "), base = blank15,
                withheld;
        if (n <= format.recapTypeCount) {
            const db::Row& type = types->rows.at(size_t(n - 1));
            code = type[0].toString();
            zone = type[2].toString() == QLatin1String("O") ? QStringLiteral("     ")
                                                             : type[1].toString();
            const bool blankBase = std::find(format.blankBaseRows.begin(),
                                             format.blankBaseRows.end(),
                                             n) != format.blankBaseRows.end();
            // Rows in blankBaseRows keep the blank base in the file, though TYPERETENUE still gets
            // the summed base below.
            if (!blankBase) {
                auto b = filed(sums.base[size_t(n)]);
                if (!b)
                    return b.error();
                base = *b;
            }
            auto w = filed(sums.withheld[size_t(n)]);
            if (!w)
                return w.error();
            withheld = *w;
            // The total adds the filed withheld texts, so it sums the same millimes the rows show.
            total += withheld.toLongLong();
            totals->bind(QStringLiteral("b"), sums.base[size_t(n)]);
            totals->bind(QStringLiteral("r"), sums.withheld[size_t(n)]);
            totals->bind(QStringLiteral("n"), n);
            if (auto done = totals->execute(); !done)
                return done.error();
            VK_TRY(db.commitRetaining());
        } else {
            // Rows after the types carry the total of all type rows: with 3 types and totalRow 4,
            // row 4 holds the sum of rows 1 to 3.
            withheld = filing::millimesText(total);
        }
        insert->bind(QStringLiteral("o"), n);
        insert->bind(QStringLiteral("z1"), code);
        insert->bind(QStringLiteral("z2"), base);
        insert->bind(QStringLiteral("z3"), zone);
        insert->bind(QStringLiteral("z4"), withheld);
        if (auto done = insert->execute(); !done)
            return done.error();
        VK_TRY(db.commitRetaining());
    }
    return sums.present;
}

} // namespace

// Fetches more rows whenever the loop reaches those loaded so far, and stops once none remain.
Status verifyRowByRow(const db::Database& db, const QString& company, const QString& exercise)
{
    for (int annex = 1; annex <= 7; ++annex) {
        const annexes::AnnexRules& rules = *annexes::annexRules(annex);
        data::Dataset dataset(db, rules.table());
        dataset.setSql(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY NUMEROORDRE")
                           .arg(rules.table(), keyCondition(annex)));
        dataset.setParam(QStringLiteral("code"), company);
        dataset.setParam(QStringLiteral("exercice"), exercise);
        VK_TRY(dataset.open());
        for (int r = 0;; ++r) {
            if (r >= dataset.rowCount() && dataset.canFetchMore())
                VK_TRY(dataset.fetchMore());
            if (r >= dataset.rowCount())
                break;
            dataset.setCurrent(r);
            VK_TRY(dataset.edit());
            annexes::DatasetRow row(dataset);
            VK_TRY(rules.verifyRow(row));
            // Checked after the rules so that a failure the DatasetRow recorded also stops the row
            // before post.
            VK_TRY(row.status());
            VK_TRY(dataset.post());
        }
    }
    return {};
}

Status recapInTheClient(const db::Database& db, const QString& company, const QString& exercise)
{
    auto present = recapRows(db, company, exercise);
    return present ? Status() : Status(present.error());
}

Status generateRowByRow(const db::Database& db, const QString& company, const QString& exercise,
                        const QString& directory)
{
    VK_TRY(verifyRowByRow(db, company, exercise));
    auto present = recapRows(db, company, exercise);
    if (!present)
        return present.error();
    auto declaring = filing::readDeclaringCompany(db, company, exercise);
    if (!declaring)
        return declaring.error();
    auto warnings = filing::checkBeforeFiling(db, company, exercise);
    if (!warnings)
        return warnings.error();
    // Reads back the rows recapRows just stored and copies them field by field into the lines the
    // declaration file takes.
    auto stored = filing::readRecapRows(db);
    if (!stored)
        return stored.error();
    std::vector<filing::RecapLine> lines;
    for (const filing::RecapRow& r : *stored)
        lines.push_back({r.ordre, r.zone1, r.zone2, r.zone3, r.zone4});
    const filing::FilingFormat& format = filing::filingFormatFor(exercise.toInt());
    std::vector<filing::OutputFile> files;
    auto declaration = filing::buildDeclarationFile(format, *declaring, *present, lines);
    if (!declaration)
        return declaration.error();
    files.push_back(std::move(*declaration));
    for (int annex = 1; annex <= 7; ++annex) {
        if (!(*present)[size_t(annex - 1)])
            continue;
        auto file = filing::buildAnnexFile(db, format, annex, *declaring, filing::kSpontaneous);
        if (!file)
            return file.error();
        files.push_back(std::move(*file));
    }
    return filing::writeFilesTogether(directory, files);
}

} // namespace vk::bench

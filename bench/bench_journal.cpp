// The annexes made from a year of the supplier withholding journal: 30,000 journal lines,
// each its own (third party, withholding type) group, so 30,000 annex rows numbered.

#include "annexes_from_journal.h"
#include "bench_commands.h"
#include "generator.h"
#include "random_data.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace vk::bench {

namespace {

// Prints the error's message to standard error and returns 1, the exit code every failure path of
// the journal benchmark hands back to main.
int fail(const Error& e)
{
    QTextStream(stderr) << e.message << Qt::endl;
    return 1;
}

} // namespace

int runAnnexesFromJournalBench(const Options& options)
{
    // Five timed runs unless --runs says otherwise; 15,000 certificates unless --certificates
    // does.
    const int runs = options.number(QStringLiteral("--runs"), 5);
    const int certificates = options.number(QStringLiteral("--certificates"), 15000);
    // The generated database lives in this temporary folder, which is removed with it when the
    // function returns.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("JOURNAL.gdb"));
    GeneratorSpec setup;
    setup.thirdParties = certificates;  // one third party per certificate: no group merges
    setup.forcedWrites = true;
    CompanySpec company;
    company.supplierCertificates = certificates;  // 1 to 3 lines each, 2 on average
    setup.companies.push_back(company);
    // The counts it returns are kept for the journal line total reported at the end.
    auto counts = generateDatabase(path, setup);
    if (!counts)
        return fail(counts.error());
    auto db = db::Database::attach(path);
    if (!db)
        return fail(db.error());
    const QString code = companyCode(company.number);
    // The whole calendar year 2025, so every generated journal line falls inside the period.
    const withholdings::Period year{QDate(2025, 1, 1), QDate(2025, 12, 31)};
    Series series;
    int added = 0;
    // Before each run the company's rows are deleted from all six annex tables, so every timed run
    // builds its annexes from empty rather than on top of the previous run's rows.
    for (int run = 0; run < runs; ++run) {
        for (const char* table : {"ANNEXEI", "ANNEXEII", "ANNEXEIII", "ANNEXEIV", "ANNEXEV",
                                  "ANNEXEVI"}) {
            // ANNEXEI keys the company by CODESOCIETE, the other five tables by IDENTIFIANT.
            const QString column = QLatin1String(table) == QLatin1String("ANNEXEI")
                                       ? QStringLiteral("CODESOCIETE")
                                       : QStringLiteral("IDENTIFIANT");
            if (Status s = db->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = :c")
                                           .arg(QLatin1String(table), column),
                                       {{QStringLiteral("c"), code}});
                !s)
                return fail(s.error());
        }
        // Committed before the timer starts, so the cost of the deletes stays out of the
        // measurement.
        if (Status s = db->commitRetaining(); !s)
            return fail(s.error());
        QElapsedTimer timer;
        timer.start();
        auto summary = withholdings::createAnnexesFromJournal(*db, code, setup.exercise, year);
        if (!summary)
            return fail(summary.error());
        series.add(elapsedMs(timer));
        // Overwritten each run, so the reported row count is that of the last run.
        added = summary->added();
    }
    emitResult(QStringLiteral("journal.lines"), double(counts->journalRows));
    emitResult(QStringLiteral("journal.annex_rows"), double(added));
    emitSeries(QStringLiteral("journal.annexes"), series);
    return 0;
}

} // namespace vk::bench

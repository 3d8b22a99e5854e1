// The declaration of one large employer: the program's generation against the row-by-row
// baseline and against the floor (the engine reading the same rows), run in turn so that
// each ratio compares runs made under the same load. Then the accounting office: 200 small
// companies, one command per company and one command for all.

#include "baseline.h"
#include "annex_rows.h"
#include "bench_commands.h"
#include "datasets.h"
#include "engine.h"
#include "filing_format.h"
#include "generation.h"
#include "measure.h"
#include "random_data.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

namespace vk::bench {

namespace {

// One SELECT per annex with two positional parameters, company then exercise, in NUMEROORDRE
// order, for readRowsBare.
QStringList annexSelects()
{
    QStringList selects;
    for (int annex = 1; annex <= 7; ++annex)
        selects << QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND EXERCICE = ? "
                                  "ORDER BY NUMEROORDRE")
                       .arg(filing::annexTable(annex), filing::annexCompanyColumn(annex));
    return selects;
}

// The same rows through the data layer's cursor (decoded into values), for comparison.
Status readDecoded(const db::Database& db, const QString& company, qint64& rows)
{
    // rows is only incremented, never reset, so callers start it at 0.
    for (int annex = 1; annex <= 7; ++annex)
        VK_TRY(filing::readAnnexRows(db, annex, company, kExercise,
                                     [&](const auto&, const auto&) { ++rows; }));
    return {};
}

// Prints the error to standard error and gives exit code 1.
int fail(const Error& e)
{
    QTextStream(stderr) << e.message << Qt::endl;
    return 1;
}

} // namespace

// Each run times the generation, the generation without history, the floor read and the decoded
// read, and for the first baselineRuns runs the baseline, so each ratio compares figures of one
// run.
int runFilingBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 3);
    const int baselineRuns = options.number(QStringLiteral("--baseline-runs"), runs);
    const QString path = databasePath(dataDir, QStringLiteral("filing"));
    const QString company = companyCode(kLargeCompany);
    auto db = db::Database::attach(path);
    if (!db)
        return fail(db.error());
    QTemporaryDir out;
    filing::GenerationRequest request;
    request.company = company;
    request.exercise = kExercise;
    request.directory = out.path();

    // Steps of the generation as its progress reports them.
    std::vector<std::pair<QString, double>> steps;
    QElapsedTimer stepTimer;
    // Each report is stored with the time since generate restarted stepTimer, and generate clears
    // steps on every call.
    TaskControl progress([&](int, int, const QString& what) {
        steps.push_back({what, elapsedMs(stepTimer)});
    });
    auto generate = [&]() -> Status {
        steps.clear();
        stepTimer.start();
        auto report = filing::generateDeclaration(*db, request, progress);
        return report ? Status() : Status(report.error());
    };
    // Warm-up: the first generation also verifies rows a previous run left unverified.
    if (auto first = timeOnce(generate); !first)
        return fail(first.error());

    Series generation, baseline, floor, decoded, baselineRatio, floorRatio, withoutHistory;
    std::vector<Series> stepSeries;
    qint64 floorRows = 0;
    for (int run = 0; run < runs; ++run) {
        auto g = timeOnce(generate);
        if (!g)
            return fail(g.error());
        generation.add(*g);
        // A step lasts from its report to the next one.
        stepSeries.resize(steps.size());
        // A step lasts until the next report, so the last gives no figure: reports at 0, 120 and
        // 450 ms give steps of 120 and 330.
        for (size_t i = 0; i + 1 < steps.size(); ++i)
            stepSeries[i].add(steps[i + 1].second - steps[i].second);

        // The same without the history (triggers off, no filed set kept), under the same load.
        request.keepInHistory = false;
        // The triggers are turned back on before the timing's result is returned, so a failed
        // generation does not leave them off; keepInHistory is restored whatever the outcome.
        auto bare = [&]() -> Result<double> {
            VK_TRY(setHistoryTriggers(*db, false));
            auto t = timeOnce(generate);
            VK_TRY(setHistoryTriggers(*db, true));
            return t;
        }();
        request.keepInHistory = true;
        if (!bare)
            return fail(bare.error());
        withoutHistory.add(*bare);

        auto f = timeOnce([&]() -> Status {
            auto rows = readRowsBare(path, annexSelects(), company, kExercise);
            if (!rows)
                return rows.error();
            floorRows = *rows;
            return {};
        });
        if (!f)
            return fail(f.error());
        floor.add(*f);
        // Generation over floor: 2000 ms against 400 gives 5.
        floorRatio.add(*g / *f);

        // Declared inside the loop, so each run's count starts at 0.
        qint64 decodedRows = 0;
        auto d = timeOnce([&] { return readDecoded(*db, company, decodedRows); });
        if (!d)
            return fail(d.error());
        decoded.add(*d);

        if (run < baselineRuns) {
            auto b = timeOnce([&] {
                return generateRowByRow(*db, company, kExercise, out.path());
            });
            if (!b)
                return fail(b.error());
            baseline.add(*b);
            // Baseline over generation, the other way round from the floor ratio.
            baselineRatio.add(*b / *g);
        }
    }
    emitResult(QStringLiteral("filing.rows"), double(floorRows));
    emitSeries(QStringLiteral("filing.generation"), generation);
    emitSeries(QStringLiteral("filing.without_history"), withoutHistory);
    emitSeries(QStringLiteral("filing.baseline"), baseline);
    emitSeries(QStringLiteral("filing.floor"), floor);
    emitSeries(QStringLiteral("filing.decoded"), decoded);
    emitSeries(QStringLiteral("filing.baseline_ratio"), baselineRatio);
    emitSeries(QStringLiteral("filing.floor_ratio"), floorRatio);
    // Each step prints its median with one decimal, a bar and its label from the last run.
    for (size_t i = 0; i + 1 < stepSeries.size() && i + 1 < steps.size(); ++i)
        emitResult(QStringLiteral("filing.step.%1").arg(i),
                   QStringLiteral("%1|%2").arg(stepSeries[i].median(), 0, 'f', 1)
                       .arg(steps[i].first));
    emitResult(QStringLiteral("filing.peak_kb"), double(peakResidentKb()));
    return 0;
}

// Reads the large employer's rows once the bare way; --decoded also reads them through the data
// layer, inside runAtomically with --savepoint, and with a prepared UPDATE ... RETURNING statement
// held for the rest of the call with --returning.
int runFloorOnce(const Options& options)
{
    const QString path = databasePath(options.text(QStringLiteral("--data")),
                                      QStringLiteral("filing"));
    auto rows = readRowsBare(path, annexSelects(), companyCode(kLargeCompany), kExercise);
    if (!rows)
        return fail(rows.error());
    emitResult(QStringLiteral("floor.rows"), double(*rows));
    if (options.flag(QStringLiteral("--decoded"))) {
        auto db = db::Database::attach(path);
        if (!db)
            return fail(db.error());
        qint64 decodedRows = 0;
        std::optional<db::Statement> keep;
        if (options.flag(QStringLiteral("--returning"))) {
            auto st = db->prepare(QStringLiteral("UPDATE ANNEXEII SET NETSERVIS = :n WHERE "
                                                 "IDENTIFIANT = :c AND EXERCICE = :e AND "
                                                 "NUMEROORDRE = :o RETURNING NUMEROORDRE"));
            if (!st)
                return fail(st.error());
            keep.emplace(std::move(*st));
        }
        Status s = options.flag(QStringLiteral("--savepoint"))
                       ? db->runAtomically([&] {
                             return readDecoded(*db, companyCode(kLargeCompany), decodedRows);
                         })
                       : readDecoded(*db, companyCode(kLargeCompany), decodedRows);
        if (!s)
            return fail(s.error());
        emitResult(QStringLiteral("decoded.rows"), double(decodedRows));
    }
    return 0;
}

// Times two ways of generating every small company with the command-line tool: one generate per
// company, each into its own subdirectory, then one generate --all.
int runBatchBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 2);
    const QString cli = options.text(QStringLiteral("--cli"), QStringLiteral(VK_CLI_PATH));
    const QString ini = iniPath(dataDir, QStringLiteral("office"));
    // Every call passes the office ini file first.
    auto runCli = [&](const QStringList& args) {
        return runProcess(cli, QStringList{QStringLiteral("--ini"), ini} + args);
    };
    Series loop, batch;
    for (int run = 0; run < runs; ++run) {
        // A fresh temporary directory per run, removed when the iteration ends, so no run finds
        // another's files.
        QTemporaryDir out;
        auto l = timeOnce([&]() -> Status {
            for (int n = 0; n < kSmallCompanies; ++n) {
                const QString code = companyCode(kFirstSmallCompany + n);
                const QString dir = QDir(out.path()).filePath(code);
                QDir().mkpath(dir);
                VK_TRY(runCli({QStringLiteral("generate"), QStringLiteral("--company"), code,
                               QStringLiteral("--out"), dir}));
            }
            return {};
        });
        if (!l)
            return fail(l.error());
        loop.add(*l);
        QTemporaryDir all;
        auto b = timeOnce([&] {
            return runCli({QStringLiteral("generate"), QStringLiteral("--all"),
                           QStringLiteral("--out"), all.path()});
        });
        if (!b)
            return fail(b.error());
        batch.add(*b);
    }
    emitSeries(QStringLiteral("batch.loop"), loop);
    emitSeries(QStringLiteral("batch.all"), batch);
    return 0;
}

} // namespace vk::bench

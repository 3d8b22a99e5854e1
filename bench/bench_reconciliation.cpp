// The reconciliation of the large employer: 100,000 annex rows, a month of 10,000 monthly
// certificate lines with their 10,000 operations, 5,000 journal certificates.

#include "bench_commands.h"
#include "datasets.h"
#include "random_data.h"
#include "reconciliation.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace vk::bench {

int runReconcileBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 5);
    auto fail = [](const Error& e) {
        QTextStream(stderr) << e.message << Qt::endl;
        return 1;
    };
    // The data of the filing measurement, made here when this one runs alone.
    if (Status made = ensureDataset(dataDir, filingDataset(), true); !made)
        return fail(made.error());
    auto db = db::Database::attach(databasePath(dataDir, QStringLiteral("filing")));
    if (!db)
        return fail(db.error());
    const QString code = companyCode(kLargeCompany);
    Series series;
    int beneficiaries = 0, differences = 0;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        reconciliation::ReconcileOptions options;
        options.ownAttachment = true;  // as `veskaro-cli reconcile` reads
        auto r = reconciliation::reconcile(*db, code, kExercise, options);
        if (!r)
            return fail(r.error());
        if (run > 0)  // the first run warms the engine's cache
            series.add(elapsedMs(timer));
        beneficiaries = int(r->beneficiaries.size());
        differences = r->differenceCount();
    }
    emitSeries(QStringLiteral("reconcile.time"), series);
    emitResult(QStringLiteral("reconcile.beneficiaries"), double(beneficiaries));
    emitResult(QStringLiteral("reconcile.differences"), double(differences));
    return 0;
}

} // namespace vk::bench

/*
 * Entry point of the benchmark program. It reads the first command-line argument as a command name
 * and builds Options from the arguments after it. It then dispatches to a local step that makes
 * the filing, office and register datasets, to one that writes a small sample database, or to one
 * of the run functions. A missing or unknown command exits with 2. The local steps exit with 1 on
 * failure, and any other command returns whatever its run function returns.
 */
#include "bench_commands.h"
#include "datasets.h"
#include "measure.h"

#include <QApplication>
#include <QTextStream>

#include <cstring>

using namespace vk::bench;

namespace {

// The three datasets are made in turn under the --data folder, and the loop stops at the first
// failure.
int generate(const Options& options)
{
    const QString dir = options.text(QStringLiteral("--data"));
    for (const BenchData& data : {filingDataset(), officeDataset(), registerDataset()}) {
        if (vk::Status s = ensureDataset(dir, data, true); !s) {
            QTextStream(stderr) << s.error().message << Qt::endl;
            return 1;
        }
    }
    return 0;
}

// A small database of one company, for profiling the generator and the data layer.
int sample(const Options& options)
{
    GeneratorSpec setup;
    CompanySpec company;
    // The annex rows come from --rows, 5,000 by default, spread by AnnexMix.
    company.annexes = AnnexMix::spread(options.number(QStringLiteral("--rows"), 5000));
    setup.companies.push_back(company);
    // Written to the path given by --out.
    auto counts = generateDatabase(options.text(QStringLiteral("--out")), setup);
    if (!counts) {
        QTextStream(stderr) << counts.error().message << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Built first because QApplication::arguments() reads the argument list handed to it here.
    QApplication app(argc, argv);
    // Drops the program's own name, so front() is the command.
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: veskaro-bench generate|filing|floor|batch|register|"
                               "transfer|import-floor|tej|reconcile|start|journal|dashboard|worker|"
                               "fresh|sample --data DIR"
                            << Qt::endl;
        return 2;
    }
    // Options see only the flags after the command, for example "--data DIR --runs 3".
    const Options options(args.mid(1));
    // Matching is exact and case-sensitive, and the first matching command wins.
    if (args.front() == QLatin1String("generate"))
        return generate(options);
    if (args.front() == QLatin1String("sample"))
        return sample(options);
    if (args.front() == QLatin1String("filing"))
        return runFilingBench(options);
    if (args.front() == QLatin1String("floor"))
        return runFloorOnce(options);
    if (args.front() == QLatin1String("batch"))
        return runBatchBench(options);
    if (args.front() == QLatin1String("register"))
        return runRegisterBench(options);
    if (args.front() == QLatin1String("transfer"))
        return runTransferBench(options);
    if (args.front() == QLatin1String("tej"))
        return runTejBench(options);
    if (args.front() == QLatin1String("reconcile"))
        return runReconcileBench(options);
    if (args.front() == QLatin1String("start"))
        return runStartBench(options);
    if (args.front() == QLatin1String("journal"))
        return runAnnexesFromJournalBench(options);
    if (args.front() == QLatin1String("dashboard"))
        return runDashboardBench(options);
    if (args.front() == QLatin1String("worker"))
        return runWorkerBench(options);
    if (args.front() == QLatin1String("import-floor"))
        return runImportFloorBench(options);
    if (args.front() == QLatin1String("fresh"))
        return runFreshGenerationBench(options);
    // Any other word ends with the same exit code as an empty command line.
    QTextStream(stderr) << "unknown command: " << args.front() << Qt::endl;
    return 2;
}

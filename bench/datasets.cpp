/*
 * Defines the three benchmark datasets and keeps each one's database current on disk. Each dataset
 * is a BenchData whose GeneratorSpec lists the companies to generate. ensureDataset compares a
 * text description of that spec with the generated.txt stamp beside VESKARO.gdb, and calls
 * generateDatabase only when the database is missing or the stamp differs. The path helpers derive
 * every location from the data directory and the dataset name.
 */
#include "datasets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

namespace vk::bench {

namespace {

// Changes whenever the generator writes other rows: older databases are made again.
constexpr int kGeneratorVersion = 4;  // 4: a year of monthly declarations in the office

// Renders every setup value that shapes the rows, plus kGeneratorVersion, as one header line and
// one line per company. Any change alters the text, so the stamp no longer matches and the
// database is made again.
QString describe(const BenchData& data)
{
    QString text;
    QTextStream out(&text);
    out << "version " << kGeneratorVersion << " seed " << data.setup.seed << " exercise "
        << data.setup.exercise << " forced writes " << data.setup.forcedWrites
        << " third parties " << data.setup.thirdParties << '\n';
    for (const CompanySpec& c : data.setup.companies) {
        out << c.number;
        // The seven annex counts are written in annex order, so moving rows from one annex to
        // another changes the text even when the total stays the same.
        for (int rows : c.annexes.rows)
            out << ' ' << rows;
        out << ' ' << c.supplierCertificates << ' ' << c.employees << ' ' << c.rebates << ' '
            << c.clientWithholdings << ' ' << c.monthlyCertificates << ' ' << c.certificatesEachMonth
            << '\n';
    }
    return text;
}

} // namespace

BenchData filingDataset()
{
    BenchData data{QStringLiteral("filing"), {}};
    data.setup.seed = 20250101;
    data.setup.exercise = kExercise;
    data.setup.thirdParties = 2000;
    // As init-db makes it: the row-by-row baseline pays a disk flush on each commit.
    data.setup.forcedWrites = true;
    CompanySpec large;
    large.number = kLargeCompany;
    large.annexes = AnnexMix::spread(100000);
    large.supplierCertificates = 5000;
    large.employees = 1000;
    large.rebates = 500;
    large.clientWithholdings = 500;
    // One declaration of 10,000 lines, which the generator files in month 3.
    large.monthlyCertificates = 10000;
    data.setup.companies.push_back(large);
    // Only the number is set, so the generator still writes this company's SOCIETE row.
    CompanySpec empty;
    empty.number = kImportCompany;
    data.setup.companies.push_back(empty);
    return data;
}

BenchData officeDataset()
{
    BenchData data{QStringLiteral("office"), {}};
    data.setup.seed = 20250103;
    data.setup.exercise = kExercise;
    data.setup.thirdParties = 500;
    data.setup.forcedWrites = true;
    // Companies 1 to 200, each with twelve declarations of five lines, one per month.
    for (int n = 0; n < kSmallCompanies; ++n) {
        CompanySpec small;
        small.number = kFirstSmallCompany + n;
        small.annexes = AnnexMix::spread(500);
        small.supplierCertificates = 20;
        small.employees = 5;
        small.rebates = 2;
        small.clientWithholdings = 2;
        small.certificatesEachMonth = 5;
        data.setup.companies.push_back(small);
    }
    return data;
}

BenchData registerDataset()
{
    BenchData data{QStringLiteral("register"), {}};
    data.setup.seed = 20250102;
    data.setup.exercise = kExercise;
    CompanySpec million;
    million.number = kMillionRegister;
    // Only annex II gets rows; third parties and forced writes keep GeneratorSpec's defaults.
    million.annexes = AnnexMix::only(2, 1000000);
    CompanySpec tenth;
    tenth.number = kTenthRegister;
    tenth.annexes = AnnexMix::only(2, 100000);
    data.setup.companies = {million, tenth};
    return data;
}

QString databaseDir(const QString& dataDir, const QString& name)
{
    return QDir(dataDir).filePath(name);
}

QString databasePath(const QString& dataDir, const QString& name)
{
    return QDir(databaseDir(dataDir, name)).filePath(QStringLiteral("VESKARO.gdb"));
}

QString iniPath(const QString& dataDir, const QString& name)
{
    const QString dir = databaseDir(dataDir, name);
    const QString path = QDir(dir).filePath(QStringLiteral("CheminBase.ini"));
    // Rewritten on every call; if the file cannot be opened, the path is still returned with no
    // file behind it.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral("[CheminBase]\nRep=%1\nModelessexcel=%1\n").arg(dir).toUtf8());
    return path;
}

Status ensureDataset(const QString& dataDir, const BenchData& data, bool verbose)
{
    const QString dir = databaseDir(dataDir, data.name);
    const QString stampPath = QDir(dir).filePath(QStringLiteral("generated.txt"));
    const QString wanted = describe(data);
    QFile stamp(stampPath);
    // A stamp made by an older generator version or another setup fails this whole-text
    // comparison.
    if (QFile::exists(databasePath(dataDir, data.name)) && stamp.open(QIODevice::ReadOnly)
        && QString::fromUtf8(stamp.readAll()) == wanted)
        return {};
    // The stamp is closed whether or not the read succeeded, and deleted before generating. A run
    // that fails or is interrupted then leaves no stamp, and the next call generates again.
    stamp.close();
    QFile::remove(stampPath);
    QTextStream err(stderr);
    QElapsedTimer timer;
    timer.start();
    auto counts = generateDatabase(databasePath(dataDir, data.name), data.setup,
                                   [&](qint64 rows) {
                                       if (verbose)
                                           err << "  " << data.name << " : " << rows
                                               << " lignes\r" << Qt::flush;
                                   });
    if (!counts)
        return counts.error();
    if (verbose)
        err << "  " << data.name << " : " << counts->annexRows << " lignes d'annexes, "
            << counts->journalRows << " de journaux, " << counts->monthlyRows
            << " de déclarations mensuelles en " << timer.elapsed() / 1000.0 << " s"
            << Qt::endl;
    // The stamp is written only after generation succeeded, which is what lets the check above
    // rely on it.
    if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error::of(QStringLiteral("Impossible d'écrire « %1 ».").arg(stampPath));
    stamp.write(wanted.toUtf8());
    return {};
}

} // namespace vk::bench

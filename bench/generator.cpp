/*
 * Builds a benchmark database file from a GeneratorSpec and reports how many rows of each kind it
 * wrote. generateDatabase recreates the file through the schema code, switches forced writes off,
 * attaches, and hands one CompanyWriter the seeded Random and the counts. The writer opens one
 * TableWriter, a prepared INSERT over every column, for each table it fills. Third parties are
 * written first, then each company's SOCIETE row, annexes, journals and declarations in spec
 * order. Everything is committed once at the end, after which forced writes are restored if the
 * setup asks.
 */
#include "generator.h"

#include "engine.h"
#include "generator_internal.h"
#include "history.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <numeric>

namespace vk::bench {

namespace {

// The progress callback fires each time the row total across all tables reaches a multiple of
// this.
constexpr qint64 kProgressEvery = 50000;

// Computes amount times rate percent, rounded to three decimals: withheld(1190.5, 3) gives
// round(35715) / 1000 = 35.715.
double withheld(double amount, double rate) { return std::round(amount * rate * 10.0) / 1000.0; }

// Everything a company's rows are written with.
class CompanyWriter {
public:
    // Random, counts and progress are held by reference; generateDatabase owns them and keeps them
    // alive for the writer's whole life.
    CompanyWriter(const QString& code, const QString& exercise, Random& random,
                  GeneratedCounts& counts, const GeneratorProgress& progress)
        : m_code(code), m_exercise(exercise), m_random(random), m_counts(counts),
          m_progress(progress)
    {
    }

    // Must run before any write, because write looks tables up with map::at, which throws for a
    // table not opened here. It also loads the annex types that annexRow needs.
    Status writers(const db::Database& db)
    {
        for (const char* table :
             {"ANNEXEI", "ANNEXEII", "ANNEXEIII", "ANNEXEIV", "ANNEXEV", "ANNEXEVI", "ANNEXEVII",
              "RTENUEALASOURCERECAP", "RTENUEALASOURCE", "RETENUEPERSONNEL", "RISTOURNE",
              "RETENUECLIENT", "DECLARATIONMOIS", "LIGNEDECLARATON", "DETAILLIGNE", "SOCIETE",
              "TIERS", "PERSONNEL"}) {
            auto w = TableWriter::open(db, QString::fromLatin1(table));
            if (!w)
                return w.error();
            m_writers.emplace(QString::fromLatin1(table), std::move(*w));
        }
        auto types = readTypes(db);
        if (!types)
            return types.error();
        m_types = std::move(*types);
        return {};
    }

    void setCompany(const QString& code) { m_code = code; }

    // Each row is counted both in the caller's counter and in m_rows, the total the progress
    // reports.
    Status write(const char* table, const QVariantMap& row, qint64& counter)
    {
        VK_TRY(m_writers.at(QString::fromLatin1(table)).write(row));
        ++counter;
        if (m_progress && ++m_rows % kProgressEvery == 0)
            m_progress(m_rows);
        return {};
    }

    Status company(int number)
    {
        const Firm f = randomFirm(m_random);
        // Splits the company code by position: seven characters, then one, one and three.
        const QVariantMap row{{"IDENTIFIANT", m_code.left(7)},
                              {"CLE", m_code.mid(7, 1)},
                              {"CATEGORIE", m_code.mid(8, 1)},
                              {"ETABSECONDAIRE", m_code.mid(9, 3)},
                              {"RAISON_SOCIALE", f.name.left(40)},
                              {"ACTIVITE", f.activity},
                              {"VILLE", QStringLiteral("TUNIS")},
                              {"RUE", f.address.left(72)},
                              {"NUMERO", QString::number(number % 9999 + 1)},
                              {"CODEPOSTAL", QStringLiteral("1053")},
                              {"LIENPAIE", QString()},
                              {"EXERCICE", m_exercise.toInt()},
                              {"ACTIVEON", QStringLiteral("O")},
                              {"TVA", QStringLiteral("A")},
                              {"AJOUTERANNEXEVII", QStringLiteral("N")}};
        return write("SOCIETE", row, m_counts.referenceRows);
    }

    Status annexes(const AnnexMix& mix)
    {
        static const char* tables[] = {"ANNEXEI", "ANNEXEII",  "ANNEXEIII", "ANNEXEIV",
                                       "ANNEXEV", "ANNEXEVI", "ANNEXEVII"};
        for (int annex = 1; annex <= 7; ++annex) {
            // Rows are numbered from 1 within each annex.
            for (int n = 1; n <= mix.rows[size_t(annex - 1)]; ++n) {
                auto row = annexRow(annex, m_random, m_code, m_exercise, n, m_types);
                if (!row)
                    return row.error();
                VK_TRY(write(tables[annex - 1], *row, m_counts.annexRows));
            }
        }
        return {};
    }

    // Supplier journal: a certificate and its lines (one per kind of withholding).
    Status supplierCertificates(int count)
    {
        static const struct {
            int type;
            double rate;
            const char* code;
            const char* label;
        } kinds[] = {
            {32, 1.5, "RS7_000001", "Acquisitions d'au moins 1 000 D - autres entreprises"},
            {9, 3, "RS2_000002", "Honoraires servis aux BNC regime reel"},
            {4, 10, "RS1_000002", "Loyers servis a des residents etablis"},
        };
        const int year = m_exercise.toInt();
        for (int n = 1; n <= count; ++n) {
            const Firm f = randomFirm(m_random);
            const QDate date = m_random.dateIn(year);
            // The lines take the first `lines` kinds in order, so a one-line certificate always
            // carries the 1.5% purchase withholding.
            const int lines = m_random.between(1, 3);
            double gross = 0, retained = 0;
            for (int l = 0; l < lines; ++l) {
                const auto& k = kinds[l];
                const double ht = m_random.amount(1000, 50000);
                // 19% VAT is added on top: ht 1000 gives ttc 1190, and at 1.5% that line withholds
                // 17.85.
                const double ttc = ht * 1.19;
                // The certificate's totals are the sums of its lines' amounts and withholdings.
                gross += ttc;
                retained += withheld(ttc, k.rate);
                const QVariantMap line{
                    {"CODESOCIETE", m_code}, {"EXERCICE", m_exercise}, {"NUMERO", n},
                    {"TYPERETENUE", k.type}, {"MONTANTBRUT", ttc}, {"TAUX", k.rate},
                    {"MONTANTRETENUE", withheld(ttc, k.rate)}, {"CODE", n}, {"DATERETENUE", date},
                    {"LIBELLERETENUE", QString::fromLatin1(k.label)}, {"TYPEMONTANTS", "1"},
                    {"LISTEFACTURE", QStringLiteral("FA %1/%2").arg(year).arg(n)},
                    {"CATEGORIERETENUE", "5"}, {"ANNEEFACTURE", year}, {"PRISENECHARGE", 0},
                    {"TAUXTVA", 19}, {"MONTANTNETSERVI", ttc - withheld(ttc, k.rate)},
                    {"CODEDEVISE", "TND"}, {"TAUXCHANGE", 0.0}, {"MONTANTDEVISE", 0.0},
                    {"MONTANTTTCDEVISE", 0.0}, {"MONTANTTAXE", 0.0},
                    {"TYPERS", QString::fromLatin1(k.code)}, {"TYPECNCP", 0}, {"MONTANTHT", ht},
                    {"MONTANTRSDEVISE", 0.0}, {"MONTANTNETSERVIDEVISE", 0.0}};
                VK_TRY(write("RTENUEALASOURCE", line, m_counts.journalRows));
            }
            const QVariantMap certificate{
                {"CODESOCIETE", m_code}, {"EXERCICE", m_exercise}, {"NUMERO", n},
                {"TYPEIDENTIFIANT", "1"}, {"IDENTIFIANT", f.taxId}, {"NOMBENEFICIARE", f.name},
                {"ADRESSE", f.address}, {"ACTIVITE", f.activity}, {"MONTANTBRUT", gross},
                {"MONTANTRETENUE", retained}, {"PHYSIQUEMORALE", "2"}, {"CODE", n},
                {"DATERETENUE", date}, {"CODEPAYS", "TN"}, {"RESIDENT", 1},
                {"EMAIL", randomEmail(m_random, f.name)}, {"TELEPHONE", randomPhone(m_random)},
                {"REFERENCECERTIFICAT", QStringLiteral("CERT-%1-%2").arg(year).arg(n, 6, 10,
                                                                                   QChar(u'0'))},
                {"DEVISE", "TND"}, {"SELECTIONOUINON", "Non"}};
            // Written after its lines. Numbers n restart at 1 for each company, so CODESOCIETE is
            // what tells certificates apart.
            VK_TRY(write("RTENUEALASOURCERECAP", certificate, m_counts.journalRows));
        }
        return {};
    }

    Status salaryWithholdings(int employees, int& nextMatricule)
    {
        for (int e = 0; e < employees; ++e) {
            const Person p = randomPerson(m_random);
            // The counter runs on across companies, so each employee in the database gets a
            // different matricule; 42 becomes "000042".
            const QString matricule = QStringLiteral("%1").arg(nextMatricule++, 6, 10, QChar(u'0'));
            const QVariantMap person{
                {"MATRICULE", matricule}, {"TYPEIDENTIFIANT", "2"}, {"IDENTIFIANT", p.cin},
                {"NOMPRENOM", p.name}, {"EMPLOIOCCUPE", p.job}, {"ADRESSE", p.address},
                {"ETATCIVIL", "2"}, {"ENFANT", m_random.between(0, 3)},
                {"DATEDEBUT", QDate(m_exercise.toInt(), 1, 1)},
                {"DATEFIN", QDate(m_exercise.toInt(), 12, 31)}};
            VK_TRY(write("PERSONNEL", person, m_counts.referenceRows));
            // One salary is drawn per employee and repeated in all twelve months, with 18%
            // withheld and a 0.5% social contribution.
            const double monthly = m_random.amount(600, 6000);
            for (int month = 1; month <= 12; ++month) {
                const QVariantMap row{
                    {"CODESOCIETE", m_code}, {"EXERCICE", m_exercise}, {"MATRICULE", matricule},
                    {"MOIS", month}, {"NOMPRENOM", p.name}, {"REVENUIMPOSABLE", monthly},
                    {"AVANTAGENATURE", 0.0}, {"REVENUREINVESTI", 0.0},
                    {"RETENUE", withheld(monthly, 18)}, {"RETENUE20", 0.0},
                    {"CONTRIBUTIONSOCIALE", withheld(monthly, 0.5)},
                    {"REDEVANCECOMPENSATION", 0.0}};
                VK_TRY(write("RETENUEPERSONNEL", row, m_counts.journalRows));
            }
        }
        return {};
    }

    Status rebatesAndClients(int rebates, int clients, int& nextNumber)
    {
        const int year = m_exercise.toInt();
        for (int n = 0; n < rebates; ++n) {
            const Firm f = randomFirm(m_random);
            const QVariantMap row{
                {"NUMERO", nextNumber}, {"TYPEIDENTIFIANT", "1"}, {"IDENTIFIANT", f.taxId},
                {"TYPERETENUE", 38}, {"NOMBENEFICIARE", f.name.left(40)},
                {"ADRESSE", f.address}, {"ACTIVITE", f.activity},
                {"MONTANTRISTOURNE", m_random.amount(100, 20000)}, {"PHYSIQUEMORALE", "2"},
                {"CODE", nextNumber}, {"DATERISTOURNE", m_random.dateIn(year)},
                {"CODESOCIETE", m_code}, {"EXERCICE", m_exercise}, {"VENTEPERSONNEPHYSIQUE", 0.0},
                {"AVANCEIMPOTPP", 0.0}, {"MONTANTESPECE", 0.0}};
            VK_TRY(write("RISTOURNE", row, m_counts.journalRows));
            // nextNumber is shared by rebates and client withholdings and runs on across
            // companies, so one database never gives two of these rows the same number.
            ++nextNumber;
        }
        for (int n = 0; n < clients; ++n) {
            const Firm f = randomFirm(m_random);
            const double gross = m_random.amount(1000, 90000);
            const QVariantMap row{
                {"NUMERO", nextNumber}, {"TYPEIDENTIFIANT", "1"}, {"IDENTIFIANT", f.taxId},
                {"NOMBENEFICIARE", f.name.left(40)}, {"CODESOCIETE", m_code},
                {"ADRESSE", f.address}, {"ACTIVITE", f.activity}, {"TYPERETENUE", 32},
                {"MONTANTBRUT", gross}, {"TAUX", 1.5}, {"MONTANTRETENUE", withheld(gross, 1.5)},
                {"PHYSIQUEMORALE", "2"}, {"CODE", nextNumber},
                {"DATERETENUE", m_random.dateIn(year)}, {"EXERCICE", m_exercise},
                {"LIBELLERETENUE", "Acquisitions d'au moins 1 000 D - autres entreprises"},
                {"TYPEMONTANTS", "1"}, {"LISTEFACTURE", QStringLiteral("FV %1").arg(nextNumber)}};
            VK_TRY(write("RETENUECLIENT", row, m_counts.journalRows));
            ++nextNumber;
        }
        return {};
    }

    // One monthly declaration of `count` certificates, one operation each, every one of them
    // acceptable to the platform.
    Status monthlyDeclaration(int number, int count, int month = 3)
    {
        const int year = m_exercise.toInt();
        const QVariantMap head{{"NUMERO", number}, {"CODESOCIETE", m_code}, {"EXERCICE", year},
                               {"MOIS", month}, {"CODEACTE", 0}};
        VK_TRY(write("DECLARATIONMOIS", head, m_counts.monthlyRows));
        for (int line = 1; line <= count; ++line) {
            // About four lines in five go to a firm, at 1.5% under RS7_000001; the rest go to a
            // person, at 3% under RS2_000002.
            const bool firm = m_random.chance(0.8);
            QVariantMap row{{"NUMERO", number}, {"NUMLIGNE", line}, {"TYPEDECLARATION", 1},
                            {"CODEPAYS", "TN"}, {"RESIDENT", 1}};
            QString name;
            if (firm) {
                const Firm f = randomFirm(m_random);
                name = f.name;
                row.insert(QVariantMap{{"TYPEIDBENEFICIAIRE", 1}, {"IDENTIFIANT", f.taxId},
                            {"CATEGORIE", "PM"}, {"NOMRAISON", f.name}, {"ADRESSE", f.address},
                            {"ACTIVITE", f.activity}});
            } else {
                // The birth date is January 1 of 1960 plus below(40) years, moved on by below(365)
                // days.
                const Person p = randomPerson(m_random);
                name = p.name;
                row.insert(QVariantMap{{"TYPEIDBENEFICIAIRE", 2}, {"IDENTIFIANT", p.cin},
                            {"CATEGORIE", "PP"},
                            {"DATENAISSANCE", QDate(1960 + m_random.below(40), 1, 1)
                                                  .addDays(m_random.below(365))},
                            {"NOMRAISON", p.name}, {"ADRESSE", p.address},
                            {"ACTIVITE", QStringLiteral("AVOCAT")}});
            }
            const double ht = m_random.amount(1000, 40000);
            // 19% VAT rounded to three decimals: ht 1000.5 gives round(190095) / 1000 = 190.095.
            const double vat = std::round(ht * 190.0) / 1000.0;
            const double ttc = ht + vat;
            const double rate = firm ? 1.5 : 3;
            const double rs = withheld(ttc, rate);
            // Declaration numbers never repeat in one database, so number and line make each
            // reference distinct.
            const QString reference = QStringLiteral("RS-%1-%2").arg(number).arg(line);
            row.insert(QVariantMap{{"EMAIL", randomEmail(m_random, name)},
                        {"TELEPHONE", randomPhone(m_random)},
                        {"DATEPAYEMENT", QDate(year, month, 1).addDays(m_random.below(28))},
                        {"REFERENCECERTIFICAT", reference}, {"TOTALMONTANTHT", ht},
                        {"TOTALLMONTANTTVA", vat}, {"TOTALMONTANTTTC", ttc},
                        {"TOTALMONTANTRS", rs}, {"TOTALTAXES", 0.0},
                        {"TOTALNETSERVI", ttc - rs}, {"TOTALDEVISE", 0.0}, {"DEVISE", "TND"},
                        {"TOTALRSDEVISE", 0.0}, {"TOTALNETDEVISE", 0.0}});
            VK_TRY(write("LIGNEDECLARATON", row, m_counts.monthlyRows));
            const QVariantMap operation{
                {"NUMERO", number}, {"NUMLIGNE", line}, {"LG", 1}, {"ANNEEFACTURE", year},
                {"TYPECNCP", 0}, {"PRISENECHARGE", 0}, {"MONTANTHT", ht}, {"TAUXRS", rate},
                {"TAUXTVA", 19}, {"MONTANTTVA", vat}, {"MONTANTTTC", ttc}, {"MONTANTRS", rs},
                {"TAUXTAXEADD", 0}, {"MONTANTNETSERVI", ttc - rs}, {"CODEDEVISE", "TND"},
                {"TAUXDECHANGE", 0.0}, {"MONTANTRSDEVISE", 0.0}, {"MONTANTTTCDEVISE", 0.0},
                {"MONTANTNETDEVISE", 0.0}, {"MONTANTTAXE", 0.0},
                {"TYPERS", firm ? "RS7_000001" : "RS2_000002"}};
            VK_TRY(write("DETAILLIGNE", operation, m_counts.monthlyRows));
        }
        // Records the declaration's number in the counts returned to the caller.
        m_counts.declarations.push_back(number);
        return {};
    }

    Status thirdParties(int count)
    {
        // Codes run from 1 for the whole database. These rows are written before any company,
        // while the company code is still empty, and they do not use it.
        for (int code = 1; code <= count; ++code) {
            const Firm f = randomFirm(m_random);
            const QVariantMap row{
                {"CODE", code}, {"TYPEIDENTIFIANT", "1"}, {"PHYSIQUEMORALE", "2"},
                {"IDENTIFIANT", f.taxId}, {"NOMBENEFICIAIRE", f.name}, {"ACTIVITE", f.activity},
                {"ADRESSE", f.address}, {"RESIDENT", 1}, {"TELEPHONE", randomPhone(m_random)},
                {"EMAIL", randomEmail(m_random, f.name)}, {"CODEPAYS", "TN"}, {"DEVISE", "TND"}};
            VK_TRY(write("TIERS", row, m_counts.referenceRows));
        }
        return {};
    }

private:
    QString m_code;
    QString m_exercise;
    Random& m_random;
    GeneratedCounts& m_counts;
    const GeneratorProgress& m_progress;
    // One prepared writer per table, keyed by table name.
    std::map<QString, TableWriter> m_writers;
    TypesByAnnex m_types;
    // Rows written through this writer in all tables, compared with kProgressEvery.
    qint64 m_rows = 0;
};

} // namespace

// ---- TableWriter ----

Result<TableWriter> TableWriter::open(const db::Database& db, const QString& table)
{
    // The always-false WHERE returns no rows, but the prepared statement still describes every
    // column of the table.
    auto probe = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    if (!probe)
        return probe.error();
    TableWriter w;
    QStringList markers;
    for (const db::ColumnInfo& c : probe->columns()) {
        w.m_columns << c.name;
        // Markers :v0, :v1 and so on follow the column positions, which write relies on when it
        // binds by index.
        markers << QStringLiteral(":v%1").arg(markers.size());
    }
    auto insert = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, w.m_columns.join(u','), markers.join(u',')));
    if (!insert)
        return insert.error();
    w.m_insert.emplace(std::move(*insert));
    return w;
}

Status TableWriter::write(const QVariantMap& values)
{
    for (int i = 0; i < m_columns.size(); ++i)
        m_insert->bindAt(i, values.value(m_columns[i]));
    auto done = m_insert->execute();
    if (!done)
        return done.error();
    // Counts only inserts that succeeded.
    ++m_written;
    return {};
}

// ---- AnnexMix ----

int AnnexMix::total() const { return std::accumulate(rows.begin(), rows.end(), 0); }

AnnexMix AnnexMix::spread(int total)
{
    // Per thousand: salaries, residents, capital, non-residents, purchases, rebates, others.
    static const int weights[7] = {250, 450, 30, 20, 200, 30, 20};
    AnnexMix mix;
    int given = 0;
    for (size_t i = 1; i < 7; ++i) {
        // The product is taken in qint64 so that total times weight does not overflow int for
        // large totals.
        mix.rows[i] = int(qint64(total) * weights[i] / 1000);
        given += mix.rows[i];
    }
    mix.rows[0] = total - given;
    return mix;
}

AnnexMix AnnexMix::only(int annex, int rows)
{
    AnnexMix mix;
    // annex is 1-based; the other annexes keep the counts a default AnnexMix has.
    mix.rows[size_t(annex - 1)] = rows;
    return mix;
}

// ---- The database ----

Result<GeneratedCounts> generateDatabase(const QString& path, const GeneratorSpec& setup,
                                         const GeneratorProgress& progress)
{
    // An existing file is deleted so the database is always built from scratch, and a file that
    // cannot be deleted stops generation.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return Error::of(QStringLiteral("Impossible de remplacer « %1 ».").arg(path));
    auto created = schema::createDatabase(path);
    if (!created)
        return created.error();
    // Closed before setForcedWrites, which opens its own connection to change the setting.
    VK_TRY(created->close());
    // Written without waiting for the disk at every page; synchronous again at the end.
    VK_TRY(setForcedWrites(path, false));
    auto attached = db::Database::attach(path);
    if (!attached)
        return attached.error();
    db::Database& db = *attached;
    history::BatchMark batch(db);  // generated rows are not changes anybody made

    Random random(setup.seed);
    GeneratedCounts counts;
    // Starts with an empty company code; setCompany sets it before each company's rows.
    CompanyWriter writer(QString(), setup.exercise, random, counts, progress);
    VK_TRY(writer.writers(db));
    VK_TRY(writer.thirdParties(setup.thirdParties));
    int nextMatricule = 1;
    int nextNumber = 1;
    int nextDeclaration = 1;
    for (const CompanySpec& c : setup.companies) {
        writer.setCompany(companyCode(c.number));
        VK_TRY(writer.company(c.number));
        VK_TRY(writer.annexes(c.annexes));
        VK_TRY(writer.supplierCertificates(c.supplierCertificates));
        VK_TRY(writer.salaryWithholdings(c.employees, nextMatricule));
        VK_TRY(writer.rebatesAndClients(c.rebates, c.clientWithholdings, nextNumber));
        // A single declaration of monthlyCertificates lines, filed in month 3 by default.
        if (c.monthlyCertificates > 0)
            VK_TRY(writer.monthlyDeclaration(nextDeclaration++, c.monthlyCertificates));
        // A positive certificatesEachMonth adds twelve declarations, one per month; with zero the
        // loop does not run.
        for (int month = 1; c.certificatesEachMonth > 0 && month <= 12; ++month)
            VK_TRY(writer.monthlyDeclaration(nextDeclaration++, c.certificatesEachMonth, month));
    }
    // All rows go in one transaction, committed only after every company is written; any earlier
    // failure returns before this commit.
    VK_TRY(db.commit());
    VK_TRY(db.close());
    // Done after close so the benchmarks meet the setting the setup asks for; when forcedWrites is
    // false the database keeps them off.
    if (setup.forcedWrites)
        VK_TRY(setForcedWrites(path, true));
    return counts;
}

} // namespace vk::bench

#include "dashboard.h"

#include "annex_row.h"
#include "annex_rules.h"
#include "declaration_files.h"
#include "filing_checks.h"
#include "filing_format.h"
#include "filing_history.h"
#include "beneficiary_ledger.h"
#include "reconciliation.h"
#include "row_stream.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace vk::dashboard {

namespace {

const QString kCompanyCode =
    QStringLiteral("s.IDENTIFIANT || s.CLE || s.CATEGORIE || s.ETABSECONDAIRE");

// The companies asked for, each on the exercise asked for (or its own), joined to a table
// whose company column is `column` and exercise column `exerciseColumn` (text or integer:
// the exercise is compared as text).
class Scope {
public:
    explicit Scope(const StatusRequest& request) : m_request(request)
    {
        if (!request.company.isEmpty())
            m_params.insert(QStringLiteral("company"), request.company);
        if (!request.exercise.isEmpty())
            m_params.insert(QStringLiteral("exercise"), request.exercise);
    }

    QString join(const QString& column, const QString& exerciseColumn) const
    {
        const QString exercise = m_request.exercise.isEmpty()
                                     ? QStringLiteral("CAST(s.EXERCICE AS VARCHAR(11))")
                                     : QStringLiteral("CAST(:exercise AS VARCHAR(11))");
        QString sql = QStringLiteral(" JOIN SOCIETE s ON %1 = %2 AND CAST(%3 AS VARCHAR(11)) = %4")
                          .arg(column, kCompanyCode, exerciseColumn, exercise);
        if (!m_request.company.isEmpty())
            sql += QStringLiteral(" AND %1 = :company").arg(column);
        return sql;
    }
    // Every company's rows are read from a whole table in its stored order and filtered
    // here: the join reads the table company by company through an index, several times
    // slower for an office's hundreds of companies.
    QString wholeTable(const QString& exerciseColumn) const
    {
        if (m_request.exercise.isEmpty())
            return {};
        return QStringLiteral(" WHERE CAST(%1 AS VARCHAR(11)) = CAST(:exercise AS VARCHAR(11))")
            .arg(exerciseColumn);
    }
    bool oneCompany() const { return !m_request.company.isEmpty(); }
    const QVariantMap& params() const { return m_params; }

private:
    const StatusRequest& m_request;
    QVariantMap m_params;
};

// The companies asked for (all, or the one of the request): `columns` of SOCIETE s, then
// `tail` (an ORDER BY).
Result<db::RowSet> queryCompanies(const db::Database& db, const StatusRequest& request,
                                  const QString& columns, const QString& tail = {})
{
    QVariantMap params;
    QString where;
    if (!request.company.isEmpty()) {
        where = QStringLiteral(" WHERE %1 = :company").arg(kCompanyCode);
        params.insert(QStringLiteral("company"), request.company);
    }
    return db.query(QStringLiteral("SELECT %1, %2 FROM SOCIETE s").arg(kCompanyCode, columns)
                        + where + tail,
                    params);
}

// The pre-filing checks of each company, fed by the pass over the annexes (one set per
// thread: the checks keep what they found).
using ChecksByCompany = QHash<QString, std::shared_ptr<filing::FilingChecks>>;

// What the status keeps of a company while it reads: the status itself, the sources of its
// reconciliation.
struct CompanyReading {
    CompanyStatus* status = nullptr;
    reconciliation::ReconciliationSources* sources = nullptr;
};
using ReadingByCode = QHash<QString, CompanyReading>;

// The rows of one annex, the rows the verification would change and the pre-filing checks
// of the rows, per company: one cursor over every company, each row checked as filed, read
// for the reconciliation (Annexes II to VI) and run through the verification's own rules
// without writing anything back. Each annex is read by one thread: what it counts and
// reads goes to that annex's own places.
Status passOverAnnex(const db::Database& db, const Scope& scope, int annex,
                     const ReadingByCode& byCode, ChecksByCompany& checks)
{
    const annexes::AnnexRules* rules = annexes::annexRules(annex);
    const QString column = QStringLiteral("a.") + rules->companyColumn();
    const QString exercise = QStringLiteral("a.EXERCICE");
    auto select = db.prepare(QStringLiteral("SELECT a.* FROM %1 a").arg(rules->table())
                             + (scope.oneCompany() ? scope.join(column, exercise)
                                                   : scope.wholeTable(exercise)));
    if (!select)
        return select.error();
    for (auto it = scope.params().begin(); it != scope.params().end(); ++it)
        select->bind(it.key(), it.value());
    auto cursor = select->open();
    if (!cursor)
        return cursor.error();
    const annexes::ColumnIndex index(cursor->columns());
    const int companyIndex = index.indexOf(rules->companyColumn());
    const int exerciseIndex = index.indexOf(QStringLiteral("EXERCICE"));
    std::optional<reconciliation::AnnexRowReader> reader;
    if (reconciliation::ReconciliationSources::compares(annex))
        reader.emplace(annex, cursor->columns());
    // A company's rows mostly follow one another: its reading and checks are looked up
    // again only when the company changes.
    QString lastCode;
    CompanyReading reading;
    filing::FilingChecks* companyChecks = nullptr;
    return db::forEachRow(*cursor, [&](db::Row& row) {
        const QString code = row[size_t(companyIndex)].toString();
        if (code != lastCode || !reading.status) {
            lastCode = code;
            reading = byCode.value(code);
            companyChecks = reading.status ? checks.value(code).get() : nullptr;
        }
        CompanyStatus* status = reading.status;
        if (!status || status->exercise.isEmpty()
            || row[size_t(exerciseIndex)].toString() != status->exercise)
            return;
        ++status->rows[size_t(annex - 1)];
        if (companyChecks)
            companyChecks->checkRow(annex, cursor->columns(), row);
        if (reader && reading.sources)
            reader->add(row, reading.sources->annex(annex));
        annexes::BufferRow access(index, row);
        // A row the verification refuses is as unverified as one it would change.
        const bool changed = !rules->verifyRow(access) || access.changed();
        if (changed)
            ++status->unverified[size_t(annex - 1)];
    });
}

// The pre-filing checks of the companies' own identities (as the filing reads them).
Status checkCompanies(const db::Database& db, const StatusRequest& request,
                      ChecksByCompany& checks)
{
    auto rows = queryCompanies(db, request,
                               QStringLiteral("s.RAISON_SOCIALE, s.ACTIVITE, s.VILLE, s.RUE, "
                                              "s.NUMERO, s.CODEPOSTAL"));
    if (!rows)
        return rows.error();
    for (const db::Row& row : rows->rows) {
        auto c = checks.value(row[0].toString());
        if (!c)
            continue;
        filing::DeclaringCompany company;
        for (size_t i = 1; i < rows->columns.size(); ++i)
            company.identity.insert(rows->columns[i].name, row[i]);
        c->checkCompany(company);
    }
    return {};
}

// The DEPOT rows `d` of each company's last declaration filing.
const QString kLastDeclarationFiled = QStringLiteral(
    " WHERE d.TYPEDEPOT = :declaration AND NOT EXISTS (SELECT 1 FROM DEPOT e "
    "WHERE e.SOCIETE = d.SOCIETE AND e.EXERCICE = d.EXERCICE "
    "AND e.TYPEDEPOT = d.TYPEDEPOT AND e.NUMERO > d.NUMERO)");

// The last declaration filed, its files, and whether annex rows changed after it. A
// verification run after the filing changes nothing the filing did not already verify: it
// does not count.
Status readFilings(const db::Database& db, const Scope& scope,
                   QHash<QString, CompanyStatus*>& byCode)
{
    QVariantMap params = scope.params();
    params.insert(QStringLiteral("declaration"), QString::fromLatin1(history::kDeclarationFiling));
    params.insert(QStringLiteral("verification"), QStringLiteral("Vérification"));
    params.insert(QStringLiteral("batch"), QStringLiteral("LOT"));
    QStringList tables;
    for (int annex = 1; annex <= kAnnexCount; ++annex) {
        const QString name = QStringLiteral("t%1").arg(annex);
        tables << QLatin1Char(':') + name;
        params.insert(name, annexes::annexRules(annex)->table());
    }
    auto rows = db.query(
        QStringLiteral(
            "SELECT d.SOCIETE, d.DATEHEURE, d.UTILISATEUR, "
            "(SELECT COUNT(*) FROM HISTORIQUE h WHERE h.SOCIETE = d.SOCIETE "
            " AND h.EXERCICE = CAST(d.EXERCICE AS VARCHAR(10)) AND h.DATEHEURE > d.DATEHEURE "
            " AND h.NOMTABLE IN (%1) "
            " AND NOT (h.OPERATION = :batch AND h.TEXTE STARTING WITH :verification)) "
            "FROM DEPOT d")
                .arg(tables.join(QStringLiteral(", ")))
            + scope.join(QStringLiteral("d.SOCIETE"), QStringLiteral("d.EXERCICE"))
            + kLastDeclarationFiled,
        params);
    if (!rows)
        return rows.error();
    for (const db::Row& row : rows->rows) {
        CompanyStatus* status = byCode.value(row[0].toString());
        if (!status)
            continue;
        status->lastFiledAt = row[1].toDateTime();
        status->lastFiledBy = row[2].toString().trimmed();
        status->changedSinceFiling = row[3].toLongLong() > 0;
    }
    QVariantMap fileParams = scope.params();
    fileParams.insert(QStringLiteral("declaration"),
                      QString::fromLatin1(history::kDeclarationFiling));
    auto files = db.query(
        QStringLiteral("SELECT d.SOCIETE, f.NOMFICHIER, f.SHA256 FROM DEPOTFICHIER f "
                       "JOIN DEPOT d ON d.NUMERO = f.NUMERO")
            + scope.join(QStringLiteral("d.SOCIETE"), QStringLiteral("d.EXERCICE"))
            + kLastDeclarationFiled + QStringLiteral(" ORDER BY d.SOCIETE, f.NOMFICHIER"),
        fileParams);
    if (!files)
        return files.error();
    for (const db::Row& row : files->rows)
        if (CompanyStatus* status = byCode.value(row[0].toString()))
            status->lastFiledFiles.push_back(
                {row[1].toString().trimmed(), 0, row[2].toString().trimmed()});
    return {};
}

// Months with a declaration (a corrective act wins) and months whose TEJ file was written.
Status readMonths(const db::Database& db, const Scope& scope,
                  QHash<QString, CompanyStatus*>& byCode)
{
    auto declared = db.query(
        QStringLiteral("SELECT m.CODESOCIETE, m.MOIS, MAX(m.CODEACTE) FROM DECLARATIONMOIS m")
            + scope.join(QStringLiteral("m.CODESOCIETE"), QStringLiteral("m.EXERCICE"))
            + QStringLiteral(" GROUP BY m.CODESOCIETE, m.MOIS"),
        scope.params());
    if (!declared)
        return declared.error();
    for (const db::Row& row : declared->rows) {
        CompanyStatus* status = byCode.value(row[0].toString());
        const int month = row[1].toInt();
        if (status && month >= 1 && month <= 12)
            status->months[size_t(month - 1)] = row[2].toInt() > 0 ? 'C' : 'X';
    }
    QVariantMap params = scope.params();
    params.insert(QStringLiteral("tej"), QString::fromLatin1(history::kTejFiling));
    auto written = db.query(
        QStringLiteral("SELECT DISTINCT d.SOCIETE, d.MOIS FROM DEPOT d")
            + scope.join(QStringLiteral("d.SOCIETE"), QStringLiteral("d.EXERCICE"))
            + QStringLiteral(" WHERE d.TYPEDEPOT = :tej"),
        params);
    if (!written)
        return written.error();
    for (const db::Row& row : written->rows) {
        CompanyStatus* status = byCode.value(row[0].toString());
        const int month = row[1].toInt();
        if (status && month >= 1 && month <= 12)
            status->tejWritten[size_t(month - 1)] = true;
    }
    return {};
}

QString quotedField(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

int CompanyStatus::rowTotal() const
{
    int total = 0;
    for (int n : rows)
        total += n;
    return total;
}

int CompanyStatus::unverifiedTotal() const
{
    int total = 0;
    for (int n : unverified)
        total += n;
    return total;
}

int CompanyStatus::firstUnverifiedAnnex() const
{
    for (int annex = 1; annex <= kAnnexCount; ++annex)
        if (unverified[size_t(annex - 1)] > 0)
            return annex;
    return 0;
}

int CompanyStatus::firstMissingMonth(int upToMonth) const
{
    const bool keepsMonthly =
        std::any_of(months.begin(), months.end(), [](char m) { return m != '-'; });
    if (!keepsMonthly)
        return 0;
    for (int month = 1; month <= qMin(upToMonth, 12); ++month)
        if (months[size_t(month - 1)] == '-')
            return month;
    return 0;
}

int monthsDue(const QString& exercise, const QDate& today)
{
    const int year = exercise.toInt();
    if (year <= 0 || year > today.year())
        return 0;
    // A month is declared during the next one: this year, only the months before this one.
    return year < today.year() ? 12 : today.month() - 1;
}

Standing standingOf(const CompanyStatus& status, const QDate& today)
{
    if (status.differences > 0 || status.changedSinceFiling)
        return Standing::Differences;
    if (status.unverifiedTotal() > 0 || status.toFile()
        || status.firstMissingMonth(monthsDue(status.exercise, today)) > 0)
        return Standing::Pending;
    if (status.filed())
        return Standing::Filed;
    return Standing::Empty;
}

Result<std::vector<CompanyStatus>> readFirstStatus(const db::Database& db,
                                                   const StatusRequest& request)
{
    auto companies = queryCompanies(db, request, QStringLiteral("s.RAISON_SOCIALE, s.EXERCICE"),
                                    QStringLiteral(" ORDER BY s.IDENTIFIANT, s.CLE, "
                                                   "s.CATEGORIE, s.ETABSECONDAIRE"));
    if (!companies)
        return companies.error();
    std::vector<CompanyStatus> statuses;
    statuses.reserve(companies->rows.size());
    for (const db::Row& row : companies->rows) {
        CompanyStatus status;
        status.code = row[0].toString();
        status.name = row[1].toString().trimmed();
        status.exercise = !request.exercise.isEmpty()
                              ? request.exercise
                              : (row[2].isNull() ? QString() : QString::number(row[2].toInt()));
        statuses.push_back(std::move(status));
    }
    QHash<QString, CompanyStatus*> byCode;
    for (CompanyStatus& status : statuses)
        byCode.insert(status.code, &status);

    const Scope scope(request);
    VK_TRY(readFilings(db, scope, byCode));
    VK_TRY(readMonths(db, scope, byCode));
    for (CompanyStatus& status : statuses)
        status.complete = false;
    return statuses;
}

Result<std::vector<CompanyStatus>> readStatus(const db::Database& db,
                                              const StatusRequest& request,
                                              const TaskControl* control)
{
    auto first = readFirstStatus(db, request);
    if (!first)
        return first.error();
    VK_TRY(completeStatus(db, request, *first, control));
    return first;
}

Status completeStatus(const db::Database& db, const StatusRequest& request,
                      std::vector<CompanyStatus>& statuses, const TaskControl* control)
{
    // Each thread checks with checks of its own; the warnings are counted at the end.
    std::array<ChecksByCompany, 2> checks;
    std::vector<reconciliation::ReconciliationSources> sources;
    sources.reserve(statuses.size());
    ReadingByCode byCode;
    for (CompanyStatus& status : statuses) {
        CompanyReading& reading = byCode[status.code];
        reading.status = &status;
        if (status.exercise.isEmpty())
            continue;
        reading.sources = &sources.emplace_back(false);
        const filing::FilingFormat& format = filing::filingFormatFor(status.exercise.toInt());
        for (ChecksByCompany& set : checks)
            set.insert(status.code, std::make_shared<filing::FilingChecks>(format));
    }
    VK_TRY(checkCompanies(db, request, checks[0]));

    // Two attachments at work, each on its own core: the second reads the monthly
    // declarations and the journal of every company, then both take the annexes left,
    // largest first (nothing is written; the status reads committed rows).
    static constexpr int kLargestFirst[] = {2, 1, 5, 3, 6, 4, 7};
    db::TakenInTurn turns(kAnnexCount);
    const Scope scope(request);
    auto passOverAnnexesLeft = [&](const db::Database& on, ChecksByCompany& mine) -> Status {
        for (int i; (i = turns.next()) >= 0;) {
            if (control)
                VK_TRY(control->checkCancelled());
            if (Status passed = passOverAnnex(on, scope, kLargestFirst[i], byCode, mine);
                !passed) {
                turns.stop();
                return passed;
            }
        }
        return {};
    };
    Status beside, here;
    db::runBeside(
        db, true,
        [&](const db::Database& on) {
            reconciliation::Reconciler reconciler(on);
            for (CompanyStatus& status : statuses) {
                CompanyReading reading = byCode.value(status.code);
                if (!reading.sources)
                    continue;
                if (control) {
                    beside = control->checkCancelled();
                    if (!beside)
                        return;
                }
                beside = reconciler.readJournalAndMonthly(status.code, status.exercise,
                                                          *reading.sources);
                if (!beside) {
                    beside = beside.error().withContext(status.code);
                    return;
                }
            }
            beside = passOverAnnexesLeft(on, checks[1]);
        },
        [&] { here = passOverAnnexesLeft(db, checks[0]); });
    VK_TRY(here);
    VK_TRY(beside);
    for (CompanyStatus& status : statuses) {
        status.complete = true;
        const CompanyReading reading = byCode.value(status.code);
        if (reading.sources)
            status.differences = std::move(*reading.sources)
                                     .match(status.code, status.exercise)
                                     .differenceCount();
        for (ChecksByCompany& set : checks)
            if (auto c = set.value(status.code))
                status.warnings += int(c->takeWarnings().size());
    }
    return {};
}

QString statusHeader()
{
    return QStringLiteral("CODE;RAISON_SOCIALE;EXERCICE;LIGNES;NON_VERIFIEES;DERNIER_DEPOT;"
                          "MODIFIE_DEPUIS;MOIS_DECLARES;ECARTS;AVERTISSEMENTS");
}

QString CompanyStatus::lastFiledText() const
{
    return filed() ? lastFiledAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

QStringList statusFields(const CompanyStatus& status)
{
    QStringList counts;
    for (int n : status.rows)
        counts << QString::number(n);
    QString months;
    for (char m : status.months)
        months += QLatin1Char(m);
    // Not read yet: shown as such rather than as zeros that would look like good news.
    const QString pending = QStringLiteral("…");
    return {status.code,
            status.name,
            status.exercise,
            status.complete ? counts.join(u'/') : pending,
            status.complete ? QString::number(status.unverifiedTotal()) : pending,
            status.lastFiledText(),
            status.changedSinceFiling ? QStringLiteral("O") : QStringLiteral("N"),
            months,
            status.complete ? QString::number(status.differences) : pending,
            status.complete ? QString::number(status.warnings) : pending};
}

QString statusLine(const CompanyStatus& status)
{
    QStringList fields = statusFields(status);
    fields[1] = quotedField(status.name);
    return fields.join(u';');
}

} // namespace vk::dashboard

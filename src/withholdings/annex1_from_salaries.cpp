#include "annex1_from_salaries.h"

#include "annex_mapping.h"
#include "dataset.h"
#include "history.h"

namespace vk::withholdings {

namespace {

// Gives one row per MATRICULE in ascending order. This order fixes the NUMEROORDRE each employee
// receives, starting at 1.
const char* const kRecapSql =
    "SELECT MATRICULE, SUM(REVENUIMPOSABLE) AS REVENUIMPOSABLE, "
    "SUM(AVANTAGENATURE) AS AVANTAGENATURE, SUM(REVENUREINVESTI) AS REVENUREINVESTI, "
    "SUM(RETENUE) AS RETENUE, SUM(RETENUE20) AS RETENUE20, "
    "SUM(CONTRIBUTIONSOCIALE) AS CONTRIBUTIONSOCIALE "
    "FROM RETENUEPERSONNEL WHERE CODESOCIETE = :code AND EXERCICE = :exercice "
    "GROUP BY MATRICULE ORDER BY MATRICULE";

// Supplies the :code and :exercice bindings that every query here uses.
QVariantMap companyParams(const QString& code, const QString& exercise)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("exercice"), exercise}};
}

// Counts the employees the recap groups by, which is the highest number the creation would assign.
Result<int> employeeCount(const db::Database& db, const QString& code, const QString& exercise)
{
    auto n = db.scalar(QStringLiteral("SELECT COUNT(DISTINCT MATRICULE) FROM RETENUEPERSONNEL "
                                      "WHERE CODESOCIETE = :code AND EXERCICE = :exercice"),
                       companyParams(code, exercise));
    if (!n)
        return n.error();
    return n->toInt();
}

Result<int> rowsNumberedUpTo(const db::Database& db, const QString& code,
                             const QString& exercise, int last)
{
    QVariantMap params = companyParams(code, exercise);
    params.insert(QStringLiteral("last"), last);
    auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODESOCIETE = :code "
                                      "AND EXERCICE = :exercice "
                                      "AND NUMEROORDRE BETWEEN 1 AND :last")
                           .arg(annexTable(1)),
                       params);
    if (!n)
        return n.error();
    return n->toInt();
}

} // namespace

Result<SalaryAnnexPlan> planAnnexIFromSalaries(const db::Database& db, const QString& code,
                                               const QString& exercise)
{
    SalaryAnnexPlan plan;
    auto employees = employeeCount(db, code, exercise);
    if (!employees)
        return employees.error();
    plan.employees = *employees;
    // With no employees, no range query runs and rowsInTheWay stays 0.
    if (plan.employees > 0) {
        auto inTheWay = rowsNumberedUpTo(db, code, exercise, plan.employees);
        if (!inTheWay)
            return inTheWay.error();
        plan.rowsInTheWay = *inTheWay;
    }
    return plan;
}

QString annexIReplaceQuestion(const SalaryAnnexPlan& plan)
{
    return QStringLiteral("L'annexe I contient déjà %1 ligne(s) numérotée(s) de 1 à %2, les "
                          "numéros que la création va donner. Voulez-vous remplacer ces lignes ?")
        .arg(plan.rowsInTheWay)
        .arg(plan.employees);
}

Result<int> createAnnexIFromSalaries(const db::Database& db, const QString& code,
                                     const QString& exercise, bool replaceExisting)
{
    // This check runs before any database work.
    if (code.isEmpty() || exercise.isEmpty())
        return Error::of(QStringLiteral("Choisissez d'abord une société."));
    int written = 0;
    history::BatchMark batch(db);
    Status s = db.runAtomically([&]() -> Status {
        auto recap = db.query(QLatin1String(kRecapSql), companyParams(code, exercise));
        if (!recap)
            return recap.error();
        // The count is taken again inside the block from the recap itself, so it can differ from
        // an earlier plan if the data changed in between.
        const int employees = int(recap->rows.size());
        // With no employees, the block succeeds without writing anything and without any history
        // entry. The function then returns 0.
        if (employees == 0)
            return {};
        auto inTheWay = rowsNumberedUpTo(db, code, exercise, employees);
        if (!inTheWay)
            return inTheWay.error();
        if (*inTheWay > 0) {
            // The refusal returns from the block before any delete or insert.
            if (!replaceExisting)
                return Error::of(QStringLiteral("L'annexe I contient déjà %1 ligne(s) numérotée(s) "
                                                "de 1 à %2 : rien n'a été créé. Videz l'annexe I "
                                                "ou acceptez de remplacer ces lignes.")
                                     .arg(*inTheWay)
                                     .arg(employees));
            QVariantMap params = companyParams(code, exercise);
            params.insert(QStringLiteral("last"), employees);
            VK_TRY(db.execute(QStringLiteral("DELETE FROM %1 WHERE CODESOCIETE = :code "
                                             "AND EXERCICE = :exercice "
                                             "AND NUMEROORDRE BETWEEN 1 AND :last")
                                  .arg(annexTable(1)),
                              params));
        }
        // Prepared once and rebound for each employee. The matricule is compared upper-cased on
        // both sides.
        auto personnel = db.prepare(
            QStringLiteral("SELECT * FROM PERSONNEL WHERE UPPER(MATRICULE) = :m"));
        if (!personnel)
            return personnel.error();

        data::Dataset annex(db, annexTable(1));
        annex.setSql(QStringLiteral("SELECT * FROM %1 WHERE CODESOCIETE = :code "
                                    "AND EXERCICE = :exercice ORDER BY NUMEROORDRE")
                         .arg(annexTable(1)));
        annex.setParam(QStringLiteral("code"), code);
        annex.setParam(QStringLiteral("exercice"), exercise);
        VK_TRY(annex.open());

        const db::RowSet& r = *recap;
        // n is the order number written, and i is the matching recap row index.
        for (int n = 1; n <= employees; ++n) {
            const size_t i = size_t(n - 1);
            const QString matricule = r.value(i, "MATRICULE").toString();
            auto sum = [&](const char* column) { return r.value(i, column).toDouble(); };
            Status row = [&]() -> Status {
                VK_TRY(annex.insert());
                VK_TRY(annex.setValue("CODESOCIETE", code));
                VK_TRY(annex.setValue("EXERCICE", exercise));
                VK_TRY(annex.setValue("NUMEROORDRE", n));
                // The total is taxable income plus benefits in kind; reinvested income is not part
                // of it.
                const double total = sum("REVENUIMPOSABLE") + sum("AVANTAGENATURE");
                VK_TRY(annex.setValue("REVENUIMPOSABLE", sum("REVENUIMPOSABLE")));
                VK_TRY(annex.setValue("AVANTAGENATURE", sum("AVANTAGENATURE")));
                VK_TRY(annex.setValue("REVENUREINVESTI", sum("REVENUREINVESTI")));
                VK_TRY(annex.setValue("TOTALREVENU", total));
                VK_TRY(annex.setValue("RETENUEOPERES", sum("RETENUE")));
                VK_TRY(annex.setValue("RETENUES20", sum("RETENUE20")));
                // The social solidarity contribution of the months is the annex's C.S.S.
                VK_TRY(annex.setValue("RETENUECONJONCTURELLE", sum("CONTRIBUTIONSOCIALE")));
                // For example, a total of 1000 with RETENUE 150, RETENUE20 0 and a contribution of
                // 10 gives 840. A negative result is stored as 0.
                const double net = total - sum("RETENUE") - sum("RETENUE20")
                                   - sum("CONTRIBUTIONSOCIALE");
                VK_TRY(annex.setValue("MONTANTNET", net < 0 ? 0.0 : net));

                personnel->clearBindings();
                personnel->bind("m", matricule.toUpper());
                auto who = personnel->fetchAll();
                if (!who)
                    return who.error();
                // When the employee is not in PERSONNEL, the identity columns are not set.
                if (!who->rows.empty()) {
                    for (const char* c : {"NOMPRENOM", "TYPEIDENTIFIANT", "EMPLOIOCCUPE", "ADRESSE",
                                          "ETATCIVIL", "ENFANT", "DATEDEBUT", "DATEFIN"})
                        VK_TRY(annex.setValue(QLatin1String(c), who->value(0, QLatin1String(c))));
                    // The personnel IDENTIFIANT column is stored as the beneficiary identifier.
                    VK_TRY(annex.setValue("IDENTIFIANTBENEFICIAIRE", who->value(0, "IDENTIFIANT")));
                }
                return annex.post();
            }();
            // The pending insert is cancelled. The error, with the matricule and order number as
            // context, then ends the block.
            if (!row) {
                annex.cancel();
                return row.error().withContext(
                    QStringLiteral("Création de l'annexe I arrêtée au matricule %1 (ligne %2) ; "
                                   "rien n'a été créé")
                        .arg(matricule)
                        .arg(n));
            }
            ++written;
        }
        // The history entry is written inside the same atomic block, so a failure to record it
        // fails the whole run.
        return history::recordBatch(db, {annexTable(1), code, exercise,
                                         QStringLiteral("Création de l'annexe I depuis les "
                                                        "salaires : %1")
                                             .arg(history::rowCount(written))});
    });
    if (!s)
        return s.error();
    // The row count is returned only when the block has succeeded.
    return written;
}

} // namespace vk::withholdings

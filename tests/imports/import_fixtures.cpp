/*
 * Builds test inputs on disk: a small payroll database made of three tables filled from
 * PayrollEmployee records, the fixed sample of three employees, and source files written as csv or
 * xlsx depending on the extension. Any failing database or write step is turned into a
 * std::runtime_error, so a fixture either fully builds its file or stops the test.
 * writePayrollDatabase creates the tables and commits them before inserting rows, and closes the
 * database at the end so the file can be opened by the code under test.
 */
#include "import_fixtures.h"

#include "table_import.h"
#include "xlsx_writer.h"

#include <QFile>

#include <stdexcept>

namespace vk::test {

namespace {

// Turns a failed Status into an exception carrying its message, letting the fixtures chain steps
// without checking each one.
void check(const Status& s)
{
    if (!s)
        throw std::runtime_error(s.error().message.toStdString());
}

// Maps an empty string to a null QVariant, so an employee with no job gets NULL in FONCTION.
QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

void writePayrollDatabase(const QString& path, const std::vector<PayrollEmployee>& employees,
                          int dialect)
{
    auto created = db::Database::create(path, dialect);
    if (!created)
        throw std::runtime_error(created.error().message.toStdString());
    db::Database& db = *created;
    // FONCTION is wider than in most payrolls: a job too long for Annex I must be refused.
    check(db.executeRaw("CREATE TABLE PERSONNE (MATRICULE CHAR(6) NOT NULL, CIN CHAR(8), "
                        "NOMPRENOM CHAR(60), ADRESSE CHAR(40), SITUATION CHAR(1), "
                        "ENFANT1 CHAR(1), ENFANT2 CHAR(1), ENFANT3 CHAR(1), ENFANT4 CHAR(1), "
                        "ETATCIVIL CHAR(1), FONCTION VARCHAR(60), DATEAMBAUCHE DATE, "
                        "DATESORTIE DATE)"));
    check(db.executeRaw("CREATE TABLE PAIEMENSUELLE (MATRICULE CHAR(6) NOT NULL, "
                        "MOIS INTEGER NOT NULL, COLONNECNSS INTEGER, "
                        "BASEIMPOSABLE DOUBLE PRECISION, IMPOT DOUBLE PRECISION, "
                        "IMPOTSUPP DOUBLE PRECISION, MOISIMPOT INTEGER)"));
    check(db.executeRaw("CREATE TABLE DETAILMENSUEL (MATRICULE CHAR(6) NOT NULL, "
                        "MOIS INTEGER NOT NULL, LIBELLE VARCHAR(60), RETENUE DOUBLE PRECISION)"));
    // The three tables are committed before any row goes in, so the inserts run against committed
    // definitions.
    check(db.commit());
    for (const PayrollEmployee& e : employees) {
        QVariantMap p{{"m", e.matricule},
                      {"cin", e.cin},
                      {"nom", e.name},
                      {"adr", e.address},
                      {"etat", e.maritalStatus},
                      {"fonction", textOrNull(e.job)},
                      {"embauche", e.hired},
                      {"sortie", e.left.isValid() ? QVariant(e.left) : QVariant()}};
        // One character of the children string per ENFANTn column: "ONON" gives O, N, O, N; a
        // shorter string leaves the last parameters as empty strings, because mid returns empty
        // past the end.
        for (int c = 0; c < 4; ++c)
            p.insert(QStringLiteral("e%1").arg(c + 1), e.children.mid(c, 1));
        // SITUATION is always the literal 'X'; only the other columns come from the employee.
        check(db.execute("INSERT INTO PERSONNE VALUES (:m, :cin, :nom, :adr, 'X', :e1, :e2, :e3, "
                         ":e4, :etat, :fonction, :embauche, :sortie)",
                         p));
        for (const PayMonth& m : e.months) {
            // MOISIMPOT is always written as 1.
            check(db.execute("INSERT INTO PAIEMENSUELLE VALUES (:m, :mois, :cnss, :base, :impot, "
                             ":supp, 1)",
                             {{"m", e.matricule}, {"mois", m.month}, {"cnss", m.cnss},
                              {"base", m.taxable}, {"impot", m.tax}, {"supp", m.extraTax}}));
            // Up to three detail items per month, written only when non-zero; the advance is a
            // fixed 50.0, so every month gets one.
            const std::pair<const char*, double> items[] = {
                {"Contribution Sociale Solidaire", m.solidarity}, {"Don Covid 19", m.covid},
                {"Avance sur salaire", 50.0}};
            for (const auto& [label, amount] : items)
                if (amount != 0)
                    check(db.execute("INSERT INTO DETAILMENSUEL VALUES (:m, :mois, :l, :r)",
                                     {{"m", e.matricule}, {"mois", m.month}, {"l", label},
                                      {"r", amount}}));
        }
    }
    check(db.close());
}

// Employee 000001 has months 1 to 6, each declared with taxable 1500, tax 150, extra tax 5 and
// solidarity 15, with a covid item of 20 only in March, and left on 30 June.
std::vector<PayrollEmployee> samplePayroll()
{
    PayrollEmployee left{"000001", "08456123", "BEN SALAH MOHAMED", "12 RUE DE MARSEILLE TUNIS",
                         "ONON", "M", "COMPTABLE", QDate(2019, 5, 10), QDate(2025, 6, 30), {}};
    for (int month = 1; month <= 6; ++month)
        left.months.push_back({month, 1, 1500.0, 150.0, 5.0, 15.0, month == 3 ? 20.0 : 0.0});
    // Employee 000002 has no job (stored as NULL), no leaving date, and ten declared months from
    // March to December with taxable 1200 and tax 100.
    PayrollEmployee hired{"000002", "07981234", "TRABELSI SONIA", "5 AVENUE HABIB BOURGUIBA SFAX",
                          "NNNN", "C", QString(), QDate(2025, 3, 1), QDate(), {}};
    for (int month = 3; month <= 12; ++month)
        hired.months.push_back({month, 1, 1200.0, 100.0, 0.0, 0.0, 0.0});
    // Never declared to the social security fund: not in Annex I.
    PayrollEmployee undeclared{"000003", "01234567", "GHARBI KAMEL", "SOUSSE", "NNNN", "C",
                               "STAGIAIRE", QDate(2025, 1, 1), QDate(), {}};
    // A single month with cnss 0, which is what keeps this employee out of Annex I.
    undeclared.months.push_back({1, 0, 500.0, 0.0, 0.0, 0.0, 0.0});
    return {left, hired, undeclared};
}

void writeSource(const QString& path, const QStringList& titles,
                 const std::vector<QVariantList>& rows)
{
    // CSV output is the title line and then one line per row, cells joined by ';' and turned to
    // text by cellText, with a trailing newline.
    if (path.endsWith(QLatin1String(".csv"))) {
        QStringList lines{titles.join(u';')};
        for (const QVariantList& row : rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << imports::cellText(v);
            lines << cells.join(u';');
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write((lines.join(u'\n') + u'\n').toUtf8()) < 0)
            throw std::runtime_error("cannot write the csv source");
        return;
    }
    // The xlsx column kind is taken from the cell types: a column whose cells include a double
    // becomes Amount and one whose cells include a QDate becomes Date. A later text cell does not
    // reset it, so {11.0, …} makes column 0 an Amount.
    std::vector<imports::ExportColumn> columns;
    for (int c = 0; c < titles.size(); ++c) {
        imports::ColumnKind kind = imports::ColumnKind::Text;
        for (const QVariantList& row : rows)
            if (c < row.size() && row[c].typeId() == QMetaType::Double)
                kind = imports::ColumnKind::Amount;
            else if (c < row.size() && row[c].typeId() == QMetaType::QDate)
                kind = imports::ColumnKind::Date;
        columns.push_back({titles[c], kind});
    }
    check(imports::writeXlsx(path, columns, rows));
}

} // namespace vk::test

#include "payroll_import.h"

#include "annex_catalogue.h"
#include "dataset.h"
#include "history.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>

#include <vector>

namespace vk::imports {

namespace {

const QString kTable = domain::annexTable(1);

// Employees with their yearly totals, over the months declared to the social security fund.
const char* const kEmployeeQuery =
    "SELECT PERSONNE.MATRICULE, PERSONNE.CIN, PERSONNE.NOMPRENOM, PERSONNE.ADRESSE, "
    "PERSONNE.SITUATION, PERSONNE.ENFANT1, PERSONNE.ENFANT2, PERSONNE.ENFANT3, "
    "PERSONNE.ENFANT4, PERSONNE.ETATCIVIL, PERSONNE.FONCTION, PERSONNE.DATEAMBAUCHE, "
    "PERSONNE.DATESORTIE, SUM(PAIEMENSUELLE.BASEIMPOSABLE) AS BASEIMPOSABLE, "
    "SUM(PAIEMENSUELLE.IMPOT) AS IMPOT, SUM(PAIEMENSUELLE.IMPOTSUPP) AS IMPOTSUPP, "
    "SUM(PAIEMENSUELLE.MOISIMPOT) AS PERIODE "
    "FROM PERSONNE INNER JOIN PAIEMENSUELLE ON PAIEMENSUELLE.MATRICULE = PERSONNE.MATRICULE "
    "WHERE PAIEMENSUELLE.COLONNECNSS > 0 "
    "GROUP BY PERSONNE.MATRICULE, PERSONNE.CIN, PERSONNE.NOMPRENOM, PERSONNE.ADRESSE, "
    "PERSONNE.SITUATION, PERSONNE.ENFANT1, PERSONNE.ENFANT2, PERSONNE.ENFANT3, "
    "PERSONNE.ENFANT4, PERSONNE.ETATCIVIL, PERSONNE.FONCTION, PERSONNE.DATEAMBAUCHE, "
    "PERSONNE.DATESORTIE "
    "ORDER BY PERSONNE.MATRICULE";

// Social solidarity contribution of every month, declared or not.
const char* const kContributionQuery =
    "SELECT PAIEMENSUELLE.MATRICULE, SUM(DETAILMENSUEL.RETENUE) AS CONTRIBUTION "
    "FROM PAIEMENSUELLE INNER JOIN DETAILMENSUEL "
    "ON DETAILMENSUEL.MATRICULE = PAIEMENSUELLE.MATRICULE "
    "AND DETAILMENSUEL.MOIS = PAIEMENSUELLE.MOIS "
    "WHERE DETAILMENSUEL.LIBELLE = :libelle "
    "GROUP BY PAIEMENSUELLE.MATRICULE";

// Unlike the contribution query, this one sums every DETAILMENSUEL line carrying the label, with
// no join to the monthly pay rows.
const char* const kCovidQuery =
    "SELECT DETAILMENSUEL.MATRICULE, SUM(DETAILMENSUEL.RETENUE) AS COVID "
    "FROM DETAILMENSUEL WHERE DETAILMENSUEL.LIBELLE = :libelle "
    "GROUP BY DETAILMENSUEL.MATRICULE";

// One row of kEmployeeQuery. The dates stay QVariant so that null values and date-time values are
// sorted out by dateOf at write time.
struct Employee {
    QString matricule;
    QString cin;
    QString name;
    QString address;
    QString maritalStatus;  // C, M, D, V
    // The number of ENFANT1 to ENFANT4 columns holding "O", from 0 to 4.
    int children = 0;
    QString job;            // null stays null
    QVariant hired;
    QVariant left;
    double taxable = 0;
    double tax = 0;
    double extraTax = 0;
};

// A null value gives an invalid QDate, which writeEmployee replaces with the exercise bounds. A
// date-time value is reduced to its date.
QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Removes trailing spaces only. Unlike trimmed(), it keeps leading spaces and other trailing
// whitespace.
QString rightTrimmed(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// Binds :libelle to the item label. Keys are the first column trimmed, matching the
// e.matricule.trimmed() lookup in importPayroll. On a duplicate key, insert keeps the last amount.
Result<QHash<QString, double>> amountsByEmployee(const db::Database& payroll, const char* sql,
                                                 const char* item)
{
    auto rows = payroll.query(QString::fromLatin1(sql),
                              {{QStringLiteral("libelle"), QString::fromUtf8(item)}});
    if (!rows)
        return rows.error();
    QHash<QString, double> out;
    for (const db::Row& r : rows->rows)
        out.insert(r[0].toString().trimmed(), r[1].toDouble());
    return out;
}

struct PayrollData {
    std::vector<Employee> employees;
    QHash<QString, double> contributions;
    QHash<QString, double> covid;
};

// Reads both amount maps before the employees. Any failing query returns its error, so no partial
// data escapes. Employees arrive in MATRICULE order, and that order sets their NUMEROORDRE.
Result<PayrollData> readPayroll(const db::Database& payroll)
{
    PayrollData data;
    auto contributions = amountsByEmployee(payroll, kContributionQuery, kSolidarityItem);
    if (!contributions)
        return contributions.error();
    data.contributions = std::move(*contributions);
    auto covid = amountsByEmployee(payroll, kCovidQuery, kCovidItem);
    if (!covid)
        return covid.error();
    data.covid = std::move(*covid);
    auto rows = payroll.query(QString::fromLatin1(kEmployeeQuery));
    if (!rows)
        return rows.error();
    for (size_t row = 0; row < rows->rows.size(); ++row) {
        // Reads a column of the current row by name, so the result's column order does not matter.
        auto at = [&](const char* column) { return rows->value(row, QString::fromLatin1(column)); };
        Employee e;
        e.matricule = at("MATRICULE").toString();
        e.cin = at("CIN").toString();
        e.name = at("NOMPRENOM").toString();
        e.address = at("ADRESSE").toString();
        // Normalised to trimmed upper case so that maritalCode can match it exactly.
        e.maritalStatus = at("ETATCIVIL").toString().trimmed().toUpper();
        for (const char* child : {"ENFANT1", "ENFANT2", "ENFANT3", "ENFANT4"})
            if (at(child).toString().trimmed().compare(u"O", Qt::CaseInsensitive) == 0)
                ++e.children;
        const QVariant job = at("FONCTION");
        // A null FONCTION stays a null QString. writeEmployee tests isNull to put its placeholder
        // text in its place.
        e.job = job.isNull() ? QString() : job.toString();
        e.hired = at("DATEAMBAUCHE");
        e.left = at("DATESORTIE");
        e.taxable = at("BASEIMPOSABLE").toDouble();
        e.tax = at("IMPOT").toDouble();
        e.extraTax = at("IMPOTSUPP").toDouble();
        data.employees.push_back(std::move(e));
    }
    return data;
}

// Maps C, M, D and V to "1" to "4". Any other value, including an empty one, gives a null
// QVariant, so ETATCIVIL is stored as null.
QVariant maritalCode(const QString& status)
{
    static const QHash<QString, QString> codes = {
        {"C", "1"}, {"M", "2"}, {"D", "3"}, {"V", "4"}};
    const auto it = codes.find(status);
    return it == codes.end() ? QVariant() : QVariant(*it);
}

Status writeEmployee(data::Dataset& ds, const Employee& e, int number, int year,
                     double contribution, double covid)
{
    const QDate yearStart(year, 1, 1);
    const QDate yearEnd(year, 12, 31);
    const QDate hired = dateOf(e.hired);
    // The period starts on 1 January when there is no hire date or the employee was hired before
    // the exercise, otherwise on the hire date. For example, someone hired on 1 March of the
    // exercise with no leaving date gets 1 March to 31 December, and NBJOURS 306.
    const QDate start = !hired.isValid() || hired.year() < year ? yearStart : hired;
    // A leaving date recorded after the exercise ends the period with the exercise.
    QDate end = dateOf(e.left);
    if (!end.isValid() || end > yearEnd)
        end = yearEnd;

    // Each value is set on the inserted record. VK_TRY returns at the first refused value, so the
    // record is never posted; importPayroll then fails the whole unit and cancels the dataset.
    VK_TRY(ds.insert());
    // IDENTIFIANTBENEFICIAIRE and ADRESSE lose trailing spaces and are padded to 13 and 120
    // characters; leftJustified does not cut longer text. NOMPRENOM is cut to 40 characters.
    // NBJOURS counts both ends. MONTANTNET, for a taxable base of 12000, tax 1500, contribution 60
    // and donation 0, is 10440.
    const std::pair<const char*, QVariant> values[] = {
        {"NUMEROORDRE", number},
        {"TYPEIDENTIFIANT", QStringLiteral("2")},
        {"IDENTIFIANTBENEFICIAIRE", rightTrimmed(e.cin).leftJustified(13)},
        {"NOMPRENOM", e.name.left(40)},
        {"EMPLOIOCCUPE", e.job.isNull() ? QStringLiteral("xxxxxxxxxxx") : e.job},
        {"ADRESSE", rightTrimmed(e.address).leftJustified(120)},
        {"ETATCIVIL", maritalCode(e.maritalStatus)},
        {"ENFANT", e.children},
        {"DATEDEBUT", start},
        {"DATEFIN", end},
        {"NBJOURS", double(start.daysTo(end) + 1)},
        {"REVENUIMPOSABLE", e.taxable},
        {"TOTALREVENU", e.taxable},
        {"AVANTAGENATURE", 0.0},
        {"REVENUREINVESTI", 0.0},
        {"RETENUES20", 0.0},
        {"RETENUEOPERES", e.tax},
        {"RETENUECONJONCTURELLE", contribution},
        {"CONTRIBUTIONE2020", covid},
        {"REDEVANCECOMPENSATION", e.extraTax},
        {"MONTANTNET", e.taxable - e.tax - contribution - covid},
    };
    for (const auto& [column, value] : values)
        VK_TRY(ds.setValue(QString::fromLatin1(column), value));
    return ds.post();
}

} // namespace

// The checks run in order: a 12-character company code, then a four-character exercise that parses
// to a year of at least 1900, then a non-empty path. Each returns before the payroll is touched.
Result<PayrollSummary> importPayroll(const db::Database& db, const PayrollImport& request)
{
    const QString path = request.payrollPath.trimmed();
    if (request.companyCode.size() != 12)
        return Error::of(QStringLiteral("Code de société invalide : « %1 » (12 caractères "
                                        "attendus).")
                             .arg(request.companyCode));
    bool yearOk = false;
    const int year = request.exercise.toInt(&yearOk);
    if (!yearOk || request.exercise.size() != 4 || year < 1900)
        return Error::of(QStringLiteral("Exercice invalide : « %1 » (année sur quatre chiffres).")
                             .arg(request.exercise));
    if (path.isEmpty())
        return Error::of(QStringLiteral("Indiquez la base de données de la paie du personnel."));

    // The payroll is opened as its own database. It is closed right after reading, whether the
    // read succeeded or not, and the close result is ignored.
    auto payroll = db::Database::attach(path);
    if (!payroll)
        return payroll.error().withContext(
            QStringLiteral("Base de données de la paie « %1 » inaccessible").arg(shown(path)));
    auto data = readPayroll(*payroll);
    (void)payroll->close();
    if (!data)
        return data.error().withContext(
            QStringLiteral("Lecture de la paie « %1 »").arg(shown(path)));
    const QString unchanged = QStringLiteral("L'Annexe I n'a pas été modifiée.");
    if (data->employees.empty())
        return Error::of(QStringLiteral("La paie « %1 » ne contient aucun salarié dont un mois "
                                        "est déclaré à la CNSS. %2")
                             .arg(shown(path), unchanged));

    PayrollSummary summary;
    const qint64 total = qint64(data->employees.size());
    const Error cancelled = cancelledError(
        QStringLiteral("Importation de la paie interrompue. %1").arg(unchanged));
    data::Dataset ds(db, kTable);
    // FIRST 0 opens the dataset with no rows; it serves only to insert records.
    ds.setSql(QStringLiteral("SELECT FIRST 0 * FROM %1").arg(kTable));
    ds.setParam(QStringLiteral("code"), request.companyCode);
    ds.setParam(QStringLiteral("exercice"), request.exercise);
    const QVariantMap scope = {{QStringLiteral("code"), request.companyCode},
                               {QStringLiteral("exercice"), request.exercise}};
    history::BatchMark batch(db);
    // Counts the rows about to be replaced before deleting them. Any error returned from this
    // lambda, including cancellation, ends the unit without keeping the deletion or any written
    // row.
    Status s = db.runAtomically([&]() -> Status {
        auto before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE "
                                               "CODESOCIETE = :code AND EXERCICE = :exercice")
                                    .arg(kTable),
                                scope);
        if (!before)
            return before.error();
        summary.replacedRows = before->toInt();
        VK_TRY(db.execute(QStringLiteral("DELETE FROM %1 "
                                         "WHERE CODESOCIETE = :code AND EXERCICE = :exercice")
                              .arg(kTable),
                          scope));
        VK_TRY(ds.open());
        int number = 0;
        for (const Employee& e : data->employees) {
            // Progress is called before each employee with the number written so far, and once
            // more after the last. With 3 employees the calls are (0,3), (1,3), (2,3) and (3,3). A
            // false result at any call cancels.
            if (request.progress && !request.progress(number, total))
                return cancelled;
            ++number;
            const QString key = e.matricule.trimmed();
            // value() gives 0.0 for an employee who has no detail line with that label.
            Status written = writeEmployee(ds, e, number, year, data->contributions.value(key),
                                           data->covid.value(key));
            if (!written)
                return Error::of(QStringLiteral("Salarié %1 (%2) : %3 %4")
                                     .arg(key, e.name.trimmed(), written.error().message,
                                          unchanged));
        }
        if (request.progress && !request.progress(number, total))
            return cancelled;
        summary.employees = number;
        return history::recordBatch(
            db, {kTable, request.companyCode, request.exercise,
                 QStringLiteral("Importation de la paie « %1 » : %2 (%3 remplacées)")
                     .arg(shown(path), history::rowCount(number))
                     .arg(summary.replacedRows)});
    });
    // Runs after the unit on success and failure alike, dropping any record left unposted.
    ds.cancel();
    if (!s)
        return s.error();
    return summary;
}

Result<QString> payrollLink(const db::Database& db, const QString& companyCode)
{
    // Splits the company code by position: characters 0 to 6 form IDENTIFIANT, 7 is CLE, 8 is
    // CATEGORIE and 9 to 11 are ETABSECONDAIRE.
    auto link = db.scalar(QStringLiteral("SELECT LIENPAIE FROM SOCIETE WHERE IDENTIFIANT = :i "
                                         "AND CLE = :c AND CATEGORIE = :k "
                                         "AND ETABSECONDAIRE = :e"),
                          {{QStringLiteral("i"), companyCode.left(7)},
                           {QStringLiteral("c"), companyCode.mid(7, 1)},
                           {QStringLiteral("k"), companyCode.mid(8, 1)},
                           {QStringLiteral("e"), companyCode.mid(9, 3)}});
    if (!link)
        return link.error();
    return link->toString().trimmed();
}

} // namespace vk::imports

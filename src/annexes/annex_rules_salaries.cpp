// Annex I: salaries, wages, pensions and the social solidarity contribution.

#include "annex_rules_internal.h"

namespace vk::annexes {

namespace {

// Column names of ANNEXEI, shared by the window rule, the verification and
// annexIOtherWithholdings.
const QString kTaxable = QStringLiteral("REVENUIMPOSABLE");
const QString kBenefits = QStringLiteral("AVANTAGENATURE");
const QString kTotal = QStringLiteral("TOTALREVENU");
const QString kReinvested = QStringLiteral("REVENUREINVESTI");
const QString kWithheld = QStringLiteral("RETENUEOPERES");
const QString kForeigners = QStringLiteral("RETENUES20");
const QString kSolidarity = QStringLiteral("RETENUECONJONCTURELLE");
const QString kOther = QStringLiteral("CONTRIBUTIONE2020");
const QString kNet = QStringLiteral("MONTANTNET");

class AnnexIRules : public AnnexRules {
public:
    AnnexIRules() : AnnexRules(1)
    {
        m_zeroIfNull = {kTaxable,  kBenefits,  kTotal,
                        kReinvested, kWithheld, kNet,
                        QStringLiteral("NBJOURS"), QStringLiteral("ENFANT"), kForeigners,
                        kSolidarity, QStringLiteral("REDEVANCECOMPENSATION")};
        m_textIfNull = {{QStringLiteral("TYPEIDENTIFIANT"), QStringLiteral("2")}};
    }

    // Only the type number is stored. The rate the picker passes is ignored for annex I.
    void onTypeChosen(RowAccess& row, int type, double) const override
    {
        row.setValue(QStringLiteral("NUMEROTYPE"), type);
    }

protected:
    Status fieldLeft(RowAccess& row, const QString& field) const override
    {
        static const QStringList incomeBoxes = {kTaxable,  kBenefits,   kTotal,    kReinvested,
                                                kWithheld, kForeigners, kSolidarity};
        // Example: taxable 1000, benefits 200, withheld 100, solidarity 10 and other withholdings
        // 5 give TOTALREVENU 1200 and MONTANTNET 1085.
        if (incomeBoxes.contains(field)) {
            // The window does not deduct the reinvested income; the verification does.
            row.setAmount(kTotal, row.amount(kTaxable) + row.amount(kBenefits));
            row.setAmount(kNet, row.amount(kTotal) - row.amount(kWithheld)
                                    - row.amount(kForeigners) - row.amount(kSolidarity)
                                    - annexIOtherWithholdings(row));
        } else if (field == QLatin1String("DATEFIN")) {
            // Only leaving DATEFIN checks the period. NBJOURS counts both ends, so 1 January to 31
            // December 2023 gives 365. An invalid date on either side leaves NBJOURS as it was.
            const QDate start = dateOf(row.value(QStringLiteral("DATEDEBUT")));
            const QDate end = dateOf(row.value(QStringLiteral("DATEFIN")));
            if (start.isValid() && end.isValid()) {
                if (end < start)
                    return Error::of(QStringLiteral("La date de fin de la période de travail "
                                                    "précède sa date de début."));
                row.setAmount(QStringLiteral("NBJOURS"), double(start.daysTo(end) + 1));
            }
        } else if (field == QLatin1String("ETATCIVIL")) {
            // The code "1" clears ENFANT; any other code keeps the typed count.
            if (row.text(QStringLiteral("ETATCIVIL")).trimmed() == QLatin1String("1"))
                row.setValue(QStringLiteral("ENFANT"), 0);
        }
        return {};
    }

    void recompute(RowAccess& row) const override
    {
        row.setAmount(kTotal, row.amount(kTaxable) + row.amount(kBenefits));
        // The other withholdings leave CONTRIBUTIONE2020 but stay deducted: they are kept
        // in their own column, so a second verification gives the same net.
        const double other = annexIOtherWithholdings(row);
        // Example: CONTRIBUTIONE2020 5 with AUTRESRETENUESDEDUITES 0 gives other 5. The run stores
        // 5 and clears CONTRIBUTIONE2020, so a second run reads 0 + 5, the same 5.
        row.setAmount(kNet, row.amount(kTotal) - row.amount(kReinvested) - row.amount(kWithheld)
                                - row.amount(kForeigners) - row.amount(kSolidarity) - other);
        row.setAmount(annexIDeductedColumn, other);
        row.setAmount(kOther, 0.0);
    }

    QStringList computedColumns() const override
    {
        // Beyond the null fills and resets, these four are the columns recompute writes.
        return {kTotal, kNet, annexIDeductedColumn, kOther};
    }
};

} // namespace

std::unique_ptr<AnnexRules> makeAnnexIRules() { return std::make_unique<AnnexIRules>(); }

double annexIOtherWithholdings(const RowAccess& row)
{
    return row.amount(kOther) + row.amount(annexIDeductedColumn);
}

std::optional<bool> annexIForeignersBoxEditable(int type)
{
    if (type == 1 || type == 3 || type == 4)
        return false;
    if (type == 2)
        return true;
    return std::nullopt;
}

Status annexIPersonChosen(RowAccess& row, const QVariantMap& person, const QString& exercise)
{
    bool ok = false;
    const QString trimmed = exercise.trimmed();
    const int year = trimmed.toInt(&ok);
    // The exercise must be exactly four characters after trimming and parse as a number. Otherwise
    // the row is left untouched.
    if (!ok || trimmed.size() != 4)
        return Error::of(QStringLiteral("Exercice invalide : « %1 ».").arg(exercise));
    auto from = [&](const char* column) { return person.value(QString::fromLatin1(column)); };
    row.setValue(QStringLiteral("TYPEIDENTIFIANT"), from("TYPEIDENTIFIANT"));
    row.setValue(QStringLiteral("IDENTIFIANTBENEFICIAIRE"), from("IDENTIFIANT"));
    row.setValue(QStringLiteral("NOMPRENOM"), from("NOMPRENOM"));
    row.setValue(QStringLiteral("ADRESSE"), from("ADRESSE"));
    row.setValue(QStringLiteral("EMPLOIOCCUPE"), from("EMPLOIOCCUPE"));
    row.setValue(QStringLiteral("ETATCIVIL"), from("ETATCIVIL"));
    row.setValue(QStringLiteral("ENFANT"), from("ENFANT"));
    // A start date in another year, or none, gives 1 January. Example: with exercise "2024", a
    // start on 15 March 2024 is kept, while one in 2019 gives 1 January 2024. NBJOURS is not set
    // here.
    const QDate personStart = dateOf(from("DATEDEBUT"));
    row.setValue(QStringLiteral("DATEDEBUT"),
                 personStart.isValid() && personStart.year() == year ? personStart
                                                                     : QDate(year, 1, 1));
    row.setValue(QStringLiteral("DATEFIN"), QDate(year, 12, 31));
    return {};
}

} // namespace vk::annexes

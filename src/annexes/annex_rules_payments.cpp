// Annexes II to VII: amounts paid to residents and non-residents, income from capital,
// purchases, rebates and sales, amounts paid on behalf of others.

#include "annex_rules_internal.h"

#include <functional>

namespace vk::annexes {

namespace {

using FieldRule = std::function<Status(RowAccess&, const QString&)>;
using RowRule = std::function<void(RowAccess&)>;
using TypeRule = std::function<void(RowAccess&, int, double)>;

// The rules of an annex of payments, written as the few functions that differ.
class PaymentAnnexRules : public AnnexRules {
public:
    // Table, company column, right-filled texts and search columns come from the base class. Each
    // factory below then fills only the lists and functions its own annex needs.
    explicit PaymentAnnexRules(int annex) : AnnexRules(annex) {}

    // An annex that set no m_typeChosen keeps the base class's handling of the picked type.
    // Annexes IV and VII replace it.
    void onTypeChosen(RowAccess& row, int type, double rate) const override
    {
        if (m_typeChosen)
            m_typeChosen(row, type, rate);
        else
            AnnexRules::onTypeChosen(row, type, rate);
    }

    // These accessors expose the base's protected verification lists. The factories hold the
    // object as PaymentAnnexRules and fill the lists through them before returning it as
    // AnnexRules.
    QStringList& zeroIfNull() { return m_zeroIfNull; }
    QStringList& resetToZero() { return m_resetToZero; }
    QVariantMap& textIfNull() { return m_textIfNull; }
    // An empty std::function means the annex has no rule of that kind: fieldLeft then succeeds
    // without touching the row, and recompute leaves the row as it is.
    FieldRule m_fieldLeft;
    RowRule m_recompute;
    // Returned by computedColumns. It stays empty for annexes VI and VII, which compute no net at
    // verification.
    QStringList m_computed;
    TypeRule m_typeChosen;

protected:
    Status fieldLeft(RowAccess& row, const QString& field) const override
    {
        return m_fieldLeft ? m_fieldLeft(row, field) : Status();
    }
    void recompute(RowAccess& row) const override
    {
        if (m_recompute)
            m_recompute(row);
    }
    QStringList computedColumns() const override { return m_computed; }
};

// ---- Annex II ----

const QStringList kIIGrossAmounts = {"MONTANTBRUT",         "HONORAIRESERVIS",
                                     "MONTANTPRIMESCONSEIL", "REMUNIRATIONS",
                                     "PLUSVALUE",           "HONORAIREBUREAU",
                                     "REMUNERATIONARTISTES", "MONTANTBRUTACTEXPORT",
                                     "LOYERSHOTELS"};

// Net shown in the edit window: every amount of kIIGrossAmounts minus the withholding and
// REDEVANCE_C_G_C. Example: MONTANTBRUT 1000, RETENUESOPERES 150 and REDEVANCE_C_G_C 10 give
// NETSERVIS 840.
void annexIIWindowNet(RowAccess& row)
{
    row.setAmount("NETSERVIS", sumOf(row, kIIGrossAmounts) - row.amount("RETENUESOPERES")
                                   - row.amount("REDEVANCE_C_G_C"));
}

// ---- Annex III ----

const QStringList kIIIInterests = {"INTERETDESCOMPTES", "INTERETCAPITAUX", "INTERETPRETS"};

// ---- Annex IV ----

struct AmountRate {
    const char* amount;
    const char* rate;
};
// Each withholding box of annex IV paired with the rate column its withholding uses. MONTANPARADIS
// shares TAUXVALEURMOBILIERE with REVENUSVELEURMOBILIER. Each amount appears once, so a box
// matches at most one entry.
const AmountRate kIVAmountRates[] = {
    {"MONTANTBRUTS", "TAUXMONTANT"},
    {"REMUNIRATIONS", "TAUXREMUNIRATIONS"},
    {"PLUSVALUE", "TAUXPLUSVALUE"},
    {"MONTANTPLUSVALUE", "TAUXPLUSVALUECESSION"},
    {"REVENUSVELEURMOBILIER", "TAUXVALEURMOBILIERE"},
    {"MONTANPARADIS", "TAUXVALEURMOBILIERE"},
};

// The annex IV net is the listed amounts, added in the order passed, minus the single withholding
// RETENUS.
void annexIVNet(RowAccess& row, std::initializer_list<const char*> order)
{
    row.setAmount("NETSERVIS", sumOf(row, order) - row.amount("RETENUS"));
}

// ---- Annex V ----

const QStringList kVPurchases = {"EXPORT10", "MONTANT15", "MONTANT2_3_10", "MARCHES",
                                 "ASSIETETVA"};

// Both withholdings of a row, the delivery services one included.
double annexVWithheld(const RowAccess& row)
{
    // The window and the verification both subtract this sum, so every annex V net deducts the two
    // withholdings together.
    return row.amount("RETENUESMARCHES") + row.amount(annexVDeliveryWithholding);
}

} // namespace

std::unique_ptr<AnnexRules> makeAnnexIIRules()
{
    auto r = std::make_unique<PaymentAnnexRules>(2);
    r->textIfNull() = {{"NONSOUMISEREGIMEREEL", "N"}};
    r->zeroIfNull() = {"MONTANTBRUT",    "MONTANTPRIMESCONSEIL", "REMUNIRATIONS",
                       "PLUSVALUE",      "LOYERSHOTELS",         "REMUNERATIONARTISTES",
                       "RETENUESURTVA",  "BASERETENUETVA",       "HONORAIRESERVIS",
                       "RETENUESOPERES", "NETSERVIS"};
    // Verification zeroes these before recompute, so the window's net (which adds HONORAIREBUREAU
    // and MONTANTBRUTACTEXPORT and deducts REDEVANCE_C_G_C) equals the verification's net on a
    // verified row.
    r->resetToZero() = {"JETONSPRESENCES",      "RISTOURNES",      "HONORAIREBUREAU",
                        "MONTANTBRUTACTEXPORT", "REDEVANCE_C_G_C", "MONTANTPERFORMANCE"};
    r->m_fieldLeft = [](RowAccess& row, const QString& field) -> Status {
        // Each box computes the withholding from its own amount (the box left last wins).
        static const QMap<QString, QString> amountOfBox = {
            {"MONTANTBRUT", "MONTANTBRUT"},
            {"HONORAIRESERVIS", "HONORAIRESERVIS"},
            {"RETENUESURTVA", "HONORAIRESERVIS"},
            {"MONTANTPRIMESCONSEIL", "MONTANTPRIMESCONSEIL"},
            {"REMUNIRATIONS", "REMUNIRATIONS"},
            {"PLUSVALUE", "PLUSVALUE"},
            {"LOYERSHOTELS", "LOYERSHOTELS"},
            {"REMUNERATIONARTISTES", "REMUNERATIONARTISTES"},
            {"BASERETENUETVA", "MONTANTBRUTACTEXPORT"},
        };
        // Leaving an amount box, or RETENUESURTVA (which is mapped to HONORAIRESERVIS), sets
        // RETENUESOPERES from TAUXRETENUE, e.g. HONORAIRESERVIS 2000 at 15 gives 300. Leaving
        // RETENUESOPERES keeps the typed value and only refreshes the net. Any other box changes
        // nothing.
        if (amountOfBox.contains(field))
            withholdingFromRate(row, amountOfBox.value(field), "TAUXRETENUE", "RETENUESOPERES");
        else if (field != QLatin1String("RETENUESOPERES"))
            return {};
        annexIIWindowNet(row);
        return {};
    };
    r->m_recompute = [](RowAccess& row) {
        // The VAT withholding is not deducted; the fees to firms and export amounts are 0.
        row.setAmount("NETSERVIS",
                      sumOf(row, {"MONTANTBRUT", "HONORAIRESERVIS", "MONTANTPRIMESCONSEIL",
                                  "REMUNIRATIONS", "PLUSVALUE", "LOYERSHOTELS",
                                  "REMUNERATIONARTISTES", "HONORAIREBUREAU",
                                  "MONTANTBRUTACTEXPORT"})
                          - row.amount("RETENUESOPERES"));
    };
    r->m_computed = {"NETSERVIS"};
    return r;
}

std::unique_ptr<AnnexRules> makeAnnexIIIRules()
{
    auto r = std::make_unique<PaymentAnnexRules>(3);
    r->zeroIfNull() = kIIIInterests + QStringList{"MONTANTRETENUES", "NETSERVIS", "RETENUESC_G_C"};
    r->m_fieldLeft = [](RowAccess& row, const QString& field) -> Status {
        // An interest box computes MONTANTRETENUES from that interest alone, e.g. INTERETPRETS 500
        // at 20 gives 100. With two interests filled, the one left last sets the withholding.
        // Leaving MONTANTRETENUES keeps the typed value and only refreshes the net.
        if (kIIIInterests.contains(field))
            withholdingFromRate(row, field, "TAUXRETENUE", "MONTANTRETENUES");
        else if (field != QLatin1String("MONTANTRETENUES"))
            return {};
        // The window deducts the compensation-fund levy; the verification does not.
        row.setAmount("NETSERVIS", sumOf(row, kIIIInterests) - row.amount("MONTANTRETENUES")
                                       - row.amount("RETENUESC_G_C"));
        return {};
    };
    r->m_recompute = [](RowAccess& row) {
        row.setAmount("NETSERVIS", sumOf(row, kIIIInterests) - row.amount("MONTANTRETENUES"));
    };
    r->m_computed = {"NETSERVIS"};
    return r;
}

std::unique_ptr<AnnexRules> makeAnnexIVRules()
{
    auto r = std::make_unique<PaymentAnnexRules>(4);
    r->zeroIfNull() = {"TAUXMONTANT",         "MONTANTBRUTS",         "TAUXREMUNIRATIONS",
                       "REMUNIRATIONS",       "TAUXPLUSVALUE",        "PLUSVALUE",
                       "TAUXVALEURMOBILIERE", "REVENUSVELEURMOBILIER", "MONTACTNONCOMM",
                       "RETENUS",             "NETSERVIS",            "RISTOURNES",
                       "TAUXPLUSVALUECESSION", "MONTANTPLUSVALUE",    "MONTANPARADIS",
                       "RETENUESURTVA"};
    // The picked rate goes into TAUXRETENUE and into every per-amount rate column, so each box of
    // kIVAmountRates then withholds at that rate until its own rate is edited.
    r->m_typeChosen = [](RowAccess& row, int type, double rate) {
        row.setValue("NUMEROTYPE", type);
        row.setValue("TAUXRETENUE", rate);
        for (const char* column : {"TAUXMONTANT", "TAUXREMUNIRATIONS", "TAUXPLUSVALUE",
                                   "TAUXPLUSVALUECESSION", "TAUXVALEURMOBILIERE"})
            row.setValue(column, rate);
    };
    r->m_fieldLeft = [](RowAccess& row, const QString& field) -> Status {
        // The second RETENUESURTVA box is treated as the MONTANPARADIS box. Leaving it sets
        // RETENUS from MONTANPARADIS at TAUXVALEURMOBILIERE.
        const QString box = field == annexIVSecondVatBox ? QStringLiteral("MONTANPARADIS") : field;
        // Leaving the first RETENUESURTVA box or RETENUS only refreshes the net. A box found
        // neither here nor in kIVAmountRates leaves the row unchanged.
        bool known = box == QLatin1String("RETENUESURTVA") || box == QLatin1String("RETENUS");
        for (const AmountRate& ar : kIVAmountRates) {
            if (box == QLatin1String(ar.amount)) {
                // Example: MONTANTBRUTS 1000 with TAUXMONTANT 5 gives RETENUS 50, and then
                // NETSERVIS 950 when every other amount is 0.
                withholdingFromRate(row, ar.amount, ar.rate, "RETENUS");
                known = true;
            }
        }
        if (known)
            annexIVNet(row, {"MONTANTBRUTS", "REMUNIRATIONS", "PLUSVALUE", "MONTANTPLUSVALUE",
                             "REVENUSVELEURMOBILIER", "MONTACTNONCOMM", "MONTANPARADIS"});
        return {};
    };
    // The same seven amounts as the window's net. RISTOURNES and RETENUESURTVA are zeroed when
    // null but take no part in the net.
    r->m_recompute = [](RowAccess& row) {
        annexIVNet(row, {"MONTANTBRUTS", "REMUNIRATIONS", "PLUSVALUE", "REVENUSVELEURMOBILIER",
                         "MONTACTNONCOMM", "MONTANTPLUSVALUE", "MONTANPARADIS"});
    };
    r->m_computed = {"NETSERVIS"};
    return r;
}

std::unique_ptr<AnnexRules> makeAnnexVRules()
{
    auto r = std::make_unique<PaymentAnnexRules>(5);
    r->zeroIfNull() = kVPurchases
                      + QStringList{"NETSERVIS", "RETENUESMARCHES", annexVDeliveryWithholding};
    r->resetToZero() = {"RETENUEEXPORT10", "RETENUEMONTANT2_3_10",   "RETENUESURTVA",
                        "MARCHEETRANGER",  "RETENUEMARCHEETRANGER",  "RISTOURNES",
                        "RETENUETVANONDOMICILIE", "MONTANTC_G_C"};
    r->m_fieldLeft = [](RowAccess& row, const QString& field) -> Status {
        if (kVPurchases.contains(field)) {
            // One category of purchase per row: the box left with an amount takes the row.
            const double amount = row.amount(field);
            // A box left empty or at 0 does not clear the others, so passing through an unused box
            // keeps the row's category.
            if (amount <= 0)
                return {};
            // Zeroing the other four boxes leaves this amount alone on the row. Example: MARCHES
            // 1000 at TAUXRETENUE 1.5 gives RETENUESMARCHES 15 and, with no delivery withholding,
            // NETSERVIS 985.
            for (const QString& other : kVPurchases)
                if (other != field)
                    row.setAmount(other, 0.0);
            // When no rate is above 0, a RETENUESMARCHES already typed is kept and is still
            // deducted below.
            if (row.amount("TAUXRETENUE") > 0)
                row.setAmount("RETENUESMARCHES", amount * row.amount("TAUXRETENUE") / 100);
            row.setAmount("NETSERVIS", amount - annexVWithheld(row));
        } else if (field == QLatin1String("RETENUESMARCHES")
                   || field == annexVDeliveryWithholding) {
            // Editing either withholding leaves the amounts as they are and subtracts both
            // withholdings from their sum again.
            row.setAmount("NETSERVIS",
                          sumOf(row, {"EXPORT10", "ASSIETETVA", "MONTANT15", "MONTANT2_3_10",
                                      "MARCHES"})
                              - annexVWithheld(row));
        }
        return {};
    };
    // Once the window has kept a single category on the row, this sum is just that category's
    // amount.
    r->m_recompute = [](RowAccess& row) {
        row.setAmount("NETSERVIS", sumOf(row, {"MARCHES", "ASSIETETVA", "MONTANT15",
                                               "MONTANT2_3_10", "EXPORT10"})
                                       - annexVWithheld(row));
    };
    r->m_computed = {"NETSERVIS"};
    return r;
}

std::unique_ptr<AnnexRules> makeAnnexVIRules()
{
    auto r = std::make_unique<PaymentAnnexRules>(6);
    // Annex VI has no net: verification only turns these nulls into 0 and recomputes nothing.
    r->zeroIfNull() = {"MONTANTRISTOURNES",     "AVANCEPPFORFAITAIRE", "MONTANTPPFORFAITAIRE",
                       "MONTESPECEMARCHANDISE", "MONTANTJEUX",         "RETENUEJEUX",
                       "MONTANTINF20000",       "RETENUEINF20000"};
    r->m_fieldLeft = [](RowAccess& row, const QString& field) -> Status {
        // Each amount has its own withholding column, both at the row's TAUXRETENUE. Leaving any
        // other box does nothing.
        if (field == QLatin1String("MONTANTJEUX"))
            withholdingFromRate(row, field, "TAUXRETENUE", "RETENUEJEUX");
        else if (field == QLatin1String("MONTANTINF20000"))
            withholdingFromRate(row, field, "TAUXRETENUE", "RETENUEINF20000");
        return {};
    };
    return r;
}

std::unique_ptr<AnnexRules> makeAnnexVIIRules()
{
    auto r = std::make_unique<PaymentAnnexRules>(7);
    r->zeroIfNull() = {"MONTANTPAYES", "RETENUALASOURCE", "MONTANTNETSERVIS"};
    // Annex VII stores the picked type in NUMERORECAP and ignores the rate.
    r->m_typeChosen = [](RowAccess& row, int type, double) { row.setValue("NUMERORECAP", type); };
    r->m_fieldLeft = [](RowAccess& row, const QString& field) -> Status {
        // Only leaving the withholding box refreshes the net: after MONTANTPAYES changes, the net
        // stays stale until RETENUALASOURCE is left again. Example: 1000 paid and 150 withheld
        // give MONTANTNETSERVIS 850.
        if (field == QLatin1String("RETENUALASOURCE"))
            row.setAmount("MONTANTNETSERVIS",
                          row.amount("MONTANTPAYES") - row.amount("RETENUALASOURCE"));
        return {};
    };
    return r;
}

Result<QString> annexVIIKindCode(int number)
{
    // Numbers from 0 to 99 fit the two stored characters. Negative numbers are refused too.
    if (number < 0 || number > 99)
        return Error::of(QStringLiteral("Le type de montant %1 ne tient pas sur deux caractères.")
                             .arg(number));
    // Right-aligned with a space to width 2: 1 gives " 1", 15 gives "15".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char(' '));
}

Result<QString> annexVIIKindItem(int number, const QString& designation)
{
    auto code = annexVIIKindCode(number);
    if (!code)
        return code.error();
    // Example: 1 and LABEL give " 1:LABEL". An out-of-range number returns the code's error
    // unchanged.
    return *code + u':' + designation;
}

} // namespace vk::annexes

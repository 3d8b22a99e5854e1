#pragma once

#include "beneficiary_identifier.h"
#include "database.h"
#include "reconciliation_money.h"
#include "result.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace vk::reconciliation {

// The three records of the year's withholdings compared beneficiary by beneficiary.
enum class Source { Journal = 0, Monthly = 1, Annexes = 2 };
inline constexpr int kSourceCount = 3;
QString sourceName(Source source);  // "Journal", "Déclarations mensuelles", "Annexes"

struct Amounts {
    Millimes gross = 0;
    Millimes withheld = 0;
    bool operator==(const Amounts&) const = default;
};

// One stored row behind a beneficiary's amounts, for the detail view.
struct SourceRow {
    Source source = Source::Journal;
    QString reference;  // "Certificat 12", "Déclaration 3 (mois 02), ligne 4", "Annexe II, N° 7"
    QString detail;     // the type of withholding, the certificate reference, ...
    Amounts amounts;
    bool counted = true;  // false: a cancelled or replaced certificate line, shown only
    QString note;         // why it does not count
    qint64 order = 0;     // the row's place among its source's rows
};

struct Beneficiary {
    BeneficiaryIdentifier identifier;
    QString name;
    std::array<Amounts, kSourceCount> amounts{};
    std::vector<SourceRow> rows;  // only with ReconcileOptions::keepRows

    const Amounts& of(Source s) const { return amounts[size_t(s)]; }
};

struct Reconciliation {
    QString company;
    QString exercise;
    // A source with no row at all for the company and exercise (a company that does not keep
    // its journal, or its monthly declarations, in the program) takes no part in the
    // comparison: its amounts stay 0 and make no difference.
    std::array<bool, kSourceCount> inUse{};
    std::vector<Beneficiary> beneficiaries;  // ordered by identifier

    // Gross or withheld amounts that differ between the sources in use.
    bool differs(const Beneficiary& b) const;
    // The largest absolute difference between the withheld amounts of the sources in use.
    Millimes spread(const Beneficiary& b) const;
    // The monthly declarations and the annexes disagree (both in use): the pre-filing warning.
    bool monthlyDiffersFromAnnexes(const Beneficiary& b) const;
    int differenceCount() const;
    int monthlyAnnexDifferenceCount() const;
};

struct ReconcileOptions {
    bool keepRows = false;  // keep each beneficiary's source rows (the window's detail view)
    // Read the annexes on an attachment of their own, beside the journal and the monthly
    // declarations on the caller's: two cores at work. Only for a caller with no change of
    // its own left uncommitted (the other attachment sees committed rows alone).
    bool ownAttachment = false;
};

// Reads the three sources of the company (12 characters) and exercise and matches them by
// beneficiary identifier:
// - journal: the lines of the year's supplier-journal certificates whose withholding type
//   does not go to Annex I (1 to 3), under the certificate's beneficiary;
// - monthly: the operations of the certificate lines of the exercise's monthly declarations,
//   without the cancelled lines (NUMDECLARATIONSUPPRESSION set, or named by a cancellation
//   row) and without the lines replaced by a correction (see correctsEarlierLine);
// - annexes: the rows of Annexes II to VI, gross = the sum of the columns that receive the
//   gross amount of a withholding type, withheld = the columns that receive the amount
//   withheld (annexGrossColumns, annexWithheldColumns).
// Every stored amount is rounded to the millime once, then summed exactly.
Result<Reconciliation> reconcile(const db::Database& db, const QString& company,
                                 const QString& exercise, const ReconcileOptions& options = {});

class PreparedStatements;
struct ReconciliationSources;

// Reconciles company after company on one attachment, each statement prepared once: what a
// status of every company of an office runs.
class Reconciler {
public:
    explicit Reconciler(const db::Database& db, ReconcileOptions options = {});
    ~Reconciler();
    Reconciler(const Reconciler&) = delete;
    Reconciler& operator=(const Reconciler&) = delete;

    Result<Reconciliation> reconcile(const QString& company, const QString& exercise);
    // The monthly declarations and the journal of a company alone, for a caller that reads
    // the annexes on a pass of its own (an AnnexRowReader feeding `into`).
    Status readJournalAndMonthly(const QString& company, const QString& exercise,
                                 ReconciliationSources& into);

private:
    const db::Database& m_db;
    ReconcileOptions m_options;
    std::unique_ptr<PreparedStatements> m_statements;
};

// Whether a monthly certificate line replaces the earlier lines (of declarations numbered
// lower) with the same certificate reference: a "modify" line (TYPEDECLARATION 0), or any
// line of a corrective act (CODEACTE 1). A line without a reference replaces nothing.
bool correctsEarlierLine(int declarationType, int actCode, const QString& reference);

// The amount columns compared in Annexes II to VI.
QStringList annexGrossColumns(int annex);
QStringList annexWithheldColumns(int annex);

// The pre-filing warning: "N bénéficiaires présentent des écarts entre les déclarations
// mensuelles et les annexes"; empty when they agree.
QString preFilingWarning(const Reconciliation& r);

} // namespace vk::reconciliation

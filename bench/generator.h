#pragma once

#include "database.h"
#include "result.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vk::bench {

// Rows of each annex (I to VII) of one company.
struct AnnexMix {
    std::array<int, 7> rows{};
    int total() const;
    // A total spread as an employer's declaration usually is: salaries and suppliers first.
    static AnnexMix spread(int total);
    static AnnexMix only(int annex, int rows);
};

struct CompanySpec {
    int number = 0;  // its code is companyCode(number)
    AnnexMix annexes;
    int supplierCertificates = 0;  // supplier journal certificates, 1 to 3 lines each
    int employees = 0;             // salary withholdings: 12 months for each
    int rebates = 0;
    int clientWithholdings = 0;
    int monthlyCertificates = 0;   // one monthly declaration holding that many certificates
    int certificatesEachMonth = 0; // a year of monthly declarations, that many certificates each
};

struct GeneratorSpec {
    std::uint64_t seed = 20250101;
    QString exercise = QStringLiteral("2025");
    std::vector<CompanySpec> companies;
    int thirdParties = 0;  // TIERS (each employee is also a PERSONNEL row)
    // Synchronous page writes, as a database made by init-db has them (the generator itself
    // writes without and turns them on at the end). The databases the benchmarks write to
    // have them, as users' do; the read-only register database does without.
    bool forcedWrites = false;
};

struct GeneratedCounts {
    qint64 annexRows = 0;
    qint64 journalRows = 0;
    qint64 monthlyRows = 0;
    qint64 referenceRows = 0;
    // The monthly declaration numbers, in the order they were written.
    std::vector<int> declarations;
};

// Rows written so far, for a progress line.
using GeneratorProgress = std::function<void(qint64 rows)>;

// Creates the database file at path (an existing one is replaced) with the full schema and
// fills it as the setup says, deterministically from its seed: every row through prepared
// statements of the data layer, in one transaction committed at the end. Annex rows are
// stored as their edit window saves them (verified: padded texts, computed nets).
Result<GeneratedCounts> generateDatabase(const QString& path, const GeneratorSpec& setup,
                                         const GeneratorProgress& progress = {});

} // namespace vk::bench

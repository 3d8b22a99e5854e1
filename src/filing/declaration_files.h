#pragma once

#include "database.h"
#include "file_set.h"
#include "filing_format.h"
#include "recap.h"
#include "result.h"

#include <QString>

namespace vk::filing {

// The declaring company as its records show it.
struct DeclaringCompany {
    QString code;      // 12 characters
    QString exercise;  // 4 digits
    QVariantHash identity;  // RAISON_SOCIALE, ACTIVITE, VILLE, RUE, NUMERO, CODEPOSTAL as stored
};

// Reads the company of that code from SOCIETE.
Result<DeclaringCompany> readDeclaringCompany(const db::Database& db, const QString& code,
                                              const QString& exercise);

// "DECEMP_23" and "ANXEMP_1_23_1" for exercise 2023.
QString declarationFileName(const QString& exercise);
QString annexFileName(int annex, const QString& exercise);

// The DECEMP_ file: header record, then one record per recap line.
Result<OutputFile> buildDeclarationFile(const FilingFormat& format,
                                        const DeclaringCompany& company,
                                        const AnnexPresence& present,
                                        const std::vector<RecapLine>& lines);

// The ANXEMP_ file of one annex: E record, one L record per row in NUMEROORDRE order, and
// the T record whose totals are the sums of the amounts written in the L records.
Result<OutputFile> buildAnnexFile(const db::Database& db, const FilingFormat& format, int annex,
                                  const DeclaringCompany& company, int declarationType);

} // namespace vk::filing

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

// The same file built from rows the caller reads itself (the generation's verification
// pass), given one at a time in NUMEROORDRE order with the columns of the annex table. The
// first row that cannot be filed is kept and returned by finish(); later rows are ignored.
class AnnexFileBuilder {
public:
    AnnexFileBuilder(const FilingFormat& format, int annex, const DeclaringCompany& company,
                     int declarationType);
    // The columns of the rows to come (done by the first add() otherwise).
    void start(const std::vector<db::ColumnInfo>& columns);
    void add(const std::vector<db::ColumnInfo>& columns, const db::Row& row);
    Result<OutputFile> finish();

private:
    Status mapColumns(const std::vector<db::ColumnInfo>& columns);
    qsizetype headerSize() const;  // the E record and its line end

    const FilingFormat& m_format;
    const AnnexFileLayout& m_layout;
    int m_annex;
    const DeclaringCompany& m_company;
    int m_declarationType;
    bool m_started = false;
    Status m_failure;
    std::vector<int> m_columnOf;  // per L field: the row's column, -1 for a supplied value
    FieldValues m_supplied;       // per L field: the supplied value, if any
    int m_orderColumn = -1;
    RecordEncoder m_encoder;
    FieldSums m_sums;
    FieldValues m_values;
    QByteArray m_lines;
    qint64 m_count = 0;
};

} // namespace vk::filing

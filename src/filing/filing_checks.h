#pragma once

#include "database.h"
#include "result.h"
#include "statement.h"

#include <QString>

#include <vector>

namespace vk::filing {

// Something in the rows to be filed that the tax administration may refuse or misread. It is
// shown before the files are written; the user may still file.
struct FilingWarning {
    int annex = 0;   // 1 to 7; 0 for the declaring company itself; kWholeDeclaration
    static constexpr int kWholeDeclaration = -1;  // no row nor column: text() is the message
    int ordre = 0;   // NUMEROORDRE of the annex row
    QString column;
    QString message;  // French: what is wrong
    // "Annexe II, N° d'ordre 12, colonne TYPEIDENTIFIANT : ..." ("Société déclarante, ...")
    QString text() const;
};

// The checks made before filing, on the stored rows of the company and exercise, Annex I to
// Annex VII, each annex in NUMEROORDRE order:
// - a beneficiary identifier kind that the annex does not take (Annex I: 2, 3; Annex II: 1, 2;
//   Annex IV: 3, 4; the others: 1 to 4);
// - a CIN (kind 2) that is not 8 digits;
// - a tax identifier (kind 1) that is not 7 digits and a key letter (optionally followed by
//   the category and the secondary establishment), of category E, or of a secondary
//   establishment other than 000;
// - a text written to the files that is not plain ASCII (the files carry it as stored, in
//   Windows-1252), the company's own identity included.
Result<std::vector<FilingWarning>> checkBeforeFiling(const db::Database& db,
                                                     const QString& company,
                                                     const QString& exercise);

struct DeclaringCompany;
struct FilingFormat;

// The same checks made on rows the caller reads itself (the generation's verification pass):
// the company first, then each annex's rows in NUMEROORDRE order with their columns.
class FilingChecks {
public:
    explicit FilingChecks(const FilingFormat& format);
    void checkCompany(const DeclaringCompany& company);
    void checkRow(int annex, const std::vector<db::ColumnInfo>& columns, const db::Row& row);
    std::vector<FilingWarning> takeWarnings() { return std::move(m_warnings); }

private:
    const FilingFormat& m_format;
    std::vector<FilingWarning> m_warnings;
    int m_annex = 0;
    const std::vector<db::ColumnInfo>* m_columns = nullptr;
    int m_order = -1, m_kind = -1, m_identifier = -1;
    std::vector<std::pair<QString, int>> m_texts;  // text columns of the L record, in the row
};

// The identifier kinds an annex takes, as stored ("23" for Annex I).
QString allowedIdentifierKinds(int annex);

} // namespace vk::filing

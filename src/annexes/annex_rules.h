#pragma once

#include "annex_row.h"
#include "result.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace vk::data {
class Dataset;
struct TableRules;
}

namespace vk::annexes {

// A text column right-filled with blanks to its width (the filing files are fixed-width).
struct PaddedColumn {
    QString column;
    int width;
    QString label;  // French name shown when a text is too long
};

// The amount rules of one annex, shared by its edit window and its verification so that
// both compute the same way. Get them with annexRules(n); a generic edit window calls
//   onFieldLeft(row, column)  when the focus leaves a box,
//   onTypeChosen(row, ...)    after the withholding-type picker,
// and the verification calls verifyRow(row) on every row.
class AnnexRules {
public:
    virtual ~AnnexRules() = default;

    int annex() const { return m_annex; }
    const QString& table() const { return m_table; }
    const QString& companyColumn() const { return m_companyColumn; }
    // "Annexe I" ... "Annexe VII", for messages.
    QString name() const;

    const std::vector<PaddedColumn>& paddedColumns() const { return m_padded; }
    // Columns the register's search box may filter on (its prefix search).
    const QStringList& searchableColumns() const { return m_searchable; }
    bool isSearchable(const QString& column) const;
    // Every column verifyRow may change (the table's defaults before post included).
    QStringList verifiedColumns() const;

    // The rule run when the focus leaves the box of `field` (its column, or one of the
    // box names of annexIVSecondVatBox): right-fills a text box, recomputes amounts.
    // Fails on a text longer than its column (left as typed) or an impossible period.
    Status onFieldLeft(RowAccess& row, const QString& field) const;
    // Same on a dataset's row being edited (reads and writes through the dataset).
    Status onFieldLeft(data::Dataset& dataset, const QString& field) const;

    // A withholding type chosen in the picker (its NUMEROTYPE and rate).
    virtual void onTypeChosen(RowAccess& row, int type, double rate) const;
    // The verification of one row: right-fill, nulls to 0, columns reset, the annex's
    // recomputation, then the defaults every saved row gets.
    Status verifyRow(RowAccess& row) const;
    // Columns the verification computes (the nets): left empty by a spreadsheet import.
    virtual QStringList computedColumns() const { return {}; }

protected:
    // Table, company column, right-filled texts and search columns from the annex catalogue.
    explicit AnnexRules(int annex);

    // The annex's own rule for a box (most boxes have none).
    virtual Status fieldLeft(RowAccess& row, const QString& field) const = 0;
    // The verification's own recomputation, after nulls and resets.
    virtual void recompute(RowAccess& row) const {}

    std::vector<PaddedColumn> m_padded;
    QStringList m_searchable;
    QStringList m_zeroIfNull;        // verification: null becomes 0
    QVariantMap m_textIfNull;        // verification: null becomes this text
    QStringList m_resetToZero;       // verification: 0 whatever they hold

private:
    Status padColumn(RowAccess& row, const PaddedColumn& column) const;

    int m_annex;
    QString m_table;
    QString m_companyColumn;
    const data::TableRules& m_tableRules;  // defaults every saved row of the table gets
};

// The rules of annex 1 to 7, or nullptr.
const AnnexRules* annexRules(int annex);

// Annex IV shows RETENUESURTVA twice; its second box computes the withholding from
// MONTANPARADIS. The edit window passes this name for that box.
inline const QString annexIVSecondVatBox = QStringLiteral("RETENUESURTVA#2");

// Column of ANNEXEI where the verification keeps the other withholdings it deducted
// from the net when it reset CONTRIBUTIONE2020, so that a second run deducts them again.
inline const QString annexIDeductedColumn = QStringLiteral("AUTRESRETENUESDEDUITES");

// Column of ANNEXEV holding the 3 % withholding on delivery services (filed from exercise
// 2025): deducted from the net like RETENUESMARCHES; null becomes 0 at verification.
inline const QString annexVDeliveryWithholding = QStringLiteral("RETENUELIVRAISON");

// Other withholdings of an Annex I row: those still in CONTRIBUTIONE2020 and those a
// verification already moved out of it.
double annexIOtherWithholdings(const RowAccess& row);

// Annex I, a PERSONNEL row chosen in the personnel picker: copies the person's identity
// and sets the period worked to the exercise (start: the person's start date when it
// falls in the exercise, else 1 January; end: 31 December). Amounts are not touched.
Status annexIPersonChosen(RowAccess& row, const QVariantMap& person, const QString& exercise);

// Annexes II to VI, a TIERS row chosen in the beneficiary picker: copies the kind of
// identifier, the identifier (IDENTIFIANT), the name (NOMBENEFICIAIRE), the address, the
// activity and the kind of person. Texts are copied whole (right-filling reports those too
// long for the annex). Amounts are not touched.
void annexThirdPartyChosen(RowAccess& row, const QVariantMap& thirdParty);

// The annexes' kind of identifier for a third party's: third parties number the passport
// "3" and shift the residence permit and the non-domiciled identifier to "4" and "5".
// Nothing for a passport, which no annex offers.
std::optional<QString> annexIdentifierKind(const QString& thirdPartyKind);

// Annex I, after a withholding type is chosen: whether the box of RETENUES20 is
// editable (types 1, 3, 4: no, and RETENUEOPERES and RETENUECONJONCTURELLE are;
// type 2: the reverse); nothing for other types.
std::optional<bool> annexIForeignersBoxEditable(int type);

// Annex VII kind of amount: the list item of a TYPERETENUEANNEXEVII row (" 1:LABEL",
// "15:LABEL") and the two characters stored for it; numbers above 99 do not fit.
Result<QString> annexVIIKindCode(int number);
Result<QString> annexVIIKindItem(int number, const QString& designation);

} // namespace vk::annexes

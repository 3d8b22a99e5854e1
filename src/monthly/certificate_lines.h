#pragma once

#include "database.h"
#include "dataset.h"
#include "result.h"

#include <QVariantMap>

#include <memory>

namespace vk::monthly {

// The beneficiary columns of a certificate line (LIGNEDECLARATON) filled from a third party
// (a TIERS row): code, name, identifier and its kind, category, birth date, country (the
// line keeps two characters), residence, address, activity, contacts and currency.
QVariantMap beneficiaryFromThirdParty(const QVariantMap& thirdParty);

// Appends certificate lines and their operations to one declaration through the same
// datasets and table rules as the entry windows (numbering, insert values, the invoice year
// an operation needs), keeping each line's totals equal to its operations. Nothing is
// committed: callers run it inside Database::runAtomically.
class CertificateLineWriter {
public:
    static Result<std::unique_ptr<CertificateLineWriter>> open(const db::Database& db,
                                                               int declaration);
    ~CertificateLineWriter();

    const db::Database& database() const { return m_db; }
    // The declaration row (CODESOCIETE, EXERCICE, ...).
    QVariant declarationValue(const QString& column) const;

    // A new line with these LIGNEDECLARATON values; returns its NUMLIGNE.
    Result<int> addLine(const QVariantMap& values);
    // A new operation of the last line added, with these DETAILLIGNE values (a value given
    // replaces the one the line supplied, such as its currency).
    Status addOperation(const QVariantMap& values);

private:
    explicit CertificateLineWriter(const db::Database& db);

    db::Database m_db;
    std::unique_ptr<data::Dataset> m_declaration;
    std::unique_ptr<data::Dataset> m_lines;
    std::unique_ptr<data::Dataset> m_operations;
};

} // namespace vk::monthly

#pragma once

#include <QString>

namespace vk::reconciliation {

// What a beneficiary identifier is, whichever numbering the table uses: every table writes
// the tax identifier as kind 1 and the national identity card as kind 2; the others
// (passport, residence card, identifier of a non-resident) are numbered differently by the
// annexes and by the journal and the monthly declarations, so they are one class here.
enum class IdentifierClass { TaxIdentifier, IdentityCard, Other };

struct BeneficiaryIdentifier {
    IdentifierClass kind = IdentifierClass::Other;
    QString value;  // normalised: "1234567A", "1234567A/001", "01234567", "AB123456"

    // The matching key: the same beneficiary gives the same key in every source.
    QString key() const;
    bool operator==(const BeneficiaryIdentifier&) const = default;
};

// Normalises an identifier as a table stores it, with its kind ("1", "2", ...; empty or
// unknown: the kind is read from the identifier's shape).
// - Tax identifier: separators (space . / - _) and case dropped, the digits padded to seven
//   with leading zeros, then the key letter; the category letter is dropped and the
//   secondary establishment kept only when it is not 000 ("123456/a/m/000" and
//   "0123456AM000" are both "0123456A").
// - Identity card: digits padded to eight ("1234567" is "01234567").
// - Others: upper case, separators dropped.
// A value that does not have its kind's shape keeps its cleaned text.
BeneficiaryIdentifier normaliseIdentifier(const QString& kind, const QString& identifier);

} // namespace vk::reconciliation

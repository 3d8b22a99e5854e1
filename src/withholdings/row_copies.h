#pragma once

#include "database.h"
#include "dataset.h"
#include "result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace vk::withholdings {

// What the journals copy from a row chosen in a catalogue (a pick-list or a lookup by
// the code typed) into the row being edited. Columns the target does not have are skipped.

// TIERS -> certificate header, rebate or client withholding: the beneficiary's identity.
Status copyThirdParty(data::Dataset& target, const QVariantMap& thirdParty);
// PERSONNEL -> salary withholding: the employee number and name.
Status copyEmployee(data::Dataset& target, const QVariantMap& employee);
// TYPERETENUE -> certificate line: number and label (the rate is not taken from the type).
Status copyTypeToLine(data::Dataset& target, const QVariantMap& type);
// TYPERETENUE -> client withholding: number, label and rate.
Status copyTypeToClientWithholding(data::Dataset& target, const QVariantMap& type);
// TYPERETENUERS -> certificate line: the monthly-declaration code and its rate.
Status copyOperationCode(data::Dataset& target, const QVariantMap& code);
// AUTRESTAXES -> certificate line: the additional tax and its rate.
Status copyAdditionalTax(data::Dataset& target, const QVariantMap& tax);

// A certificate line read from a file: the certificate it names (company, exercise and
// NUMERO of the line) gives it what the table's rules take from a header (third party,
// dates, and the currency when the line has none). A certificate that does not exist
// refuses the line.
Status placeUnderCertificate(const db::Database& db, data::Dataset& line);

// Lookups by the text typed in a code box (trimmed; letters in any case). Nothing found
// is an empty optional, not an error.
Result<std::optional<QVariantMap>> findThirdParty(const db::Database& db, const QString& text);
Result<std::optional<QVariantMap>> findEmployee(const db::Database& db, const QString& text);
Result<std::optional<QVariantMap>> findWithholdingType(const db::Database& db,
                                                       const QString& text);

} // namespace vk::withholdings

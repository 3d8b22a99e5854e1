#pragma once

#include "result.h"

#include <QString>

namespace vk::data {

// The four parts of a company's key as SOCIETE stores them. Together they make the
// 12-character company code that the other tables hold and that names folders and files.
struct CompanyKey {
    QString identifier;     // IDENTIFIANT: 7 digits
    QString checkLetter;    // CLE: one of the 23 letters A-Z without I, O, U
    QString category;       // CATEGORIE: M, C, P or N
    QString establishment;  // ETABSECONDAIRE: 3 digits

    static CompanyKey fromCode(const QString& code);
    QString code() const { return identifier + checkLetter + category + establishment; }
};

// Refused with a French message naming the part at fault and its value.
Status checkCompanyKey(const CompanyKey& key);
// The same for a 12-character company code: only a checked code ever names a file or folder.
Status checkCompanyCode(const QString& code);

} // namespace vk::data

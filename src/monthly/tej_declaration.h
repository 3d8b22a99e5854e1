#pragma once

#include "database.h"
#include "result.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vk::monthly {

// One operation (DETAILLIGNE row) as it goes into the TEJ file. Texts are trimmed.
struct TejOperation {
    int number = 0;  // LG
    std::optional<int> invoiceYear;
    std::optional<int> cnpc;
    std::optional<int> borneByPayer;
    QString code;  // TYPERS
    double montantHT = 0;
    double tauxRS = 0;
    double tauxTVA = 0;
    double montantTVA = 0;
    double montantTTC = 0;
    double montantRS = 0;
    double montantNetServi = 0;
    QString taxCode;
    double taxRate = 0;
    double taxAmount = 0;
    QString currency;  // CODEDEVISE
    double exchangeRate = 0;
    double montantRSDevise = 0;
    double montantTTCDevise = 0;
    double montantNetDevise = 0;

    // Paid in a foreign currency: a code other than the dinar, which the platform's
    // currency list leaves out because amounts in dinars are the operation's own.
    bool hasForeignCurrency() const;
    bool hasAdditionalTax() const { return !taxCode.isEmpty(); }
};

// One certificate line (LIGNEDECLARATON row) with its operations.
struct TejCertificate {
    int line = 0;  // NUMLIGNE
    std::optional<int> kind;  // TYPEDECLARATION: 1 add, 0 modify
    std::optional<int> idKind;  // TYPEIDBENEFICIAIRE, 1 to 5
    QString identifier;
    QString category;  // "PP" / "PM"
    QDate birthDate;
    QString country;
    std::optional<int> resident;
    QString name;
    QString address;
    QString activity;
    QString email;
    QString phone;
    QDate paymentDate;
    QString reference;
    std::vector<TejOperation> operations;
};

// A certificate of an earlier declaration cancelled by this one (CERTIFICATSUPPRIME row).
struct TejCancellation {
    int line = 0;
    int declaration = 0;
    QString reference;
};

struct TejDeclaration {
    int number = 0;
    QString companyCode;  // 12 characters
    QString declarantId;  // company identifier + key
    QString companyCategory;  // SOCIETE.CATEGORIE ("M": legal person)
    int exercise = 0;
    int month = 0;
    int act = 0;  // 0 initial filing, 1 corrective
    std::vector<TejCertificate> certificates;  // by line number
    std::vector<TejCancellation> cancellations;  // by line number
};

// Reads a declaration with its lines, operations and cancellations.
Result<TejDeclaration> loadTejDeclaration(const db::Database& db, int number);

// Everything the platform's schemas would refuse, in French, each naming the certificate line
// and the field; empty when the file can be written.
QStringList checkTejDeclaration(const TejDeclaration& declaration);

// identifier + key + "-" + exercise + "-" + two-digit month + "-" + act + ".xml".
QString tejFileName(const TejDeclaration& declaration);

// The document (UTF-8, CR LF line ends) of a declaration that passed checkTejDeclaration.
QByteArray renderTejXml(const TejDeclaration& declaration);

// Checks the declaration and writes its file into the directory (replacing a file of the same
// name, never leaving a partial one). Returns the path written; nothing is written when the
// declaration holds values the platform would refuse.
Result<QString> writeTejFile(const db::Database& db, int number, const QString& directory);

// Dinars to millimes, rounded half away from zero: 0.1234 gives 123, 0.0005 gives 1.
qint64 toMillimes(double dinars);

} // namespace vk::monthly

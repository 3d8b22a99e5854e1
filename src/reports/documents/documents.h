#pragma once

// Every printed document of the program, as report descriptions, and the named list the
// print command offers. Each description loads its own rows from the parameters of
// PrintOptions::params().

#include "report.h"

#include <QDate>

#include <optional>

namespace vk::reports {

// What a document needs besides the company and exercise.
struct PrintOptions {
    QString company;                     // 12-character company code
    QString exercise;                    // four digits
    QDate from, to;                      // period of a listing, both days included
    std::optional<int> number;           // one certificate
    std::optional<int> thirdParty;       // TIERS.CODE
    std::optional<int> withholdingType;  // TYPERETENUE.NUMEROTYPE
    std::optional<int> annex;            // 1 to 7; none: the seven annexes
    std::optional<int> firstOrder;       // Annex I order numbers of the tax certificates
    std::optional<int> lastOrder;
    int declarationType = 1;  // 1 "Spontannée" ... 5 "Arrêt d'Activité"
    QDate declarationDate;    // recap page; today when not given

    // Query parameters: code, exercice, du, au, aulendemain, numero, tiers, type, ...
    QVariantMap params() const;
};

// Texts of the declaration types, position + 1 = the printed code.
const QStringList& declarationTypes();

// ---- Annex statements (landscape) -----------------------------------------------------------
std::shared_ptr<const Report> annexStatement(int annex);  // 1 to 7

// ---- Declaration pages ----------------------------------------------------------------------
std::shared_ptr<const Report> annexFirstPages();  // one page per annex of "annexe"
std::shared_ptr<const Report> declarationHeaderPages();
std::shared_ptr<const Report> recapPage();   // cover page of the magnetic filing
std::shared_ptr<const Report> recapTable();  // "TABLEAU  RECAPITULATIF"

// ---- Certificates ---------------------------------------------------------------------------
std::shared_ptr<const Report> employeeTaxCertificates();  // Annex I rows premier..dernier
std::shared_ptr<const Report> supplierCertificates();     // one certificate, or a period
std::shared_ptr<const Report> clientCertificates();

// ---- Period listings ------------------------------------------------------------------------
enum class Listing { Periodic, ThirdParty, Declared, Pending, ByType };
std::shared_ptr<const Report> supplierListing(Listing kind);
std::shared_ptr<const Report> clientListing(Listing kind);
std::shared_ptr<const Report> rebateListing(Listing kind);  // Periodic or ThirdParty

// ---- Named documents of the print command ---------------------------------------------------

struct DocumentKind {
    QString name;         // "annexe", "certificat", ...
    QString description;  // one French line
    QString options;      // the options it reads, as shown by --help
    std::function<Result<std::vector<Prepared>>(const db::Database&, const PrintOptions&)> prepare;
    // Prints TABLEAURECAPITULATIF, which holds the last recap computed for any company: a
    // caller without a recap window of its own computes the company's recap first.
    bool readsRecap = false;
};
const std::vector<DocumentKind>& documentKinds();
const DocumentKind* findDocumentKind(const QString& name);

} // namespace vk::reports

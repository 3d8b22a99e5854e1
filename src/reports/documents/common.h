#pragma once

// Pieces shared by the document descriptions.

#include "report.h"
#include "table.h"

namespace vk::reports::docs {

// Adds the identity of the company named by the parameter "code" to the parameters:
// its SOCIETE columns by name, plus MATRICULE (identifier and key letter) and
// IDENTIFICATION ("1234567A/A/M/000": identifier and key, VAT code, category,
// establishment).
Status addCompanyIdentity(const db::Database& db, QVariantMap& params);

using Calculate = std::function<void(Record&)>;
// A loader that reads the company identity, then the rows of the select (parameters bound
// by name from the document's parameters) and adds the calculated fields to each row.
Loader companyQuery(QString sql, Calculate calculate = {});

// "Page: i / n" at the bottom right of every page.
void addPageFooter(Report& report);
// The explanatory notes of a form, one summary band each so that they may go on to the
// next page between two notes.
void addNotes(Report& report, const QStringList& notes, double points = 6.5);
// Company name, identification and exercise at the top left, then the document's name and
// title centred; printed once.
void addTitleBlock(Report& report, const QString& name, const QString& title,
                   const QString& exerciseLabel = QStringLiteral("Exercice:"));
// The same with a title of several lines, laid out line by line under the company block as
// the form prints them (a line too long for the width gets smaller, it never breaks).
void addTitleBlock(Report& report, const QString& name, const QStringList& titleLines);
// "Du: ... Au: ..." under the title of a listing.
Band periodLine(const Report& report);

// "1234567A/A/M/000" from the parameters of addCompanyIdentity.
QString identification(const Context& c);

} // namespace vk::reports::docs

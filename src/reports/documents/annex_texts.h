#pragma once

// Names and descriptions of the seven annexes, shared by their statements and first pages.

#include "annex_catalogue.h"

#include <QString>
#include <QStringList>

namespace vk::reports::docs {

// Numeral, table and company column, from the annex catalogue.
inline QString annexRoman(int annex) { return domain::annexNumeral(annex); }  // "I" ... "VII"
using domain::annexCompanyColumn;
using domain::annexTable;

QStringList annexDescription(int annex);     // description block of the first page
QStringList annexFirstPageNotes(int annex);  // notes block of the first page
QStringList identifierCodeNotes();           // the four identifier codes

} // namespace vk::reports::docs

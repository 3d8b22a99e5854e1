#pragma once

// Names and descriptions of the seven annexes, shared by their statements and first pages.

#include <QString>
#include <QStringList>

namespace vk::reports::docs {

QString annexRoman(int annex);               // "I" ... "VII"
QString annexTable(int annex);               // "ANNEXEI" ... "ANNEXEVII"
QString annexCompanyColumn(int annex);       // CODESOCIETE for Annex I, IDENTIFIANT otherwise
QStringList annexDescription(int annex);     // description block of the first page
QStringList annexFirstPageNotes(int annex);  // notes block of the first page
QStringList identifierCodeNotes();           // the four identifier codes

} // namespace vk::reports::docs

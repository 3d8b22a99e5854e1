#pragma once

#include "table_descriptor.h"

#include <QString>

#include <utility>
#include <vector>

namespace vk::annexes::ui {

// The register of annex n (1 to 7): grid columns, totals, search columns, the edit form
// and the spreadsheet columns (letters A, B, ... as the annex templates have them).
data::TableDescriptor annexDescriptor(int annex);

// What an edit window shows besides its fields.
struct AnnexEditTexts {
    QString frameTitle;           // "Retenues de l'Annexe I"
    QString frameText;
    bool taxIdReminders = false;  // the frame "Dans le cas d'un Matricule Fiscal"
    std::vector<std::pair<QString, QString>> hints;  // field, tooltip
};
AnnexEditTexts annexEditTexts(int annex);

// Hint of the withholding-type button of annex n's edit window.
QString typeButtonHint(int annex);

namespace detail {

// The grid, the edit form and the template's columns of annex n as the annex catalogue
// gives them; then its table, statements, search flags and names. Each annex's descriptor
// adds only what its window has of its own (lists, pickers, read-only boxes, totals).
data::TableDescriptor fromCatalogue(int annex);

// The form field of `column` (which the catalogue puts in the form).
data::FormField& formField(data::TableDescriptor& d, const QString& column);
// A list whose items store their first character ("2: N° CIN" stores "2").
void setChoices(data::TableDescriptor& d, const QString& column, const QStringList& items);
void setReadOnly(data::TableDescriptor& d, const QString& column);
// A picker button beside the box; the register's rules open the right list.
void setPicker(data::TableDescriptor& d, const QString& column);
void setNoTab(data::TableDescriptor& d, const QString& column);

// The items of PHYSIQUEMORALE and those of TYPEIDENTIFIANT in most annexes.
extern const QStringList kPersonKinds;
extern const QStringList kIdentifierKinds;

data::TotalField countTotal();
data::TotalField sumTotal(const char* label, const char* column);

data::TableDescriptor annexI();
data::TableDescriptor annexII();
data::TableDescriptor annexIII();
data::TableDescriptor annexIV();
data::TableDescriptor annexV();
data::TableDescriptor annexVI();
data::TableDescriptor annexVII();
AnnexEditTexts annexITexts();
AnnexEditTexts annexIITexts();
AnnexEditTexts annexIIITexts();
AnnexEditTexts annexIVTexts();
AnnexEditTexts annexVTexts();
AnnexEditTexts annexVITexts();
AnnexEditTexts annexVIITexts();

} // namespace detail

} // namespace vk::annexes::ui

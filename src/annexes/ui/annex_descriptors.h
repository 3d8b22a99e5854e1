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

// Pieces the seven descriptors are written with.
data::GridColumn column(const char* name, const char* title,
                        data::FieldKind kind = data::FieldKind::Text);
data::TotalField countTotal();
data::TotalField sumTotal(const char* label, const char* column);

data::FormField text(const char* column, const char* label);
data::FormField integer(const char* column, const char* label);
data::FormField amount(const char* column, const char* label);
data::FormField rate(const char* column, const char* label);
data::FormField date(const char* column, const char* label);
data::FormField flag(const char* column, const char* label);
// A list whose items store their first character ("2: N° CIN" stores "2").
data::FormField list(const char* column, const char* label, const QStringList& items);
data::FormField readOnly(data::FormField field);
data::FormField noTab(data::FormField field);
data::FormField withPicker(data::FormField field);
// The company code box at the top ("Identité Déclarant"), out of the tab order.
data::FormField companyBox(int annex);

// Table, statements, search flags, names and spreadsheet letters of annex n; the
// spreadsheet columns are given in letter order from A.
void complete(data::TableDescriptor& d, int annex, const QStringList& importColumns);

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

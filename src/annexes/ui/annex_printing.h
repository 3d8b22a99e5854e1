#pragma once

#include "app_context.h"

#include <QString>

#include <functional>

class QWidget;

namespace vk::annexes::ui {

// The printed statements belong to the report library, which plugs them in here when the
// program starts. Until it does, the registers show their print commands disabled.

// "Imprimer etat Global des Retenues": the statement of one annex (1 to 7) for a company
// and exercise, shown in a print preview.
using AnnexStatementPrinter =
    std::function<void(vk::ui::AppContext& context, int annex, const QString& company,
                       const QString& exercise, QWidget* parent)>;
// "Imprimer Certificat de Retenue à la source": the withholding certificates of the
// Annex I rows numbered from `first` to `last` inclusive.
using AnnexICertificatePrinter =
    std::function<void(vk::ui::AppContext& context, const QString& company,
                       const QString& exercise, int first, int last, QWidget* parent)>;

void setAnnexStatementPrinter(AnnexStatementPrinter printer);
void setAnnexICertificatePrinter(AnnexICertificatePrinter printer);
const AnnexStatementPrinter& annexStatementPrinter();
const AnnexICertificatePrinter& annexICertificatePrinter();

} // namespace vk::annexes::ui

#pragma once

#include "app_context.h"
#include "period.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vk::ui {
class RegisterWindow;
}

namespace vk::withholdings::ui {

// The printed statements of the journals belong to the report library, which plugs itself
// in when the program starts; until then "Imprimer" stays disabled. A request names one of
// the library's documents and what it prints.
struct StatementRequest {
    QString document;  // "certificat", "retenues-periodique", "ristournes-tiers", ...
    QString company;
    QString exercise;
    std::optional<Period> period;
    std::optional<int> number;           // one certificate
    std::optional<int> thirdParty;       // TIERS.CODE
    std::optional<int> withholdingType;  // TYPERETENUE.NUMEROTYPE
};
using StatementPrinter = std::function<void(vk::ui::AppContext& context,
                                            const StatementRequest& request, QWidget* parent)>;
void setStatementPrinter(StatementPrinter printer);

// An entry of a register's "Imprimer" menu: what it asks before printing.
enum class Ask {
    SelectedRow,          // the certificate current in the list
    Period,               // the period dialog
    PeriodAndThirdParty,  // then the selection of third parties
    PeriodAndType,        // then the selection of withholding types
};
struct PrintEntry {
    QString caption;
    QString document;
    Ask ask = Ask::Period;
};
std::vector<PrintEntry> supplierPrintEntries();
std::vector<PrintEntry> clientPrintEntries();
std::vector<PrintEntry> rebatePrintEntries();

// "Imprimer": the pop-up menu of the entries, or nothing while no printer is plugged in.
std::function<void()> printMenuAction(vk::ui::RegisterWindow& window,
                                      std::vector<PrintEntry> entries);
// Asks what the entry needs, then prints. The dates are checked before anything else runs;
// a date that cannot be read, or giving up a dialog or a selection, prints nothing.
void printEntry(vk::ui::RegisterWindow& window, const PrintEntry& entry);

// "Selection Période": the two dates as typed ("Du:", "Au :"), nothing on "Annuler".
// Tests answer through the hook instead of the dialog.
struct TypedPeriod {
    QString from;
    QString to;
};
using PeriodHook = std::function<std::optional<TypedPeriod>()>;
void setPeriodHook(PeriodHook hook);
std::optional<TypedPeriod> askPeriod(QWidget* parent);

} // namespace vk::withholdings::ui

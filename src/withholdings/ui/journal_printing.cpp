/*
 * Builds the "Imprimer" menus of the journals and runs the chosen entry. The printer and the
 * period hook live in function-local statics shared by every register and set through
 * setStatementPrinter and setPeriodHook. printMenuAction gives an empty action while no printer is
 * set, and printEntry does nothing then. Otherwise printEntry fills a StatementRequest with the
 * register's company and exercise, adds either the current certificate's number or a period parsed
 * from askPeriod's dates, possibly followed by a third party or withholding type picked from a
 * list, and passes it to the printer.
 */
#include "journal_printing.h"

#include "dialogs.h"
#include "edit_window.h"
#include "formats.h"
#include "journal_commands.h"
#include "reference_pickers.h"
#include "register_window.h"

#include <QDate>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace vk::withholdings::ui {

using vk::ui::RegisterWindow;

namespace {

// Built on first use and empty until setStatementPrinter gives it a function.
StatementPrinter& printer()
{
    static StatementPrinter p;
    return p;
}

PeriodHook& periodHook()
{
    static PeriodHook hook;
    return hook;
}

// The two journals with certificates print the same entries from their own documents.
std::vector<PrintEntry> certificateEntries(const QString& certificate, const QString& listings)
{
    // With listings "retenues", listing("tiers") gives "retenues-tiers"; only the certificate
    // document differs between the two journals.
    auto listing = [&](const char* kind) { return listings + u'-' + QLatin1String(kind); };
    return {{QStringLiteral("Certificat de Retenue"), certificate, Ask::SelectedRow},
            {QStringLiteral("Etat périodique des Retenue"), listing("periodique"), Ask::Period},
            {QStringLiteral("Etat des Retenues par Tier"), listing("tiers"),
             Ask::PeriodAndThirdParty},
            {QStringLiteral("Etat des Retenue Déclarées"), listing("declarees"), Ask::Period},
            {QStringLiteral("Etat des Retenues en Instance"), listing("instance"), Ask::Period},
            {QStringLiteral("Etat Par Type de Retenue"), listing("type"), Ask::PeriodAndType}};
}

// A column of a chosen row, whatever the case of its name.
QVariant columnOf(const QVariantMap& row, const QString& column)
{
    // Linear scan comparing names without case; the first match in the map's order wins, and no
    // match gives an invalid QVariant.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// Empty when nothing was picked or the column does not convert to int; printEntry treats both as
// giving up.
std::optional<int> chosenNumber(const std::optional<QVariantMap>& row, const QString& column)
{
    if (!row)
        return std::nullopt;
    bool ok = false;
    const int n = columnOf(*row, column).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// Replaces any earlier printer; an empty function disables printing again.
void setStatementPrinter(StatementPrinter p) { printer() = std::move(p); }
void setPeriodHook(PeriodHook hook) { periodHook() = std::move(hook); }

std::vector<PrintEntry> supplierPrintEntries()
{
    return certificateEntries(QStringLiteral("certificat"), QStringLiteral("retenues"));
}

std::vector<PrintEntry> clientPrintEntries()
{
    return certificateEntries(QStringLiteral("certificat-client"), QStringLiteral("clients"));
}

std::vector<PrintEntry> rebatePrintEntries()
{
    return {{QStringLiteral("Etat périodique des Ristournes"),
             QStringLiteral("ristournes-periodique"), Ask::Period},
            {QStringLiteral("Etat des Ristournes par Tier"), QStringLiteral("ristournes-tiers"),
             Ask::PeriodAndThirdParty}};
}

std::optional<TypedPeriod> askPeriod(QWidget* parent)
{
    // A set hook answers instead, and no dialog is built.
    if (periodHook())
        return periodHook()();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TFrmSelDateDuAu"));
    dialog.setWindowTitle(QStringLiteral("Selection Période"));
    auto* form = new QFormLayout(&dialog);
    // Both boxes start on today's date in formatDate's form; nothing is checked here, the text is
    // parsed later by printEntry.
    const QString today = formatDate(QDate::currentDate());
    auto* from = new QLineEdit(today, &dialog);
    auto* to = new QLineEdit(today, &dialog);
    for (QLineEdit* edit : {from, to}) {
        edit->setPlaceholderText(QStringLiteral("JJ/MM/AAAA"));
        edit->setMaxLength(10);
    }
    form->addRow(QStringLiteral("Du:"), from);
    form->addRow(QStringLiteral("Au :"), to);
    // The button row has no parent; addRow hands it to the form layout.
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), &dialog);
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    // OK is the default button, so Enter accepts the dialog.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dates come back as typed, possibly unreadable; parsePeriod in printEntry decides.
    return TypedPeriod{from->text(), to->text()};
}

void printEntry(RegisterWindow& window, const PrintEntry& entry)
{
    // Without a printer the entry does nothing, matching the menu that printMenuAction withholds.
    if (!printer())
        return;
    // The company check comes before the selected row, the period dialog and any pick-list.
    if (Status s = requireCompany(window); !s) {
        vk::ui::showError(&window, s.error());
        return;
    }
    StatementRequest request;
    request.document = entry.document;
    request.company = window.companyCode();
    request.exercise = window.exercise();
    vk::ui::AppContext& context = window.context();

    if (entry.ask == Ask::SelectedRow) {
        data::Dataset& rows = window.dataset();
        // A certificate being created is not in the database yet, and the list's current
        // row is another one.
        if (rows.state() == data::Dataset::State::Insert || rows.current() < 0) {
            vk::ui::warn(&window, QStringLiteral("Choisissez dans la liste un certificat "
                                                 "enregistré."));
            return;
        }
        // The number comes from the list's current row; toInt gives 0 when NUMERO is not a number.
        request.number = rows.valueAt(rows.current(), QStringLiteral("NUMERO")).toInt();
        printer()(context, request, &window);
        return;
    }

    const std::optional<TypedPeriod> typed = askPeriod(&window);
    if (!typed)
        return;
    // An unreadable or refused pair of dates is only warned about, before any pick-list opens.
    auto period = parsePeriod(typed->from, typed->to);
    if (!period) {
        vk::ui::warn(&window, period.error().message);
        return;
    }
    request.period = *period;
    // The selection comes after the period; closing it without a choice prints nothing.
    if (entry.ask == Ask::PeriodAndThirdParty) {
        request.thirdParty =
            chosenNumber(reference::pickThirdParty(context, &window), QStringLiteral("CODE"));
        if (!request.thirdParty)
            return;
    } else if (entry.ask == Ask::PeriodAndType) {
        request.withholdingType = chosenNumber(reference::pickWithholdingType(context, &window, 0),
                                               QStringLiteral("NUMEROTYPE"));
        if (!request.withholdingType)
            return;
    }
    printer()(context, request, &window);
}

std::function<void()> printMenuAction(RegisterWindow& window, std::vector<PrintEntry> entries)
{
    if (!printer())
        return {};
    // The entries are copied into the action and the window captured by reference; the menu is
    // built anew at each call and shown at the cursor, each action holding its own copy of its
    // entry.
    return [&window, entries] {
        QMenu menu(&window);
        for (const PrintEntry& entry : entries)
            QObject::connect(menu.addAction(entry.caption), &QAction::triggered, &window,
                             [&window, entry] { printEntry(window, entry); });
        menu.exec(QCursor::pos());
    };
}

} // namespace vk::withholdings::ui

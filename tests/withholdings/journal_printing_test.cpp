/*
 * Tests the print menus of the withholding journals without printing anything. PrintRecorder swaps
 * the statement printer, the period dialog and the pick-list for lambdas that record each request
 * and give preset answers. Entries are found by caption through entryNamed. One test checks that
 * every menu's document exists in the report library. The other drives printEntry through a direct
 * certificate print, a bad and a good period, a cancelled and an answered type choice, and the
 * client journal.
 */
#include "documents.h"
#include "journal_printing.h"
#include "journal_shell.h"
#include "pickers.h"

using namespace vk;
using test::JournalShell;
using withholdings::ui::PrintEntry;
using withholdings::ui::StatementRequest;

namespace {

// Records what would be printed, answers the period dialog and the pick-lists.
struct PrintRecorder {
    // Each request handed to the printer, in call order.
    std::vector<StatementRequest> printed;
    // Typed strings returned by the period dialog; tests change them between prints.
    withholdings::ui::TypedPeriod period{"01/01/2025", "31/12/2025"};
    // Empty stands for a pick-list closed without a choice.
    std::optional<QVariantMap> chosen;
    // Counts pick-lists offered, to prove when none was reached.
    int lists = 0;

    PrintRecorder()
    {
        // The hooks capture this, so the destructor must clear them before the recorder is gone.
        withholdings::ui::setStatementPrinter(
            [this](ui::AppContext&, const StatementRequest& r, QWidget*) { printed.push_back(r); });
        withholdings::ui::setPeriodHook([this] { return std::optional(period); });
        ui::setChooseHook([this](const data::TableDescriptor&, const QVariantMap&) {
            ++lists;
            return chosen;
        });
    }
    ~PrintRecorder()
    {
        withholdings::ui::setStatementPrinter({});
        withholdings::ui::setPeriodHook({});
        ui::setChooseHook({});
    }
};

// Returns the first entry with that caption. A missing caption adds a non-fatal failure and
// returns a default entry, so the test can carry on.
PrintEntry entryNamed(const std::vector<PrintEntry>& entries, const QString& caption)
{
    for (const PrintEntry& e : entries)
        if (e.caption == caption)
            return e;
    ADD_FAILURE() << caption.toStdString();
    return {};
}

} // namespace

TEST(JournalPrinting, EveryEntryNamesADocumentOfTheReportLibrary)
{
    for (const auto& entries :
         {withholdings::ui::supplierPrintEntries(), withholdings::ui::clientPrintEntries(),
          withholdings::ui::rebatePrintEntries()})
        for (const PrintEntry& e : entries)
            EXPECT_NE(reports::findDocumentKind(e.document), nullptr)
                << e.caption.toStdString() << " -> " << e.document.toStdString();
}

TEST(JournalPrinting, EntriesAskWhatTheirDocumentNeedsAndCheckDatesFirst)
{
    test::MessageRecorder messages;
    JournalShell s;
    {
        // Opened before the recorder installs a printer, this list's print button is disabled; the
        // second list, opened after, enables it.
        auto* unplugged = s.open("TFrmsaisie");
        EXPECT_FALSE(unplugged->findChild<QPushButton*>("Imprimer")->isEnabled());
    }
    PrintRecorder p;
    auto* list = s.open("TFrmsaisie");
    EXPECT_TRUE(list->findChild<QPushButton*>("Imprimer")->isEnabled());
    const auto supplier = withholdings::ui::supplierPrintEntries();

    // The certificate selected in the list, without any question.
    list->dataset().setCurrent(1);
    withholdings::ui::printEntry(*list, entryNamed(supplier, "Certificat de Retenue"));
    ASSERT_EQ(p.printed.size(), 1u);
    EXPECT_EQ(p.printed[0].document, "certificat");
    // Current row 1 of the demo list holds certificate 2, which is printed with no period asked.
    EXPECT_EQ(p.printed[0].number.value_or(-1), 2);
    EXPECT_FALSE(p.printed[0].period);

    // A date that cannot be read stops the listing before the third parties are offered.
    p.period = {"31/02/2025", "31/12/2025"};
    p.chosen = QVariantMap{{"CODE", 3}};
    const PrintEntry byThirdParty = entryNamed(supplier, "Etat des Retenues par Tier");
    withholdings::ui::printEntry(*list, byThirdParty);
    // No list was offered, which shows the dates are checked before the third parties are asked
    // for.
    EXPECT_EQ(p.lists, 0);
    EXPECT_EQ(p.printed.size(), 1u);
    EXPECT_TRUE(messages.last().contains("31/02/2025")) << messages.last().toStdString();

    p.period = {"01/03/2025", "31/03/2025"};
    withholdings::ui::printEntry(*list, byThirdParty);
    ASSERT_EQ(p.printed.size(), 2u);
    EXPECT_EQ(p.printed[1].document, "retenues-tiers");
    // The third party comes from the chosen CODE, the company from the active company, and both
    // dates are read as day/month/year.
    EXPECT_EQ(p.printed[1].thirdParty.value_or(-1), 3);
    EXPECT_EQ(p.printed[1].company, "1234567AM000");
    ASSERT_TRUE(p.printed[1].period);
    EXPECT_EQ(p.printed[1].period->from, QDate(2025, 3, 1));
    EXPECT_EQ(p.printed[1].period->to, QDate(2025, 3, 31));

    // Closing a selection without a choice prints nothing; the type comes from its list.
    p.chosen.reset();
    withholdings::ui::printEntry(*list, entryNamed(supplier, "Etat Par Type de Retenue"));
    EXPECT_EQ(p.printed.size(), 2u);
    // The type is read from the NUMEROTYPE key of the chosen row.
    p.chosen = QVariantMap{{"NUMEROTYPE", 32}};
    withholdings::ui::printEntry(*list, entryNamed(supplier, "Etat Par Type de Retenue"));
    ASSERT_EQ(p.printed.size(), 3u);
    EXPECT_EQ(p.printed[2].document, "retenues-type");
    EXPECT_EQ(p.printed[2].withholdingType.value_or(-1), 32);

    // The client journal prints its own documents.
    auto* clients = s.open("TFrmsaisieclient");
    withholdings::ui::printEntry(
        *clients, entryNamed(withholdings::ui::clientPrintEntries(), "Etat des Retenue Déclarées"));
    ASSERT_EQ(p.printed.size(), 4u);
    EXPECT_EQ(p.printed[3].document, "clients-declarees");
}

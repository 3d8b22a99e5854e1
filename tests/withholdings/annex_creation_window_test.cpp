/*
 * Drives the annex creation window in the journal shell. It checks the title, the default "Du"
 * date and the company label, then tries each bad pair of dates: each must be refused with its
 * message while both annexes keep their row count. A valid quarter must then run to its end,
 * report "Importation effectuée", add two rows and close the window.
 */
#include "annex_creation_window.h"
#include "journal_shell.h"

#include "formats.h"

#include <QLabel>

using namespace vk;
using test::JournalShell;
using withholdings::ui::AnnexCreationWindow;

TEST(AnnexCreationWindow, DatesAreCheckedBeforeAnythingRunsThenTheRowsAreAdded)
{
    test::MessageRecorder messages;
    JournalShell s;
    auto* window = s.open<AnnexCreationWindow>("TFrmcreationannexes");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Création des Annexes");
    EXPECT_EQ(window->fromEdit()->text(), formatDate(QDate::currentDate()));
    EXPECT_EQ(window->findChild<QLabel*>("societe")->text(), "1234567AM000");
    s.screenshot("annex-creation");
    // Counts through a second attachment, so only committed rows are seen.
    auto count = [&] {
        return s.t.attachAgain()
            .scalar("SELECT (SELECT COUNT(*) FROM ANNEXEII) + (SELECT COUNT(*) FROM ANNEXEV) "
                    "FROM RDB$DATABASE")
            ->toInt();
    };
    const int before = count();

    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // The cases are an impossible day, a bare year, an empty "Du" and a range whose start comes
    // after its end.
    const Case bad[] = {
        {"31/02/2025", "31/12/2025", "« Du » (31/02/2025) n'est pas une date valide"},
        {"01/01/2025", "2025", "« Au » (2025) n'est pas une date valide"},
        {"", "31/12/2025", "Indiquez la date « Du »"},
        {"01/12/2025", "01/01/2025", "précède"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.message);
        window->fromEdit()->setText(c.from);
        window->toEdit()->setText(c.to);
        JournalShell::click(window, "OK");
        EXPECT_TRUE(messages.last().contains(QString::fromUtf8(c.message)))
            << messages.last().toStdString();
        EXPECT_EQ(count(), before);
    }

    window->fromEdit()->setText("01/01/2025");
    window->toEdit()->setText("31/03/2025");
    messages.clear();
    JournalShell::click(window, "OK");
    // The creation runs in the background, so the counts are checked only after it ends.
    window->waitForEnd();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Importation effectuée")});
    EXPECT_EQ(count(), before + 2);
    // No MDI subwindow is left: the window closes once the creation succeeds.
    EXPECT_TRUE(s.window->mdiArea()->subWindowList().isEmpty());
}

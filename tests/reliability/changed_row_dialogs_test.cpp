// A row changed on another workstation while it is typed here: the window says so with the
// stored values, and saves over them, reloads, or goes on with the typing, as the user says.

#include "dataset.h"
#include "dialogs.h"
#include "test_database.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <deque>

using namespace vk;

namespace {

const QString kCompany = QStringLiteral("1234567AM000");

// Two connections to one test database: mine is the dataset edited here, other changes and commits
// rows behind it, and asked keeps every question text shown.
struct ChangedRow {
    test::TestDatabase t{true};
    db::Database other = t.attachAgain();
    data::Dataset mine{t.db(), "ANNEXEI"};
    std::deque<bool> answers;  // to the questions, in turn
    QStringList asked;

    ChangedRow()
    {
        // The hook answers from the front of answers in turn and false once it is empty, so each
        // test fills answers before the call that asks.
        ui::setMessageHook([this](ui::MessageKind, const QString&, const QString& text) {
            asked << text;
            if (answers.empty())
                return false;
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        });
        mine.setSql("SELECT * FROM ANNEXEI WHERE CODESOCIETE = :code AND EXERCICE = '2025' "
                    "ORDER BY NUMEROORDRE");
        mine.setParam("code", kCompany);
        EXPECT_TRUE(mine.open().ok());
    }
    // The hook is cleared on destruction, so later code never calls into this fixture once it is
    // gone.
    ~ChangedRow() { ui::setMessageHook({}); }

    // Row 1 typed here while another workstation changes its job and commits.
    void typeWhileChangedElsewhere()
    {
        // Row 1 is put in edit and changed here before the other connection commits, so the save
        // finds a stored row that differs from the one read.
        ASSERT_TRUE(mine.edit().ok());
        ASSERT_TRUE(mine.setValue("NOMPRENOM", "TAPE ICI").ok());
        ASSERT_TRUE(other.execute("UPDATE ANNEXEI SET EMPLOIOCCUPE = 'AILLEURS' WHERE "
                                  "CODESOCIETE = :c AND EXERCICE = '2025' AND NUMEROORDRE = 1",
                                  {{"c", kCompany}})
                        .ok());
        ASSERT_TRUE(other.commitRetaining().ok());
    }
    QString stored()
    {
        auto v = other.scalar("SELECT NOMPRENOM || '/' || EMPLOIOCCUPE FROM ANNEXEI WHERE "
                              "CODESOCIETE = :c AND EXERCICE = '2025' AND NUMEROORDRE = 1",
                              {{"c", kCompany}});
        // A row that no longer exists reads as an empty string, which the delete test relies on; a
        // failed read returns its error text instead.
        return v.ok() ? v->toString() : v.error().message;
    }
};

} // namespace

TEST(ChangedRowDialogs, OverwritingKeepsTheTypingAndTheOtherValues)
{
    ChangedRow f;
    f.typeWhileChangedElsewhere();
    // One yes overwrites: NOMPRENOM comes from here, EMPLOIOCCUPE keeps the value committed
    // elsewhere, and the question shows that stored value.
    f.answers = {true};  // replace the stored row
    EXPECT_TRUE(ui::saveRow(nullptr, f.mine));
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_TRUE(f.asked[0].contains("EMPLOIOCCUPE : « AILLEURS »")) << f.asked[0].toStdString();
    EXPECT_EQ(f.stored(), "TAPE ICI/AILLEURS");
}

TEST(ChangedRowDialogs, ReloadingDropsTheTypingAndGoingOnKeepsIt)
{
    ChangedRow f;
    f.typeWhileChangedElsewhere();
    const QString before = f.stored();
    f.answers = {false, false};  // neither overwrite nor reload: the typing goes on
    EXPECT_FALSE(ui::saveRow(nullptr, f.mine));
    EXPECT_EQ(f.mine.state(), data::Dataset::State::Edit);
    EXPECT_EQ(f.mine.value("NOMPRENOM").toString(), "TAPE ICI");
    EXPECT_EQ(f.stored(), before);

    // The first no refuses overwriting and the second yes reloads: the typing is dropped, the row
    // shows AILLEURS and nothing is written.
    f.answers = {false, true};  // reload
    EXPECT_TRUE(ui::saveRow(nullptr, f.mine));
    EXPECT_EQ(f.mine.state(), data::Dataset::State::Browse);
    EXPECT_EQ(f.mine.value("EMPLOIOCCUPE").toString(), "AILLEURS");
    EXPECT_EQ(f.stored(), before);
}

TEST(ChangedRowDialogs, ARowChangedElsewhereIsDeletedOnlyOnceConfirmedOnItsNewValues)
{
    ChangedRow f;
    f.typeWhileChangedElsewhere();
    // The edit is cancelled so only the delete meets the changed row.
    f.mine.cancel();
    const int rows = f.mine.rowCount();
    // No to the delete question keeps the row but shows it with its stored values.
    f.answers = {false};
    EXPECT_FALSE(ui::removeRow(nullptr, f.mine));
    EXPECT_EQ(f.mine.rowCount(), rows);
    EXPECT_EQ(f.mine.value("EMPLOIOCCUPE").toString(), "AILLEURS");  // shown as stored now
    EXPECT_FALSE(f.stored().isEmpty());

    ASSERT_TRUE(f.other.execute("UPDATE ANNEXEI SET EMPLOIOCCUPE = 'ENCORE' WHERE "
                                "CODESOCIETE = :c AND EXERCICE = '2025' AND NUMEROORDRE = 1",
                                {{"c", kCompany}})
                    .ok());
    ASSERT_TRUE(f.other.commitRetaining().ok());
    // After another change committed elsewhere, yes to the question on the new values deletes the
    // row.
    f.answers = {true};
    EXPECT_TRUE(ui::removeRow(nullptr, f.mine));
    EXPECT_EQ(f.mine.rowCount(), rows - 1);
    EXPECT_TRUE(f.stored().isEmpty());
}

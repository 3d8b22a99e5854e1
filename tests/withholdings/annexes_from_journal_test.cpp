#include "annexes_from_journal.h"
#include "journal_fixture.h"

#include <gtest/gtest.h>

using namespace vk;
using withholdings::createAnnexesFromJournal;
using withholdings::Period;

namespace {

// The full 2025 exercise, the default period for run().
const Period kYear{QDate(2025, 1, 1), QDate(2025, 12, 31)};
const QStringList kAnnexes = {"ANNEXEI", "ANNEXEII", "ANNEXEIII", "ANNEXEIV", "ANNEXEV",
                              "ANNEXEVI"};

struct Journal {
    test::TestDatabase t;
    test::JournalFixture f{t.db()};

    Result<withholdings::AnnexCreationSummary> run(const Period& period = kYear)
    {
        return createAnnexesFromJournal(t.db(), f.kCompany, f.kExercise, period);
    }
    QVariantMap onlyRow(const QString& table)
    {
        const QString company = table == "ANNEXEI" ? "CODESOCIETE" : "IDENTIFIANT";
        auto rows = t.db().query(QStringLiteral("SELECT * FROM %1 WHERE %2 = :c")
                                     .arg(table, company),
                                 {{"c", f.kCompany}});
        EXPECT_TRUE(rows.ok());
        QVariantMap out;
        // Zero rows or several rows record a failure and return an empty map, so every column
        // check on it also fails.
        if (!rows.ok() || rows->rows.size() != 1) {
            ADD_FAILURE() << table.toStdString() << " rows: "
                          << (rows.ok() ? rows->rows.size() : 0);
            return out;
        }
        // Keys the single row's values by column name.
        for (size_t i = 0; i < rows->columns.size(); ++i)
            out.insert(rows->columns[i].name, rows->rows.front()[i]);
        return out;
    }
    int annexRows()
    {
        int n = 0;
        for (const QString& a : kAnnexes)
            n += f.count(a);
        return n;
    }
    void clear()
    {
        for (const QString& a : kAnnexes)
            f.exec("DELETE FROM " + a);
        // Certificates and third parties are kept, so the next case needs to write only its line.
        f.exec("DELETE FROM RTENUEALASOURCE");
    }
};

} // namespace

// Each withholding type goes to its annex: G, W and N in the type's columns, the other
// amounts of the annex at 0, the type's fixed values, the kind of amount and the rate.
TEST(AnnexesFromJournal, EachTypeGoesToItsAnnexColumns)
{
    Journal j;
    j.f.thirdParty(7, "FOURNISSEUR SEPT", "5");
    j.f.certificate(1, 7, QDate(2025, 3, 10));
    struct Case {
        int type;
        QVariant kind;
        const char* table;
        std::vector<std::pair<const char*, QVariant>> expected;
    };
    // A null kind means the line carries no TYPEMONTANTS.
    const QVariant none;
    // Examples: type 1 with 1000 gross and 100 withheld gives a net of 900. Type 3 puts the 100 in
    // RETENUECONJONCTURELLE, not RETENUEOPERES. Type 19 shows the 12.346 rate as 12.35. Type 32
    // puts 100 in both RETENUESMARCHES and RETENUETVANONDOMICILIE.
    const Case cases[] = {
        {1, none, "ANNEXEI", {{"REVENUIMPOSABLE", 1000.0}, {"RETENUEOPERES", 100.0},
                              {"MONTANTNET", 900.0}, {"RETENUES20", 0.0},
                              {"RETENUECONJONCTURELLE", 0.0}, {"NOMPRENOM", "FOURNISSEUR SEPT"},
                              {"EMPLOIOCCUPE", "ACTIVITE"}}},
        {3, none, "ANNEXEI", {{"RETENUECONJONCTURELLE", 100.0}, {"RETENUEOPERES", 0.0},
                              {"REVENUIMPOSABLE", 1000.0}, {"NUMEROTYPE", 3}}},
        {8, none, "ANNEXEII", {{"HONORAIRESERVIS", 1000.0}, {"RETENUESOPERES", 100.0},
                               {"NETSERVIS", 900.0}, {"MONTANTBRUT", 0.0},
                               {"TYPEMONTANTSERVIS", "6"}, {"RAISONSOCIALE", "FOURNISSEUR SEPT"},
                               {"PHYSIQUEMORALE", "2"}, {"TYPEIDENTIFIANT", "4"},
                               {"IDENTIFIANTBENEFICIAIRE", "ID7"}}},
        {4, "4", "ANNEXEII", {{"MONTANTBRUT", 1000.0}, {"TYPEMONTANTSERVIS", "4"}}},
        {18, none, "ANNEXEII", {{"MONTANTPRIMESCONSEIL", 1000.0}, {"ACTIONJETON", "O"}}},
        {44, "1", "ANNEXEII", {{"MONTANTBRUT", 1000.0}, {"TYPEMONTANTSERVIS", "2"},
                               {"ACTIONJETON", "N"}}},
        {14, none, "ANNEXEIII", {{"INTERETCAPITAUX", 1000.0}, {"MONTANTRETENUES", 100.0},
                                 {"NETSERVIS", 900.0}, {"INTERETDESCOMPTES", 0.0}}},
        {19, none, "ANNEXEIV", {{"REVENUSVELEURMOBILIER", 1000.0}, {"RETENUS", 100.0},
                                {"TAUXMONTANT", 12.35}, {"ACTIONPART", "O"},
                                {"TYPEMONTACTCOM", "5"}, {"MONTANTBRUTS", 0.0}}},
        {35, none, "ANNEXEIV", {{"RETENUS", 100.0}, {"NETSERVIS", 900.0}, {"MONTANTBRUTS", 0.0},
                                {"REMUNIRATIONS", 0.0}, {"TYPEMONTACTCOM", "5"}}},
        {32, none, "ANNEXEV", {{"MARCHES", 1000.0}, {"RETENUESMARCHES", 100.0},
                               {"RETENUETVANONDOMICILIE", 100.0}, {"NETSERVIS", 900.0},
                               {"MONTANT15", 0.0}}},
        {30, none, "ANNEXEV", {{"EXPORT10", 1000.0}, {"MONTANT15", 0.0}, {"MONTANT2_3_10", 0.0}}},
        {38, none, "ANNEXEVI", {{"AVANCEPPFORFAITAIRE", 1000.0}, {"MONTANTJEUX", 0.0},
                                {"RETENUEJEUX", 0.0}}},
        {47, none, "ANNEXEVI", {{"MONTANTINF20000", 1000.0}, {"RETENUEINF20000", 100.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        j.clear();
        // Every case writes one line on certificate 1, with 1000 gross, 100 withheld and a rate of
        // 12.346.
        j.f.line(1, c.type, 1000, 100, 12.346, c.kind);
        auto done = j.run();
        ASSERT_TRUE(done.ok()) << done.error().message.toStdString();
        EXPECT_EQ(done->added(), 1);
        const QVariantMap row = j.onlyRow(c.table);
        EXPECT_EQ(row.value("NUMEROTYPE").toInt(), c.type);
        EXPECT_EQ(row.value("EXERCICE").toString(), "2025");
        for (const auto& [column, value] : c.expected) {
            const QVariant got = row.value(column);
            // Doubles are compared within 1e-9. Everything else is compared as trimmed text, so 3
            // and "3" match and trailing spaces do not count.
            if (value.typeId() == QMetaType::Double)
                EXPECT_NEAR(got.toDouble(), value.toDouble(), 1e-9) << column;
            else
                EXPECT_EQ(got.toString().trimmed(), value.toString()) << column;
        }
        // The line produced exactly one row across all six annexes.
        EXPECT_EQ(j.annexRows(), 1);
    }

    // A type no annex takes adds nothing and is reported.
    j.clear();
    // Type 48 is in none of the cases, and the run lists it in skippedTypes.
    j.f.line(1, 48, 1000, 30);
    auto skipped = j.run();
    ASSERT_TRUE(skipped.ok());
    EXPECT_EQ(skipped->added(), 0);
    EXPECT_EQ(skipped->skippedTypes, QList<int>{48});
    EXPECT_EQ(j.annexRows(), 0);
}

TEST(AnnexesFromJournal, GroupsByThirdPartyAndTypeWithinThePeriodCompanyAndExercise)
{
    Journal j;
    // A second company, so that certificate 5 can name 7654321BM000.
    j.f.exec("INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE) "
             "VALUES ('7654321', 'B', 'M', '000')");
    j.f.thirdParty(1, "CABINET UN");
    j.f.thirdParty(2, "SOCIETE DEUX");
    j.f.thirdParty(9, "EFFACE");
    j.f.certificate(1, 1, QDate(2025, 2, 1));
    j.f.line(1, 8, 1000, 30, 3, "1");
    j.f.line(1, 26, 50000, 1250, 2.5);
    j.f.certificate(2, 1, QDate(2025, 6, 30));
    j.f.line(2, 8, 500, 15, 3, "1");
    // 1 July falls after the 30 June end of the period run below.
    j.f.certificate(3, 2, QDate(2025, 7, 1));   // outside the period
    j.f.line(3, 8, 999, 9);
    j.f.certificate(4, 9, QDate(2025, 3, 1));   // third party deleted below
    j.f.line(4, 8, 777, 7);
    j.f.certificate(5, 2, QDate(2025, 3, 1), "7654321BM000");  // another company
    j.f.line(5, 8, 888, 8, 10, QVariant(), "7654321BM000");
    j.f.certificate(6, 2, QDate(2025, 3, 1), "1234567AM000", "2024");  // another exercise
    j.f.line(6, 8, 666, 6, 10, QVariant(), "1234567AM000", "2024");
    // Third party 9 is deleted after its line was written, and its group is not among those added.
    j.f.exec("DELETE FROM TIERS WHERE CODE = 9");
    // Rows already in Annex II keep theirs; the new ones follow.
    j.f.exec("INSERT INTO ANNEXEII (IDENTIFIANT, EXERCICE, NUMEROORDRE) "
             "VALUES ('1234567AM000', '2025', 4)");

    // Two groups: type 8 for third party 1 over certificates 1 and 2, and type 26 for third party
    // 1. rows[2] equals the two Annex II rows read below.
    auto done = j.run({QDate(2025, 1, 1), QDate(2025, 6, 30)});
    ASSERT_TRUE(done.ok()) << done.error().message.toStdString();
    EXPECT_EQ(done->groups, 2);
    EXPECT_EQ(done->rows[2], 2);
    auto rows = j.t.db().query("SELECT NUMEROORDRE, NUMEROTYPE, HONORAIRESERVIS, PLUSVALUE, "
                               "RETENUESOPERES, RAISONSOCIALE FROM ANNEXEII "
                               "WHERE NUMEROTYPE IS NOT NULL ORDER BY NUMEROORDRE");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->rows.size(), 2u);
    const db::Row& fees = rows->rows[0];
    // The existing row takes number 4, so the new rows follow as 5 and 6.
    EXPECT_EQ(fees[0].toInt(), 5);
    EXPECT_EQ(fees[1].toInt(), 8);
    // 1000 + 500 gross; the withholding below is 30 + 15 = 45.
    EXPECT_DOUBLE_EQ(fees[2].toDouble(), 1500);  // both certificates of the period
    EXPECT_DOUBLE_EQ(fees[4].toDouble(), 45);
    const db::Row& gain = rows->rows[1];
    EXPECT_EQ(gain[0].toInt(), 6);
    EXPECT_EQ(gain[1].toInt(), 26);
    // Type 26 fills PLUSVALUE.
    EXPECT_DOUBLE_EQ(gain[3].toDouble(), 50000);
    EXPECT_EQ(gain[5].toString().trimmed(), "CABINET UN");

    // An empty period adds nothing.
    auto nothing = j.run({QDate(2025, 8, 1), QDate(2025, 8, 31)});
    ASSERT_TRUE(nothing.ok());
    EXPECT_EQ(nothing->added(), 0);
    // 3 is the old row 4 plus the two added before; the August run added none.
    EXPECT_EQ(j.f.count("ANNEXEII"), 3);
}

TEST(AnnexesFromJournal, AFailingGroupLeavesEveryAnnexAsItWas)
{
    Journal j;
    j.f.thirdParty(1, "PREMIER");
    // Too long for the annex's name column: the second group is refused.
    j.f.thirdParty(2, QString(45, u'N'));
    j.f.certificate(1, 1, QDate(2025, 2, 1));
    j.f.line(1, 8, 1000, 30);
    // Type 32 goes to Annex V, so the failure must also undo a row in another annex.
    j.f.line(1, 32, 2000, 30);
    j.f.certificate(2, 2, QDate(2025, 2, 2));
    j.f.line(2, 8, 500, 15);
    j.f.exec("INSERT INTO ANNEXEII (IDENTIFIANT, EXERCICE, NUMEROORDRE) "
             "VALUES ('1234567AM000', '2025', 1)");
    // Committed, so the pre-existing row survives the undo and is seen by the second attachment.
    VK_ASSERT_OK(j.t.db().commitRetaining());
    const int before = j.annexRows();

    auto failed = j.run();
    ASSERT_FALSE(failed.ok());
    const QString message = failed.error().message;
    EXPECT_TRUE(message.contains("tiers 2")) << message.toStdString();
    EXPECT_TRUE(message.contains("type de retenue 8")) << message.toStdString();
    EXPECT_TRUE(message.contains("Aucune ligne n'a été ajoutée")) << message.toStdString();
    EXPECT_EQ(j.annexRows(), before);
    // Nothing is left pending either: another workstation sees the same.
    auto other = j.t.attachAgain();
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ANNEXEV")->toInt(), 0);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ANNEXEII")->toInt(), 1);

    // Once the name fits, the same run adds every row.
    j.f.exec("UPDATE TIERS SET NOMBENEFICIAIRE = 'DEUXIEME' WHERE CODE = 2");
    auto done = j.run();
    ASSERT_TRUE(done.ok()) << done.error().message.toStdString();
    // 3 is types 8 and 32 for third party 1, plus type 8 for third party 2.
    EXPECT_EQ(done->added(), 3);
    EXPECT_EQ(j.t.attachAgain().scalar("SELECT COUNT(*) FROM ANNEXEII")->toInt(), 3);
}

// "Annuler" half-way: the groups already written are undone with the rest.
TEST(AnnexesFromJournal, ACancelHalfWayAddsNothing)
{
    Journal j;
    j.f.thirdParty(7, "FOURNISSEUR SEPT", "5");
    j.f.certificate(1, 7, QDate(2025, 3, 10));
    // Three lines of different types, each in a different annex, give three groups.
    j.f.line(1, 32, 1000, 100);
    j.f.line(1, 38, 1000, 0);
    j.f.line(1, 47, 1000, 100);
    VK_ASSERT_OK(j.t.db().commitRetaining());
    // The callback must reach the very control it is given to, so the pointer is set right after
    // construction. Cancelling when step 2 is reported stops the run after part of the work.
    TaskControl* self = nullptr;
    TaskControl control([&](int step, int, const QString&) {
        if (step == 2)
            self->cancel();
    });
    self = &control;
    auto cancelled = createAnnexesFromJournal(j.t.db(), j.f.kCompany, j.f.kExercise, kYear,
                                              &control);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.error().cancelled) << cancelled.error().message.toStdString();
    EXPECT_EQ(j.annexRows(), 0);
    EXPECT_EQ(j.t.attachAgain().scalar("SELECT COUNT(*) FROM ANNEXEV")->toInt(), 0);

    // The cancelled run left the data unchanged, so a plain run still adds all three rows.
    auto done = j.run();
    ASSERT_TRUE(done.ok()) << done.error().message.toStdString();
    EXPECT_EQ(done->added(), 3);
}

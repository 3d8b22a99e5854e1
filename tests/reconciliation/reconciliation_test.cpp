// The comparison of the journal, the monthly declarations and the annexes per beneficiary.

#include "beneficiary_ledger.h"
#include "reconciliation.h"
#include "reconciliation_check.h"
#include "reconciliation_fixture.h"
#include "reconciliation_output.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::reconciliation;
using vk::test::kReconciledCompany;
using vk::test::ReconciliationFixture;

TEST(BeneficiaryIdentifier, SpellingsOfOneIdentifierGiveOneKey)
{
    struct Case {
        const char* kind;
        const char* written;
        const char* value;
        IdentifierClass cls;
    };
    const Case cases[] = {
        // Tax identifiers: padding, case, separators, category and establishment 000.
        {"1", "1234567AM000", "1234567A", IdentifierClass::TaxIdentifier},
        {"1", "1234567/a/m/000", "1234567A", IdentifierClass::TaxIdentifier},
        {"1", " 1234567 A ", "1234567A", IdentifierClass::TaxIdentifier},
        {"1", "123456B", "0123456B", IdentifierClass::TaxIdentifier},
        {"1", "123456-b-p-0", "0123456B", IdentifierClass::TaxIdentifier},
        {"1", "1234567AM001", "1234567A/001", IdentifierClass::TaxIdentifier},
        {"1", "1234567.A.M.1", "1234567A/001", IdentifierClass::TaxIdentifier},
        // Not the shape of a tax identifier: kept as cleaned text.
        {"1", "12345678", "12345678", IdentifierClass::TaxIdentifier},
        {"1", "1234567AM0001", "1234567AM0001", IdentifierClass::TaxIdentifier},
        // Identity cards: eight digits.
        {"2", "1234567", "01234567", IdentifierClass::IdentityCard},
        {"2", "01 234 567", "01234567", IdentifierClass::IdentityCard},
        {"2", "01234567", "01234567", IdentifierClass::IdentityCard},
        // Passport, residence card, non-resident: numbered 3, 4 or 5 by the tables.
        {"3", "ab-123 456", "AB123456", IdentifierClass::Other},
        {"4", "AB123456", "AB123456", IdentifierClass::Other},
        {"5", "fr 123/45", "FR12345", IdentifierClass::Other},
        // No kind: read from the shape.
        {"", "1234567/A", "1234567A", IdentifierClass::TaxIdentifier},
        {"", "7654321", "07654321", IdentifierClass::IdentityCard},
        {"9", "x-1", "X1", IdentifierClass::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " / " + c.written);
        const BeneficiaryIdentifier id = normaliseIdentifier(c.kind, c.written);
        EXPECT_EQ(id.value, QString::fromLatin1(c.value));
        EXPECT_EQ(id.kind, c.cls);
    }
    // A CIN and a tax identifier of the same text are not the same beneficiary.
    EXPECT_NE(normaliseIdentifier("2", "12345678").key(), normaliseIdentifier("5", "12345678").key());
}

TEST(BeneficiaryLedger, TakesBeneficiariesInTheOrderOfTheirIdentifiers)
{
    // The ledger sorts by the first characters packed in a number, then by the text: values
    // alike in their first eight characters, short ones, control characters and characters
    // past Latin-1 must come out as the text orders them.
    const QStringList written = {"ABCDEFGHIJ", "abcdefghia", "ABCDEFGH",  "ABCDEFG",  "AB",
                                 "AB\001C",    "A",          "ŸA",        "ÞZ",       "ĀB",
                                 "Ā",          "ĀA",         "ZZZZZZZZZ", "A B-C",    "zzzzzzzz",
                                 "\001",       "AB",         "Þ",         "ABCDEFGH0"};
    BeneficiaryLedger ledger(false);
    QStringList expected;
    for (const QString& w : written) {
        SourceRow row;
        row.amounts = {1000, 100};
        ledger.add("3", w, QVariant(), row);
        if (!expected.contains(normaliseIdentifier("3", w).value))
            expected << normaliseIdentifier("3", w).value;
    }
    // One value as a national identity card and as another kind: two beneficiaries, the
    // card first.
    ledger.add("2", "12345678", QVariant(), SourceRow{});
    ledger.add("3", "12345678", QVariant(), SourceRow{});
    expected << "12345678" << "12345678";
    std::sort(expected.begin(), expected.end());

    const std::vector<Beneficiary> taken = ledger.take();
    QStringList values;
    for (const Beneficiary& b : taken)
        values << b.identifier.value;
    EXPECT_EQ(values, expected);
    auto card = std::find_if(taken.begin(), taken.end(),
                             [](const Beneficiary& b) { return b.identifier.value == "12345678"; });
    ASSERT_NE(card, taken.end());
    EXPECT_EQ(card->identifier.kind, IdentifierClass::IdentityCard);
    EXPECT_EQ(std::next(card)->identifier.kind, IdentifierClass::Other);
    // "AB" twice is one beneficiary with both rows' amounts.
    auto ab = std::find_if(taken.begin(), taken.end(),
                           [](const Beneficiary& b) { return b.identifier.value == "AB"; });
    ASSERT_NE(ab, taken.end());
    EXPECT_EQ(ab->of(Source::Journal), (Amounts{2000, 200}));
}

TEST(Reconciliation, FixedRulesForCorrectionsAndAnnexColumns)
{
    EXPECT_TRUE(correctsEarlierLine(0, 0, "R1"));   // "modify" line
    EXPECT_TRUE(correctsEarlierLine(1, 1, "R1"));   // line of a corrective act
    EXPECT_FALSE(correctsEarlierLine(1, 0, "R1"));  // added in an initial act
    EXPECT_FALSE(correctsEarlierLine(0, 1, "  "));  // no reference: replaces nothing
    // Withholdings of types 32 and 33 are also copied to RETENUETVANONDOMICILIE: not twice.
    EXPECT_EQ(annexWithheldColumns(5),
              QStringList({"RETENUESMARCHES", "RETENUESURTVA", "RETENUELIVRAISON"}));
    EXPECT_EQ(annexGrossColumns(3),
              QStringList({"INTERETDESCOMPTES", "INTERETCAPITAUX", "INTERETPRETS"}));
    EXPECT_TRUE(annexGrossColumns(2).contains("HONORAIRESERVIS"));
}

TEST(Reconciliation, EachKindOfDifferenceOnTheFixture)
{
    ReconciliationFixture f;
    auto r = reconcile(f.t.db(), kReconciledCompany, "2025", {true});
    VK_ASSERT_OK(r);
    EXPECT_TRUE(r->inUse[0] && r->inUse[1] && r->inUse[2]);

    struct Expected {
        const char* id;
        Amounts journal, monthly, annexes;
        bool differs;
        Millimes spread;
    };
    const Expected expected[] = {
        {"01234567", {0, 0}, {500000, 5000}, {0, 0}, true, 5000},
        {"0123456A", {1000000, 150000}, {1000000, 150000}, {1000000, 150000}, false, 0},
        {"08888888", {0, 0}, {0, 0}, {2000000, 400000}, true, 400000},
        {"5555555K", {2000000, 300000}, {2000000, 300000}, {2000000, 300000}, false, 0},
        {"6666666L", {1000000, 15000}, {1000000, 15000}, {1000000, 15000}, false, 0},
        {"7777777Z", {3000000, 45000}, {3000000, 30000}, {3000000, 45000}, true, 15000},
        {"AB123456", {800000, 120000}, {800000, 120000}, {800000, 120000}, false, 0},
    };
    ASSERT_EQ(r->beneficiaries.size(), std::size(expected));  // the Annex I salary left out
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Beneficiary& b = r->beneficiaries[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(b.identifier.value, QString::fromLatin1(e.id));
        EXPECT_EQ(b.of(Source::Journal), e.journal);
        EXPECT_EQ(b.of(Source::Monthly), e.monthly);
        EXPECT_EQ(b.of(Source::Annexes), e.annexes);
        EXPECT_EQ(r->differs(b), e.differs);
        EXPECT_EQ(r->spread(b), e.spread);
    }
    EXPECT_EQ(r->differenceCount(), 3);
    EXPECT_EQ(r->beneficiaries[1].name, "CABINET ALPHA");

    // The detail keeps the lines that do not count, saying why.
    const Beneficiary& passport = r->beneficiaries[6];
    QStringList notes;
    for (const SourceRow& s : passport.rows)
        if (!s.counted)
            notes << s.reference + " : " + s.note;
    EXPECT_EQ(notes, QStringList({"Déclaration 2 (mois 02), ligne 1 : annulée par la déclaration 3",
                                  "Déclaration 2 (mois 02), ligne 2 : annulée par la déclaration 3"}));
    const Beneficiary& corrected = r->beneficiaries[3];
    bool replaced = false;
    for (const SourceRow& s : corrected.rows)
        replaced |= !s.counted && s.note == "remplacée par la déclaration 3, ligne 1";
    EXPECT_TRUE(replaced);
}

TEST(Reconciliation, ACancelledCorrectionReplacesNothing)
{
    ReconciliationFixture f;
    f.exec("UPDATE LIGNEDECLARATON SET NUMDECLARATIONSUPPRESSION = 3 WHERE NUMERO = 2 "
           "AND NUMLIGNE = 3");
    auto r = reconcile(f.t.db(), kReconciledCompany, "2025");
    VK_ASSERT_OK(r);
    const Beneficiary& b = r->beneficiaries[4];
    ASSERT_EQ(b.identifier.value, "6666666L");
    EXPECT_EQ(b.of(Source::Monthly), (Amounts{1000000, 10000}));
}

TEST(Reconciliation, AnUnusedSourceTakesNoPartAndAmountsRoundOnce)
{
    ReconciliationFixture f;
    f.settleDifferences();
    f.exec("DELETE FROM RTENUEALASOURCE");
    f.exec("DELETE FROM RTENUEALASOURCERECAP");
    // Binary noise of a stored double rounds like the decimal the user typed.
    f.exec("UPDATE DETAILLIGNE SET MONTANTRS = 149.9995 WHERE NUMERO = 1 AND NUMLIGNE = 1");
    auto r = reconcile(f.t.db(), kReconciledCompany, "2025");
    VK_ASSERT_OK(r);
    EXPECT_FALSE(r->inUse[size_t(Source::Journal)]);
    EXPECT_EQ(r->differenceCount(), 0);
    auto warnings = reconciliationWarnings(f.t.db(), kReconciledCompany, "2025");
    VK_ASSERT_OK(warnings);
    EXPECT_TRUE(warnings->empty());

    // Another exercise has nothing at all.
    auto empty = reconcile(f.t.db(), kReconciledCompany, "2024");
    VK_ASSERT_OK(empty);
    EXPECT_TRUE(empty->beneficiaries.empty());
}

TEST(Reconciliation, ListingLinesAndPreFilingWarning)
{
    ReconciliationFixture f;
    // The separator inside a name would shift the columns of the line.
    f.exec("UPDATE ANNEXEV SET RAISONSOCIALE = 'TRAVAUX; ZITOUNA'");
    auto r = reconcile(f.t.db(), kReconciledCompany, "2025");
    VK_ASSERT_OK(r);
    const auto listed = listedBeneficiaries(*r, false);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listingLine(*r, *listed[2]),
              "7777777Z;TRAVAUX, ZITOUNA;3000.000;45.000;3000.000;30.000;3000.000;45.000;15.000");
    EXPECT_EQ(totalsLine(totalsOf(*r, listed)),
              "TOTAL;;3000.000;45.000;3500.000;35.000;5000.000;445.000;420.000");
    EXPECT_EQ(listedBeneficiaries(*r, true).size(), 7u);

    auto warnings = reconciliationWarnings(f.t.db(), kReconciledCompany, "2025");
    VK_ASSERT_OK(warnings);
    ASSERT_EQ(warnings->size(), 1u);
    EXPECT_EQ(warnings->front().text(), "3 bénéficiaires présentent des écarts entre les "
                                        "déclarations mensuelles et les annexes");
}

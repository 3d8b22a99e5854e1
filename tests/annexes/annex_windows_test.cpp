/*
 * Drives the annex register and edit windows offscreen through the AnnexShell fixture. Each test
 * opens a register by annex number, then adds or modifies a row through its edit window, types
 * into boxes with typeInto and reads back stored values, box texts and the totals under the grid.
 * The edit and verification cases are data tables run in one loop, and each case closes its window
 * and settles before the next. Results are checked against SQL run on the same database or on a
 * second attachment. Global hooks for the choose list and the printers are set inside a test and
 * reset to empty before it ends.
 */
#include "annex_window_fixture.h"

#include "annex_descriptors.h"
#include "annex_editor.h"
#include "annex_printing.h"
#include "formats.h"
#include "pickers.h"
#include "value_text.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QScreen>

using namespace vk;
using test::AnnexShell;
using test::boxText;
using test::kCompany;
using test::typeInto;

namespace {

// A box name and the text typed into it. Each case types these one after the other, after the
// beneficiary identifier.
struct Typed {
    const char* box;
    const char* text;
};
// A column and a number. As a preset it is set directly before typing; as an expectation it is
// checked both as the stored value and as the box's display text.
struct Amount {
    const char* column;
    double value;
};

// The worked examples of each annex's edit window: a type chosen (its rate), amounts
// typed and left one after the other, and what the boxes then show.
struct EditCase {
    // Annex number from 1 to 7, given to open(), count() and annexRules().
    int annex;
    double rate;  // 0: no type chosen
    // Set with setValue before anything is typed. Annex I's contribution of 20 is one, and it
    // comes off the net there: 1000 + 200 = 1200 total, and 1200 − 150 − 30 − 20 = 1000 net.
    std::vector<Amount> preset;
    // Typed in this order, and a later box can recompute an earlier one. In Annex IV the rate 10
    // typed into TAUXPLUSVALUE gives 100 on 1000, while TAUXMONTANT keeps the type's 15. In the
    // next case the 1 typed into RETENUS becomes 25% of 1000 = 250 once RETENUESURTVA#2 is left,
    // giving 1000 − 250 = 750 net.
    std::vector<Typed> typed;
    // In the first Annex V case, typing MONTANT15 sets MARCHES back to 0, and the withholding is
    // 1.5% of 2000 = 30 with 1970 net.
    std::vector<Amount> expected;
    const char* total;  // column whose register total is checked after "OK"
};

// Every case has at least one typed entry, which the trace label reads with back(). In Annex II,
// 15% of 1000 is 150 and the net is 850; adding 2000 of hotel rents gives 3000 − 300 = 2700. In
// Annex III, 20% of 500 is 100 and the preset 10 also comes off: 500 − 100 − 10 = 390. In Annex V,
// 1.5% of 10000 is 150 and the 300 delivery withholding comes off too: 10000 − 150 − 300 = 9550.
// In Annex VI, "1.234,5" reads as 1234.5, and 25% of it is 308.625.
const EditCase kEditCases[] = {
    {1, 0, {{"CONTRIBUTIONE2020", 20}},
     {{"REVENUIMPOSABLE", "1000"}, {"AVANTAGENATURE", "200"}, {"REVENUREINVESTI", "100"},
      {"RETENUEOPERES", "150"}, {"RETENUECONJONCTURELLE", "30"}},
     {{"TOTALREVENU", 1200}, {"MONTANTNET", 1000}},  // the reinvested income stays in
     "MONTANTNET"},
    {2, 15, {}, {{"MONTANTBRUT", "1000"}},
     {{"RETENUESOPERES", 150}, {"NETSERVIS", 850}}, "NETSERVIS"},
    {2, 15, {}, {{"MONTANTBRUT", "1000"}, {"LOYERSHOTELS", "2000"}},
     {{"RETENUESOPERES", 300}, {"NETSERVIS", 2700}}, "NETSERVIS"},
    {3, 20, {{"RETENUESC_G_C", 10}}, {{"INTERETDESCOMPTES", "500"}},
     {{"MONTANTRETENUES", 100}, {"NETSERVIS", 390}}, "NETSERVIS"},
    {4, 15, {}, {{"TAUXPLUSVALUE", "10"}, {"PLUSVALUE", "1000"}},
     {{"TAUXMONTANT", 15}, {"RETENUS", 100}, {"NETSERVIS", 900}}, "RETENUS"},
    // The second VAT box computes from the privileged-territory amount again.
    {4, 15, {},
     {{"TAUXVALEURMOBILIERE", "25"}, {"MONTANPARADIS", "1000"}, {"RETENUS", "1"},
      {"RETENUESURTVA#2", "0"}},
     {{"RETENUS", 250}, {"NETSERVIS", 750}}, "NETSERVIS"},
    {5, 1.5, {}, {{"MARCHES", "10000"}, {"MONTANT15", "2000"}},
     {{"MARCHES", 0}, {"RETENUESMARCHES", 30}, {"NETSERVIS", 1970}}, "NETSERVIS"},
    // The withholding on delivery services comes off the net too, and has its total.
    {5, 1.5, {}, {{"MARCHES", "10000"}, {"RETENUELIVRAISON", "300"}},
     {{"RETENUESMARCHES", 150}, {"RETENUELIVRAISON", 300}, {"NETSERVIS", 9550}},
     "RETENUELIVRAISON"},
    {6, 25, {}, {{"MONTANTJEUX", "4000"}}, {{"RETENUEJEUX", 1000}}, "RETENUEJEUX"},
    // Typed with a point grouping the thousands, as Tunisian spreadsheets write it.
    {6, 25, {}, {{"MONTANTJEUX", "1.234,5"}}, {{"RETENUEJEUX", 308.625}}, "RETENUEJEUX"},
    {7, 0, {}, {{"MONTANTPAYES", "1000"}, {"RETENUALASOURCE", "150"}},
     {{"MONTANTNETSERVIS", 850}}, "MONTANTNETSERVIS"},
};

// Finds the register total whose expression is exactly SUM(column) and returns the text the window
// shows at that total's index in the descriptor. If no total matches it returns "?", so the
// comparison fails with a readable value.
QString totalOf(const data::TableDescriptor& d, ui::RegisterWindow* w, const QString& column)
{
    for (size_t i = 0; i < d.totals.size(); ++i)
        if (d.totals[i].expression == QStringLiteral("SUM(%1)").arg(column))
            return w->totalText(int(i));
    return QStringLiteral("?");
}

} // namespace

TEST(AnnexEditWindow, TypedAmountsGiveTheWithholdingAndTheNet)
{
    // Collects every message box raised during the whole loop; the test ends by requiring that
    // there were none.
    test::MessageRecorder messages;
    AnnexShell s;
    for (const EditCase& c : kEditCases) {
        // The trace names the annex and the last typed box, since several cases share an annex.
        SCOPED_TRACE(QStringLiteral("Annexe %1, %2").arg(c.annex).arg(c.typed.back().box)
                         .toStdString());
        // Each case opens a fresh register and adds a row; the editor must open with the focus on
        // the order number.
        ui::RegisterWindow* w = s.open(c.annex);
        ui::EditWindow* editor = s.add(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->field("NUMEROORDRE")->hasFocus());
        // Applies type 9 with the case's rate, as a pick from the type list would; cases with rate
        // 0 leave the type unchosen.
        if (c.rate > 0)
            VK_ASSERT_OK(annexes::ui::applyWithholdingType(
                *editor, c.annex, {{"NUMEROTYPE", 9}, {"TAUX", c.rate}}));
        for (const Amount& p : c.preset)
            VK_ASSERT_OK(editor->setValue(p.column, p.value));
        typeInto(editor, "IDENTIFIANTBENEFICIAIRE", "0123");
        for (const Typed& t : c.typed)
            typeInto(editor, t.box, t.text);
        // The stored number must match, and the box must show exactly what displayText makes of it
        // for the field's kind. A right value in a wrong format still fails.
        for (const Amount& e : c.expected) {
            EXPECT_DOUBLE_EQ(editor->value(e.column).toDouble(), e.value) << e.column;
            EXPECT_EQ(boxText(editor, e.column),
                      ui::displayText(e.value, editor->descriptor().formField(e.column)->kind))
                << e.column;
        }
        // Right-filled to the column's width when left.
        EXPECT_EQ(editor->value("IDENTIFIANTBENEFICIAIRE").toString(),
                  QString("0123").leftJustified(13));

        // OK saves the row; the totals under the grid follow.
        const int before = s.count(c.annex, "2025");
        // Saving must close the editor and add exactly one row for the exercise 2025.
        AnnexShell::click(editor, "OK");
        EXPECT_EQ(w->editor(), nullptr);
        EXPECT_EQ(s.count(c.annex, "2025"), before + 1);
        // The expected total is summed straight from the annex's own table, filtered on its
        // company column and the exercise, then formatted the way the grid formats totals.
        const annexes::AnnexRules& rules = *annexes::annexRules(c.annex);
        auto sum = s.context.db().scalar(
            QStringLiteral("SELECT SUM(%1) FROM %2 WHERE %3 = :c AND EXERCICE = '2025'")
                .arg(c.total, rules.table(), rules.companyColumn()),
            {{"c", kCompany}});
        EXPECT_EQ(totalOf(w->descriptor(), w, c.total), formatAmount(sum->toDouble()));
        // The register is closed and pending events settled before the next case opens its own.
        ui::closeWindow(w);
        test::settle();
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last().toStdString();
}

TEST(AnnexEditWindow, AnnexIBoxesFollowTheFamilyTypeAndPerson)
{
    test::MessageRecorder messages;
    AnnexShell s;
    ui::RegisterWindow* w = s.open(1);
    ui::EditWindow* editor = s.add(w);
    ASSERT_NE(editor, nullptr);
    // ENFANT is set to 3 first, so that choosing the family state "1" can be seen clearing it to 0
    // and locking it.
    VK_ASSERT_OK(editor->setValue("ENFANT", 3));
    auto* family = qobject_cast<QComboBox*>(editor->field("ETATCIVIL"));
    // Changing the index alone does not emit activated, so the signal is emitted by hand to run
    // the window's reaction to a user's choice.
    family->setCurrentIndex(family->findData("1"));
    emit family->activated(family->currentIndex());
    EXPECT_EQ(editor->value("ETATCIVIL").toString(), "1");
    EXPECT_EQ(editor->value("ENFANT").toInt(), 0);
    EXPECT_TRUE(editor->isFieldReadOnly("ENFANT"));
    // Family state "2" unlocks the box again.
    family->setCurrentIndex(family->findData("2"));
    emit family->activated(family->currentIndex());
    EXPECT_FALSE(editor->isFieldReadOnly("ENFANT"));

    // Type 2 opens the foreigners' box and locks the common-scheme boxes; 3 the reverse.
    VK_ASSERT_OK(annexes::ui::applyWithholdingType(*editor, 1, {{"NUMEROTYPE", 2}}));
    EXPECT_EQ(editor->value("NUMEROTYPE").toInt(), 2);
    EXPECT_FALSE(editor->isFieldReadOnly("RETENUES20"));
    EXPECT_TRUE(editor->isFieldReadOnly("RETENUEOPERES"));
    EXPECT_TRUE(editor->isFieldReadOnly("RETENUECONJONCTURELLE"));
    VK_ASSERT_OK(annexes::ui::applyWithholdingType(*editor, 1, {{"NUMEROTYPE", 3}}));
    EXPECT_TRUE(editor->isFieldReadOnly("RETENUES20"));
    EXPECT_FALSE(editor->isFieldReadOnly("RETENUEOPERES"));

    // A person who started in an earlier year works from 1 January of the exercise.
    VK_ASSERT_OK(annexes::ui::applyEmployee(
        *editor,
        {{"TYPEIDENTIFIANT", "2"}, {"IDENTIFIANT", "08456123"}, {"NOMPRENOM", "BEN SALAH"},
         {"ETATCIVIL", "1"}, {"ENFANT", 0}, {"DATEDEBUT", QDate(2019, 5, 2)}},
        "2025"));
    // The name is stored right-filled to 40 characters, and the end date defaults to 31 December
    // of the exercise given. ENFANT stays locked because the employee's family state is "1".
    EXPECT_EQ(editor->value("NOMPRENOM").toString(), QString("BEN SALAH").leftJustified(40));
    EXPECT_EQ(boxText(editor, "DATEDEBUT"), "01/01/2025");
    EXPECT_EQ(boxText(editor, "DATEFIN"), "31/12/2025");
    EXPECT_TRUE(editor->isFieldReadOnly("ENFANT"));

    // The days worked follow the end date; a too long name is reported, not cut.
    typeInto(editor, "DATEFIN", "31/01/2025");
    // From 1 to 31 January, counted inclusive, gives 31 days, shown with two decimals.
    EXPECT_EQ(boxText(editor, "NBJOURS"), "31.00");
    // 41 characters is one more than the 40 the name is filled to. The message is shown, but the
    // value is kept whole.
    const QString longName = QString(41, u'N');
    typeInto(editor, "NOMPRENOM", longName);
    EXPECT_TRUE(messages.last().contains("trop long")) << messages.last().toStdString();
    EXPECT_EQ(editor->value("NOMPRENOM").toString(), longName);
}

TEST(AnnexEditWindow, ThirdPartyCompanyAndKindsOfAmount)
{
    test::MessageRecorder messages;
    AnnexShell s;
    ui::RegisterWindow* w = s.open(2);
    ui::EditWindow* editor = s.add(w);
    ASSERT_NE(editor, nullptr);
    // Third parties number the residence permit 4 and the non-domiciled 5.
    struct Kind {
        const char* thirdParty;
        const char* annex;
    };
    // Each pair is the third party's identifier type and the type it must become in the annex: 1
    // stays 1, 4 becomes 3, and both 5 and 3 become 4.
    for (const Kind& k : {Kind{"1", "1"}, {"4", "3"}, {"5", "4"}, {"3", "4"}}) {
        VK_ASSERT_OK(annexes::ui::applyThirdParty(
            *editor, 2,
            {{"TYPEIDENTIFIANT", k.thirdParty}, {"IDENTIFIANT", "0654321B"},
             {"NOMBENEFICIAIRE", "CABINET HAMDI"}, {"ACTIVITE", "CONSEIL"},
             {"ADRESSE", "TUNIS"}, {"PHYSIQUEMORALE", "2"}}));
        EXPECT_EQ(editor->value("TYPEIDENTIFIANT").toString(), k.annex) << k.thirdParty;
    }
    // The last third party applied also fills the company name, right-filled to 40 characters, and
    // the address, filled to 120.
    EXPECT_EQ(editor->value("RAISONSOCIALE").toString(),
              QString("CABINET HAMDI").leftJustified(40));
    EXPECT_EQ(editor->value("ADRESSE").toString().size(), 120);

    // The beneficiary button skips its list for a known personnel number or third-party code.
    struct Known {
        int annex;
        const char* typed;
        bool known;
    };
    for (const Known& k : {Known{1, "000102 ", true}, {1, "08456123", false}, {2, "2", true},
                           {2, "0654321B", false}, {3, "1234567890123'", false}}) {
        auto known = annexes::ui::beneficiaryCodeKnown(s.context.db(), k.annex, k.typed);
        VK_ASSERT_OK(known);
        EXPECT_EQ(*known, k.known) << k.typed;
    }

    // An unknown company code: the company list is offered; without a choice the row stays
    // in the register's company.
    std::optional<QVariantMap> answer = QVariantMap{{"IDENTIFIANT", "7654321"}, {"CLE", "B"},
                                                    {"CATEGORIE", "M"}, {"ETABSECONDAIRE", "000"}};
    // Counts how often the company list is offered. It must reach 2, for the two unknown codes,
    // and must not count the register's own company code typed last.
    int offered = 0;
    // Replaces the choose dialog. It checks that the list offered is the company selection, then
    // returns whatever answer holds at that moment, since answer is captured by reference.
    ui::setChooseHook([&](const data::TableDescriptor& list, const QVariantMap&) {
        EXPECT_EQ(list.objectName, "TFrmsocieteselect");
        ++offered;
        return answer;
    });
    typeInto(editor, "IDENTIFIANT", "0000000X");
    // The chosen row's four parts are joined into one code: 7654321 + B + M + 000.
    EXPECT_EQ(editor->value("IDENTIFIANT").toString(), "7654321BM000");
    // With no answer the hook returns nothing, and the box falls back to the register's company.
    answer.reset();
    typeInto(editor, "IDENTIFIANT", "1111111");
    EXPECT_EQ(editor->value("IDENTIFIANT").toString(), kCompany);
    typeInto(editor, "IDENTIFIANT", kCompany);
    // Cleared before the count is checked, so nothing after this test meets the hook.
    ui::setChooseHook({});
    EXPECT_EQ(offered, 2);
    AnnexShell::click(editor, "Annuler");

    // Annex VII: the kinds of amount come from their catalogue, right-aligned.
    ui::RegisterWindow* seven = s.open(7);
    editor = s.add(seven);
    // Kinds are numbered to two places with a leading space, so item 0 reads " 1:" and item 8
    // "15:". The stored value keeps that space.
    auto* kinds = qobject_cast<QComboBox*>(editor->field("TYPEMONTANT"));
    ASSERT_GE(kinds->count(), 10);
    EXPECT_TRUE(kinds->itemText(0).startsWith(" 1:")) << kinds->itemText(0).toStdString();
    EXPECT_TRUE(kinds->itemText(8).startsWith("15:")) << kinds->itemText(8).toStdString();
    kinds->setCurrentIndex(0);
    emit kinds->activated(0);
    EXPECT_EQ(editor->value("TYPEMONTANT").toString(), " 1");
    // On Annex VII, applying type 12 fills NUMERORECAP with the type's number.
    VK_ASSERT_OK(annexes::ui::applyWithholdingType(*editor, 7, {{"NUMEROTYPE", 12}, {"TAUX", 5}}));
    EXPECT_EQ(editor->value("NUMERORECAP").toInt(), 12);
    AnnexShell::click(editor, "OK");
    w = s.open(7);  // an existing row shows its stored kind
    ASSERT_TRUE(w->dataset().locate("NUMEROORDRE", 1));
    AnnexShell::click(w, "Modifier");
    EXPECT_EQ(qobject_cast<QComboBox*>(w->editor()->field("TYPEMONTANT"))->currentIndex(), 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last().toStdString();
}

// ---- Verification through the register ----

namespace {

// Values written as rows 1 and 2 of 2026, and the columns each of those rows must hold after
// "Vérifier".
struct VerifyCase {
    int annex;
    QVariantMap stored;  // both rows 1 and 2 of the exercise 2026
    // Compared with sameValue. A key may name a column the stored values never set, such as
    // TYPEIDENTIFIANT in Annex I.
    QVariantMap expected;
};

// Annex I: total 1000 + 200 = 1200 and net 900, with the contribution of 20 set to 0. Annex II:
// 1000 − 150 = 850, with REDEVANCE_C_G_C set to 0. Annex V: 3000 − 45 = 2955, with RETENUEEXPORT10
// set to 0. Annex VII keeps its stored 900, though 1000 − 150 would give 850.
const VerifyCase kVerifyCases[] = {
    {1,
     {{"NOMPRENOM", "BEN"}, {"REVENUIMPOSABLE", 1000.0}, {"AVANTAGENATURE", 200.0},
      {"REVENUREINVESTI", 100.0}, {"RETENUEOPERES", 150.0}, {"RETENUES20", 0.0},
      {"RETENUECONJONCTURELLE", 30.0}, {"CONTRIBUTIONE2020", 20.0}},
     {{"TOTALREVENU", 1200.0}, {"MONTANTNET", 900.0}, {"CONTRIBUTIONE2020", 0.0},
      {"NOMPRENOM", QString("BEN").leftJustified(40)}, {"TYPEIDENTIFIANT", "2"}}},
    {2, {{"MONTANTBRUT", 1000.0}, {"RETENUESOPERES", 150.0}, {"REDEVANCE_C_G_C", 50.0}},
     {{"NETSERVIS", 850.0}, {"REDEVANCE_C_G_C", 0.0}, {"NONSOUMISEREGIMEREEL", "N"}}},
    {3, {{"INTERETDESCOMPTES", 500.0}, {"MONTANTRETENUES", 100.0}, {"RETENUESC_G_C", 10.0}},
     {{"NETSERVIS", 400.0}}},
    {4, {{"MONTANPARADIS", 1000.0}, {"RETENUS", 250.0}}, {{"NETSERVIS", 750.0}}},
    {5, {{"MONTANT2_3_10", 3000.0}, {"RETENUESMARCHES", 45.0}, {"RETENUEEXPORT10", 7.0}},
     {{"NETSERVIS", 2955.0}, {"RETENUEEXPORT10", 0.0}}},
    {6, {{"MONTANTJEUX", 4000.0}, {"RETENUEJEUX", 1000.0}}, {{"VENTESVIN", 0.0}}},
    {7, {{"MONTANTPAYES", 1000.0}, {"RETENUALASOURCE", 150.0}, {"MONTANTNETSERVIS", 900.0}},
     {{"MONTANTNETSERVIS", 900.0}}},  // nothing recomputed
};

// Inserts one 2026 row for the test company into the annex's table. The company is bound as :c,
// while the exercise and order number are written as literals. Each value gets a parameter v1, v2
// and so on, named from the map's size before it is added, so each marker and its parameter share
// a name. Columns and markers follow the map's key order.
void insertRow(const db::Database& db, int annex, int number, const QVariantMap& values)
{
    const annexes::AnnexRules& rules = *annexes::annexRules(annex);
    QStringList columns = {rules.companyColumn(), "EXERCICE", "NUMEROORDRE"};
    QStringList markers = {":c", "'2026'", QString::number(number)};
    QVariantMap params = {{"c", kCompany}};
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << it.key();
        markers << ":v" + QString::number(params.size());
        params.insert("v" + QString::number(params.size()), it.value());
    }
    VK_ASSERT_OK(db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(rules.table(), columns.join(','), markers.join(',')),
                            params));
}

// Reads the expected columns of every 2026 row, ordered by number. They are read in the map's key
// order, which is also the order the inner loop walks, so field i matches the i-th key. Exactly
// two rows must come back, and each must hold every expected value.
void expectRows(const db::Database& db, int annex, const QVariantMap& expected)
{
    const annexes::AnnexRules& rules = *annexes::annexRules(annex);
    auto rows = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE EXERCICE = '2026' ORDER BY "
                                        "NUMEROORDRE")
                             .arg(QStringList(expected.keys()).join(','), rules.table()));
    VK_ASSERT_OK(rows);
    ASSERT_EQ(rows->rows.size(), 2u);
    for (const db::Row& row : rows->rows) {
        int i = 0;
        for (auto it = expected.begin(); it != expected.end(); ++it, ++i)
            EXPECT_TRUE(annexes::sameValue(row[size_t(i)], it.value()))
                << it.key().toStdString() << " = " << row[size_t(i)].toString().toStdString();
    }
}

} // namespace

TEST(AnnexRegister, VerificationCoversTheFilteredOutRowsAndTellsWhenAsked)
{
    test::MessageRecorder messages;
    // Runs on the exercise 2026, the one insertRow writes.
    AnnexShell s("2026");
    for (const VerifyCase& c : kVerifyCases) {
        SCOPED_TRACE(c.annex);
        insertRow(s.context.db(), c.annex, 1, c.stored);
        insertRow(s.context.db(), c.annex, 2, c.stored);
        ui::RegisterWindow* w = s.open(c.annex);
        // Opening the register leaves the flag at 1, so the verification below must report when it
        // ends.
        EXPECT_EQ(s.context.showVerificationMessage, 1);
        // Filtering to row 2 leaves row 1 out of the grid, yet verification must update both rows.
        AnnexShell::search(w, "NUMEROORDRE", "2");
        EXPECT_EQ(w->model()->rowCount(), 1);  // only row 2 shown, both verified
        messages.clear();
        AnnexShell::click(w, "Vérifier");
        EXPECT_EQ(messages.texts(), QStringList{"Vérification Terminée"});
        // Read through a second attachment, so the check sees what was written to the database
        // rather than the window's dataset.
        expectRows(s.t.attachAgain(), c.annex, c.expected);
        // The search filter survives the verification.
        EXPECT_EQ(w->model()->rowCount(), 1);
        ui::closeWindow(w);
    }

    // A second verification of Annex I keeps the net; the totals still show the other
    // withholdings it deducted. Silent when the flag is 0.
    ui::RegisterWindow* w = s.open(1);
    // With the flag at 0, the same command runs without its closing message.
    s.context.showVerificationMessage = 0;
    messages.clear();
    AnnexShell::click(w, "Vérifier");
    EXPECT_TRUE(messages.texts().isEmpty());
    // A second run leaves the row values unchanged.
    expectRows(s.t.attachAgain(), 1, kVerifyCases[0].expected);
    const auto& totals = w->descriptor().totals;
    for (size_t i = 0; i < totals.size(); ++i) {
        if (totals[i].label == "Autres Rertenues") {
            // Over the two rows, the total carrying this label must read 40.
            EXPECT_EQ(w->totalText(int(i)), formatAmount(40));
        }
    }
}

TEST(AnnexRegister, PrintCommandsWaitForTheReportLibrary)
{
    AnnexShell s;
    ui::RegisterWindow* w = s.open(1);
    // Without printers set, both print buttons of a register are disabled.
    EXPECT_FALSE(w->commandButton("Imprimer")->isEnabled());
    EXPECT_FALSE(w->commandButton("Certificats")->isEnabled());
    ui::closeWindow(w);

    QStringList printed;
    // Each printer set here appends a line naming what it was asked to print. The register opened
    // next has its print buttons enabled and carries the statement tooltip.
    annexes::ui::setAnnexStatementPrinter(
        [&](ui::AppContext&, int annex, const QString& company, const QString& exercise,
            QWidget*) { printed << QStringLiteral("%1 %2 %3").arg(annex).arg(company, exercise); });
    annexes::ui::setAnnexICertificatePrinter(
        [&](ui::AppContext&, const QString&, const QString&, int first, int last, QWidget*) {
            printed << QStringLiteral("certificats %1-%2").arg(first).arg(last);
        });
    w = s.open(1);
    EXPECT_EQ(w->commandButton("Imprimer")->toolTip(), "Imprimer etat Global des Retenues");
    AnnexShell::click(w, "Imprimer");
    AnnexShell::click(w, "Certificats");
    auto* panel = w->findChild<QGroupBox*>("certificats");
    ASSERT_TRUE(panel->isVisible());
    panel->findChild<QLineEdit*>("du")->setText("2");
    // The spaces around 3 are trimmed, giving the range 2-3.
    panel->findChild<QLineEdit*>("au")->setText(" 3 ");
    AnnexShell::click(panel, "Valider");
    // Valider prints the range and hides the panel.
    EXPECT_FALSE(panel->isVisible());
    // Both printers are reset to empty, so later registers open with their print buttons disabled
    // again.
    annexes::ui::setAnnexStatementPrinter({});
    annexes::ui::setAnnexICertificatePrinter({});
    // The statement printer got annex 1, the company code and the exercise 2025.
    EXPECT_EQ(printed, (QStringList{"1 1234567AM000 2025", "certificats 2-3"}));
}

TEST(AnnexRegister, CommandMapOpensEachRegister)
{
    AnnexShell s;
    // Registers the seven annex windows under the command names below. Their casing varies from
    // name to name and must be matched exactly.
    annexes::ui::registerAnnexWindows();
    const char* names[] = {"TFrmAnnexeI", "TFrmAnnexeII", "TFrmAnnexeIII", "TFrmannexeIV",
                           "TFrmAnnexeV", "TFrmAnnexevI", "TFrmAnnexeVII"};
    const char* captions[] = {"Annexe I",  "AnnexeII", "Saisie Annexe III", "Annexe IV",
                              "Annexe V",  "Annexe VI", "Saisie Annexe VII"};
    // Each command must make its window the active sub window, with an object name equal to the
    // command and the caption listed at the same index.
    for (int i = 0; i < 7; ++i) {
        s.window->runCommand(names[i]);
        test::settle();
        QMdiSubWindow* sub = s.window->mdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr) << names[i];
        EXPECT_EQ(sub->widget()->objectName(), names[i]);
        EXPECT_EQ(sub->widget()->windowTitle(), captions[i]);
    }
}

// Renders every register and edit window; VK_SCREENSHOT_DIR keeps the pictures.
TEST(AnnexWindows, EveryWindowFitsTheScreen)
{
    AnnexShell s;
    // Pictures go to VK_SCREENSHOT_DIR when it is set, otherwise to the temporary directory.
    const QString dir = qEnvironmentVariable("VK_SCREENSHOT_DIR", QDir::tempPath());
    for (int annex = 1; annex <= 7; ++annex) {
        ui::RegisterWindow* w = s.open(annex);
        EXPECT_TRUE(s.window->grab().save(QStringLiteral("%1/annexe%2.png").arg(dir).arg(annex)));
        // Modifier opens the edit window on the register's current row.
        AnnexShell::click(w, "Modifier");
        ui::EditWindow* editor = w->editor();
        ASSERT_NE(editor, nullptr);
        // A form of thirty fields must still fit a 1366 x 768 screen.
        const QSize needed = editor->minimumSizeHint();
        EXPECT_LE(needed.width(), 1366) << annex;
        EXPECT_LE(needed.height(), 740) << annex;
        EXPECT_TRUE(
            editor->grab().save(QStringLiteral("%1/annexe%2-maj.png").arg(dir).arg(annex)));
        // Cancelled so that nothing is saved, then the register is closed before the next annex.
        AnnexShell::click(editor, "Annuler");
        ui::closeWindow(w);
    }
}

// A register's amount total adds each row's millimes, as the annex files and the statements
// do: SUM() rounded once would show 0.001 for two rows of 0.0005, and 16 777.198 for a stored
// 16777.1985.
TEST(AnnexRegister, AmountTotalsAddEachRowsMillimesAsTheFilesDo)
{
    AnnexShell s;
    // A second attachment deletes the company's Annex VII rows of 2025 and writes four rows of its
    // own. It commits after each step, so the register opened afterwards reads exactly these rows.
    db::Database other = s.t.attachAgain();
    VK_ASSERT_OK(other.execute("DELETE FROM ANNEXEVII WHERE IDENTIFIANT = :c AND EXERCICE = '2025'",
                               {{"c", kCompany}}));
    VK_ASSERT_OK(other.commitRetaining());
    // Per row, in millimes: 0.001 + 0.001 + 16777.199 + 1.250 = 16778.451, which the total shows
    // with a space grouping the thousands.
    const double amounts[] = {0.0005, 0.0005, 16777.1985, 1.25};
    int order = 0;
    for (double amount : amounts)
        VK_ASSERT_OK(other.execute(
            "INSERT INTO ANNEXEVII (IDENTIFIANT, EXERCICE, NUMEROORDRE, MONTANTPAYES, "
            "RETENUALASOURCE, MONTANTNETSERVIS) VALUES (:c, '2025', :n, :v, 0, :v)",
            {{"c", kCompany}, {"n", ++order}, {"v", amount}}));
    VK_ASSERT_OK(other.commitRetaining());

    ui::RegisterWindow* w = s.open(7);
    // The totals are refreshed explicitly after opening, before they are read.
    VK_ASSERT_OK(w->refreshTotals());
    EXPECT_EQ(totalOf(w->descriptor(), w, "MONTANTPAYES"), "16 778.451");
    // Every withholding is 0, and the total shows 0.000.
    EXPECT_EQ(totalOf(w->descriptor(), w, "RETENUALASOURCE"), "0.000");
    ui::closeWindow(w);
}

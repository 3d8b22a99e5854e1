// The checks made before filing: warnings naming annex, row and column, and how the
// generation asks about them.

#include "filing_checks.h"
#include "filing_fixture.h"
#include "generation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Builds the overrides for annexRow: the identifier type and the identifier, plus the columns of
// more, which win on equal keys. A null kind stores a typed null string, so the column becomes
// NULL instead of keeping the fixture's default type.
QVariantMap beneficiary(const char* kind, const char* identifier, const QVariantMap& more = {})
{
    QVariantMap row{
        {"TYPEIDENTIFIANT", kind ? QVariant(kind) : QVariant(QMetaType(QMetaType::QString))},
        {"IDENTIFIANTBENEFICIAIRE", identifier}};
    row.insert(more);
    return row;
}

} // namespace

// Each row naming a column expects one warning, in the order of rows. A row with nullptr must
// produce none, which the final count checks.
TEST(FilingChecks, EachRowAtFaultIsNamedWithItsColumnAndCleanRowsAreNot)
{
    TestDatabase t;
    const db::Database& db = t.db();
    // The accented company name produces the first warning, with annex 0 standing for the
    // declaring company.
    addCompany(db, 2023, QString::fromUtf8("SOCIÉTÉ"));
    struct Row {
        int annex;
        int order;
        QVariantMap values;
        const char* column;   // nullptr: no warning expected
        const char* message;  // part of the expected message
    };
    const Row rows[] = {
        {1, 1, beneficiary("2", "08456123"), nullptr, ""},
        {1, 2, beneficiary("1", "1234567A"), "TYPEIDENTIFIANT",
         "le type d'identifiant « 1 » n'est pas admis dans l'Annexe I (2 ou 3 attendu)"},
        {1, 3, beneficiary("2", "845612"), "IDENTIFIANTBENEFICIAIRE",
         "le N° CIN « 845612 » doit compter 8 chiffres"},
        {1, 4, beneficiary("2", "0845612A"), "IDENTIFIANTBENEFICIAIRE", "8 chiffres"},
        {1, 5, beneficiary("3", "X-12/45"), nullptr, ""},
        {1, 6, beneficiary("2", "08456123", {{"NOMPRENOM", "SLIM\u00c8NE"}}),
         "NOMPRENOM", "contient « \u00c8 », qui n'est pas un caractère ASCII simple"},
        {2, 1, beneficiary("1", "1234567AM000"), nullptr, ""},
        {2, 2, beneficiary("1", "1234567ZM000"), nullptr, ""},
        {2, 3, beneficiary("1", "1234567A"), nullptr, ""},
        {2, 4, beneficiary("1", "1234567AE000"), "IDENTIFIANTBENEFICIAIRE",
         "matricule fiscal « 1234567AE000 » : la catégorie doit être différente de E"},
        {2, 5, beneficiary("1", "1234567AM001"), "IDENTIFIANTBENEFICIAIRE",
         "le numéro de l'établissement secondaire doit être 000"},
        {2, 6, beneficiary("1", "123456AB"), "IDENTIFIANTBENEFICIAIRE",
         "le matricule fiscal « 123456AB » doit compter 7 chiffres et une lettre clé"},
        {2, 7, beneficiary("1", "1234567I"), "IDENTIFIANTBENEFICIAIRE", "lettre clé"},
        {2, 8, beneficiary("1", "1234567AM00"), "IDENTIFIANTBENEFICIAIRE", "lettre clé"},
        {2, 9, beneficiary("3", "X1"), "TYPEIDENTIFIANT", "(1 ou 2 attendu)"},
        {3, 1, beneficiary("4", "US-4411"), nullptr, ""},
        {4, 1, beneficiary("4", "FR-99"), nullptr, ""},
        {4, 2, beneficiary("2", "08456123"), "TYPEIDENTIFIANT", "(3 ou 4 attendu)"},
        {5, 1, beneficiary("1", "1234567AM000", {{"ADRESSE", "RUE D\u2019ALGER"}}), "ADRESSE",
         "contient « \u2019 »"},
        {6, 1, beneficiary("5", "X"), "TYPEIDENTIFIANT", "(1 à 4 attendu)"},
        {7, 1, beneficiary(nullptr, "X"), "TYPEIDENTIFIANT",
         "type d'identifiant manquant (1 à 4 attendu)"},
        {7, 2, beneficiary("2", "08456123"), nullptr, ""},
    };
    for (const Row& r : rows)
        addAnnexRow(db, r.annex, r.order, r.values);
    // In 2023 this type 3 row would warn like row {2, 9}. The check runs for 2023 only, so it must
    // be ignored, and the final count would catch it otherwise.
    addAnnexRow(db, 2, 10, beneficiary("3", "X1"), "2024");  // another exercise

    auto warnings = filing::checkBeforeFiling(db, kCompany, "2023");
    VK_ASSERT_OK(warnings);
    ASSERT_GE(warnings->size(), 1u);
    const filing::FilingWarning& first = warnings->front();
    EXPECT_EQ(first.annex, 0);
    EXPECT_EQ(first.text().toStdString(),
              "Société déclarante, colonne RAISON_SOCIALE : le texte « SOCIÉTÉ » contient « É », "
              "qui n'est pas un caractère ASCII simple (le fichier le porte tel quel, en "
              "Windows-1252)");

    // Index 0 is the company warning. Row warnings start at 1 and must follow the same order as
    // rows: annex, then order.
    size_t next = 1;
    for (const Row& r : rows) {
        if (!r.column)
            continue;
        SCOPED_TRACE(testing::Message() << "annex " << r.annex << " row " << r.order);
        ASSERT_LT(next, warnings->size());
        const filing::FilingWarning& w = (*warnings)[next++];
        EXPECT_EQ(w.annex, r.annex);
        EXPECT_EQ(w.ordre, r.order);
        EXPECT_EQ(w.column, QLatin1String(r.column));
        EXPECT_TRUE(w.message.contains(QString::fromUtf8(r.message)))
            << w.message.toStdString();
    }
    EXPECT_EQ(next, warnings->size());
    EXPECT_EQ((*warnings)[2].text().toStdString(),
              "Annexe I, N° d'ordre 3, colonne IDENTIFIANTBENEFICIAIRE : le N° CIN « 845612 » "
              "doit compter 8 chiffres");
}

// generateDeclaration calls confirmWarnings only when the checks find something. A false answer
// ends it with an error before any file is written.
TEST(FilingChecks, TheGenerationAsksAboutWarningsBeforeWritingAnything)
{
    TestDatabase t;
    addCompany(t.db());
    addAnnexRow(t.db(), 2, 1, beneficiary("1", "1234567AM000"));
    QTemporaryDir out;
    filing::GenerationRequest request{kCompany, "2023", filing::kSpontaneous, out.path(), {}};

    // No warning: the question is not asked.
    int asked = 0;
    request.confirmWarnings = [&](const std::vector<filing::FilingWarning>&) {
        ++asked;
        return false;
    };
    // A well-formed matricule with type 1 in annex II raises no warning, so the refusing callback
    // is never called.
    auto clean = filing::generateDeclaration(t.db(), request);
    VK_ASSERT_OK(clean);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(clean->warnings.empty());
    EXPECT_EQ(clean->formatVersion, 2023);

    // Type 4 is outside the 1 or 2 allowed in annex II, giving one warning on order 2. A fresh
    // folder lets the test see that the refusal wrote nothing.
    addAnnexRow(t.db(), 2, 2, beneficiary("4", "US-1"));
    QTemporaryDir refusedDir;
    request.directory = refusedDir.path();
    auto refused = filing::generateDeclaration(t.db(), request);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(refused.error().message.contains("aucun fichier n'a été écrit"))
        << refused.error().message.toStdString();
    // dirEntries lists hidden entries and folders too, so the refusal may leave nothing at all.
    EXPECT_TRUE(dirEntries(refusedDir.path()).isEmpty());

    std::vector<filing::FilingWarning> shown;
    request.confirmWarnings = [&](const std::vector<filing::FilingWarning>& w) {
        shown = w;
        return true;
    };
    // Accepting lets generation go on, and the accepted warnings are returned in the result as
    // well.
    auto filed = filing::generateDeclaration(t.db(), request);
    VK_ASSERT_OK(filed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].ordre, 2);
    EXPECT_EQ(filed->warnings.size(), 1u);
    // Only annex II has rows, so its file and DECEMP_23 are the only ones expected, sorted by
    // name.
    EXPECT_EQ(dirEntries(refusedDir.path()), QStringList({"ANXEMP_2_23_1", "DECEMP_23"}));
}

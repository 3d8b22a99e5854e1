// Where printed texts land on the page: long names wrap at their size, titles keep the form's
// lines, codes stay apart from the amounts beside them.

#include "documents.h"
#include "report_layout.h"
#include "report_support.h"
#include "test_database.h"

#include <QBuffer>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace vk::reports;
using vk::test::lineWith;

namespace {

PrintOptions demo()
{
    PrintOptions o;
    o.company = QStringLiteral("1234567AM000");
    o.exercise = QStringLiteral("2025");
    return o;
}

// The first page of a named document, laid out as it is printed.
Page firstPage(const vk::db::Database& db, const QString& kind, const PrintOptions& o)
{
    // Lays out only the first prepared document on a PDF writer over an in-memory buffer, so text
    // is measured as it is when printed but no file is written. Failed or empty preparation
    // returns an empty Page, whose lack of items makes the callers' checks fail.
    const DocumentKind* k = findDocumentKind(kind);
    EXPECT_NE(k, nullptr);
    auto docs = k->prepare(db, o);
    EXPECT_TRUE(docs.ok()) << (docs.ok() ? "" : docs.error().message.toStdString());
    if (!docs || docs->empty())
        return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter device(&buffer);
    const Document doc = layout(*docs->front().report, docs->front().data, &device);
    return doc.pages.empty() ? Page{} : doc.pages.front();
}

// Only an exact match counts, so a name found here was placed as one whole item, not cut into
// pieces.
const Placed* itemWith(const Page& page, const QString& text)
{
    for (const Placed& p : page.items)
        if (p.kind == Element::Kind::Text && p.text == text)
            return &p;
    return nullptr;
}

} // namespace

TEST(PrintedLayout, ALongBeneficiaryNameWrapsAtItsSizeAboveTheAddress)
{
    vk::test::TestDatabase t(true);
    // Too long for one line of its cell, so it must wrap rather than shrink or be cut.
    const QString name = QStringLiteral("SOCIETE INTERNATIONALE DE DISTRIBUTION DE MATERIEL "
                                        "INFORMATIQUE ET DE BUREAUTIQUE DU CENTRE ET DU SAHEL "
                                        "ANCIENNEMENT COMPTOIR GENERAL DES FOURNITURES FIN");
    VK_ASSERT_OK(t.db().execute(
        QStringLiteral("UPDATE RTENUEALASOURCERECAP SET NOMBENEFICIARE = :n WHERE NUMERO = 1"),
        {{QStringLiteral("n"), name}}));
    PrintOptions o = demo();
    o.number = 1;
    const Page page = firstPage(t.db(), QStringLiteral("certificat"), o);
    const Placed* printedName = itemWith(page, name);
    const Placed* address = itemWith(page, QStringLiteral("Adresse"));
    ASSERT_NE(printedName, nullptr);
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(printedName->style.wrap);
    // Wrapping has to keep the regular 8.5 size instead of shrinking the text until it fits one
    // line.
    EXPECT_DOUBLE_EQ(printedName->style.size, 8.5);  // not shrunk to a tiny size
    // "Adresse" of the beneficiary is the last one on the page (the payer's comes first).
    const Placed* beneficiaryAddress = nullptr;
    // The loop keeps the last match, the beneficiary's address label.
    for (const Placed& p : page.items)
        if (p.text == QLatin1String("Adresse"))
            beneficiaryAddress = &p;
    // The small tolerance lets the name end exactly where the address begins despite
    // floating-point error.
    EXPECT_LE(printedName->rect.bottom(), beneficiaryAddress->rect.top() + 1e-6);

    // The PDF check needs pdftotext; it confirms the end of the name is printed rather than cut
    // off.
    if (!vk::test::havePdfTools())
        return;
    auto docs = findDocumentKind(QStringLiteral("certificat"))->prepare(t.db(), o);
    ASSERT_TRUE(docs.ok());
    // simplified joins the wrapped lines with single spaces, so the end of the name can be found
    // as one phrase.
    const QString text = vk::test::pdfText(*docs).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("COMPTOIR GENERAL DES FOURNITURES FIN")))
        << text.toStdString();
}

// Each line of an annex title must be placed as its own unwrapped item, in the form's
// top-to-bottom order.
TEST(PrintedLayout, StatementTitlesKeepTheLinesOfTheForm)
{
    vk::test::TestDatabase t(true);
    const struct {
        int annex;
        QStringList lines;
    } cases[] = {
        {5, {"Autres montants payés et soumis à la retenue à la source."}},
        {6,
         {"- Ristournes commerciales et non commerciales.",
          "- Montants perçus en espèces au titre des marchandises vendues et services rendus.(2)",
          "de biens et de produits et services, qui ne dépassent pas 20.000 dinars par an (3)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.annex);
        PrintOptions o = demo();
        o.annex = c.annex;
        const Page page = firstPage(t.db(), QStringLiteral("annexe"), o);
        // -1 lets the first line pass, since any placed top is at least zero.
        double previousTop = -1;
        for (const QString& line : c.lines) {
            const Placed* placed = itemWith(page, line);
            ASSERT_NE(placed, nullptr) << line.toStdString();
            EXPECT_FALSE(placed->style.wrap);  // one printed line, never broken
            EXPECT_GT(placed->rect.top(), previousTop);
            previousTop = placed->rect.top();
        }
    }
}

TEST(PrintedLayout, AnnexFourSetsTheNonCommercialCodeApartFromItsAmount)
{
    vk::test::TestDatabase t(true);
    // Every annex IV row gets non-commercial code 2 with an amount of 1 234.5.
    VK_ASSERT_OK(t.db().execute(QStringLiteral(
        "UPDATE ANNEXEIV SET TYPEMONTACTCOM = '2', MONTACTNONCOMM = 1234.5")));
    PrintOptions o = demo();
    o.annex = 4;
    const Page page = firstPage(t.db(), QStringLiteral("annexe"), o);
    // The code must be printed in brackets before the amount, never just beside it with spaces.
    EXPECT_NE(itemWith(page, QStringLiteral("(2) 1 234.500")), nullptr);
    EXPECT_EQ(itemWith(page, QStringLiteral("2  1 234.500")), nullptr);
}

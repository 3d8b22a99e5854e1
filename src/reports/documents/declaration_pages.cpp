// The paper pages of the employer's declaration: header pages listing the withholding
// totals by type, the first page of each annex, the Arabic cover page of the magnetic
// filing and the printed recap table.

#include "annex_texts.h"
#include "common.h"
#include "documents.h"
#include "formats.h"

#include <optional>

namespace vk::reports {

using namespace docs;

namespace {

// Millimes written in a recap zone, as dinars; nothing when the zone is blank.
QVariant zoneAmount(const QString& zone, double divisor)
{
    // Surrounding spaces are ignored, so a padded zone still parses.
    const QString t = zone.trimmed();
    if (t.isEmpty())
        return {};
    // A zone that is not a whole number yields an empty value, just like a blank one.
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // Zone 0012500 with divisor 1000 gives 12.5; recapTable passes 100 for rates, so 1500 gives
    // 15.
    return ok ? QVariant(double(v) / divisor) : QVariant();
}

// Row count and net amount of one annex, zero-initialised so an annex without rows reads 0 and 0.
struct AnnexFigures {
    int count = 0;
    double net = 0;
};

// Number of rows and net total of an annex, from the same stored values as the filing.
Result<AnnexFigures> annexFigures(const db::Database& db, int annex, const QVariantMap& params)
{
    // Table and company column come from annexTable and annexCompanyColumn; :code and :exercice
    // are bound from params, which PrintOptions::params always fills.
    auto rows = queryRecords(db,
                             QStringLiteral("SELECT * FROM %1 WHERE %2 = :code AND EXERCICE = "
                                            ":exercice ORDER BY NUMEROORDRE")
                                 .arg(annexTable(annex), annexCompanyColumn(annex)),
                             params);
    if (!rows)
        return rows.error();
    AnnexFigures f;
    // The count is every row the select returns for that company and exercise.
    f.count = int(rows->size());
    for (const Record& r : *rows) {
        const auto n = [&](const char* c) { return r.number(QLatin1String(c)); };
        // The net column depends on the annex: 1 and 7 each have their own, 6 adds five amounts
        // and subtracts three withholdings, and any other number uses NETSERVIS.
        switch (annex) {
        case 1: f.net += n("MONTANTNET"); break;
        case 6:
            f.net += n("MONTANTRISTOURNES") + n("MONTANTPPFORFAITAIRE") + n("MONTESPECEMARCHANDISE")
                     + n("MONTANTJEUX") + n("MONTANTINF20000") - n("AVANCEPPFORFAITAIRE")
                     - n("RETENUEJEUX") - n("RETENUEINF20000");
            break;
        case 7: f.net += n("MONTANTNETSERVIS"); break;
        default: f.net += n("NETSERVIS"); break;
        }
    }
    return f;
}

// PRESENT_n ("X" or empty), COUNT_n and NET_n of the seven annexes into the parameters.
Status addAnnexFigures(const db::Database& db, QVariantMap& params)
{
    // Stops at the first failing annex; the keys of annexes already handled stay inserted in
    // params.
    for (int a = 1; a <= 7; ++a) {
        auto f = annexFigures(db, a, params);
        if (!f)
            return f.error();
        // An annex with no rows gets blank strings rather than 0, so its boxes on the forms print
        // empty.
        const bool present = f->count > 0;
        params.insert(QStringLiteral("PRESENT_%1").arg(a),
                      present ? QStringLiteral("X") : QString());
        params.insert(QStringLiteral("COUNT_%1").arg(a),
                      present ? QString::number(f->count) : QString());
        params.insert(QStringLiteral("NET_%1").arg(a), present ? money(f->net) : QString());
    }
    return {};
}

} // namespace

// ---- Declaration header pages ---------------------------------------------------------------

std::shared_ptr<const Report> declarationHeaderPages()
{
    // One page per NUMEROPAGE of TYPERETENUE, each listing its withholding types with base, rate
    // and amount, under a title of company identity and annex markers printed once.
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Déclaration de l'employeur");
    r->load = [](const db::Database& db, const QVariantMap& params) -> Result<Data> {
        Data d;
        d.params = params;
        // Identity first, then annex figures, because the head band reads MATRICULE, TVA,
        // CATEGORIE and the PRESENT_n keys.
        VK_TRY(addCompanyIdentity(db, d.params));
        VK_TRY(addAnnexFigures(db, d.params));
        auto feet = queryRecords(db, QStringLiteral("SELECT NUMEROPAGE, TEXTE FROM "
                                                    "PIEDDECLARATION ORDER BY NUMEROPAGE"));
        if (!feet)
            return feet.error();
        // Each footer text is stored as PIED_<page number> and is looked up later by the group
        // number of each page.
        for (const Record& f : *feet)
            d.params.insert(
                QStringLiteral("PIED_%1").arg(f.value(QStringLiteral("NUMEROPAGE")).toInt()),
                f.text(QStringLiteral("TEXTE")));
        // The amounts are those of the recap rows, the very figures of the filing file.
        auto rows = queryRecords(
            db, QStringLiteral("SELECT T.NUMEROTYPE, T.NUMEROPAGE, T.NUMEROORDRE, "
                               "T.LIBELLERETENUE, T.LIBELLEPROPORTION, T.DESIGNATION, R.ZONE2, "
                               "R.ZONE4 FROM TYPERETENUE T LEFT JOIN TABLEAURECAPITULATIF R ON "
                               "R.ORDRE = T.NUMEROTYPE AND R.ZONE1 <> '999' WHERE "
                               "T.NUMEROPAGE IS NOT NULL AND "
                               "T.NUMEROORDRE IS NOT NULL ORDER BY T.NUMEROPAGE, T.NUMEROORDRE"));
        if (!rows)
            return rows.error();
        // The LEFT JOIN keeps types with no recap row, whose ZONE2 and ZONE4 are null; the ZONE1
        // <> '999' test sits in the ON clause, so it drops total rows from the match without
        // filtering types.
        d.rows = std::move(rows.value());
        for (Record& x : d.rows) {
            // ZONE2 and ZONE4 become BASE and RETENUE in dinars; a type without a recap row gets
            // null values there.
            x.set(QStringLiteral("BASE"), zoneAmount(x.text(QStringLiteral("ZONE2")), 1000));
            x.set(QStringLiteral("RETENUE"), zoneAmount(x.text(QStringLiteral("ZONE4")), 1000));
            // A type with no withholding label shows its designation instead.
            if (x.text(QStringLiteral("LIBELLERETENUE")).isEmpty())
                x.set(QStringLiteral("LIBELLERETENUE"), x.value(QStringLiteral("DESIGNATION")));
        }
        return d;
    };
    // Sum of RETENUE over the rows, which the totals band reads back through c.total.
    r->addSum(QStringLiteral("RETENUE"),
              [](const Record& x) { return x.number(QStringLiteral("RETENUE")); });
    const double w = r->contentWidth();

    // A 62-high title band: administration lines on the left, framed declaration code and year on
    // the right, the identity box from 18 to 54 and annex markers at 56.
    Band head(62);
    Style small = Style().pt(8).b();
    head.text(QRectF(0, 0, 80, 4), QStringLiteral("REPUBLIQUE TUNISIENNE"), small);
    head.text(QRectF(0, 4, 80, 4), QStringLiteral("MINISTERE DES FINANES"), small);
    head.text(QRectF(0, 8, 80, 4), QStringLiteral("DIRECTION GENERALE DES IMPOTS"), small);
    head.text(QRectF(0, 12, 80, 4), QStringLiteral("D.G.I"), small);
    head.text(QRectF(85, 0, w - 85, 7), QStringLiteral("DECLARATION DE L'EMPLOYEUR"),
              Style().pt(13).b().center());
    head.text(QRectF(85, 8, 35, 5), QStringLiteral("Code Déclaration"), Style().pt(8.5));
    // typedeclaration is the value the caller set in PrintOptions.
    head.text(
        QRectF(120, 8, 10, 5),
        [](const Context& c) { return c.paramText(QStringLiteral("typedeclaration")); },
        Style().pt(9).b().center().framed());
    head.text(QRectF(140, 8, 15, 5), QStringLiteral("Année"), Style().pt(8.5));
    head.text(QRectF(155, 8, 20, 5), param(QStringLiteral("exercice")),
              Style().pt(9).b().center().framed());
    head.box(QRectF(0, 18, w, 36));
    // Places a label of width lw at x and its bold value right after it with width vw, both 5
    // high.
    const auto pair
        = [&](double x, double y, double lw, double vw, const QString& label, TextFn value) {
              head.text(QRectF(x, y, lw, 5), label, Style().pt(8));
              head.text(QRectF(x + lw, y, vw, 5), std::move(value), Style().pt(8.5).b());
          };
    pair(2, 19, 28, 30, QStringLiteral("Matricule Fiscal"), param(QStringLiteral("MATRICULE")));
    pair(65, 19, 18, 10, QStringLiteral("Code TVA"), param(QStringLiteral("TVA")));
    pair(100, 19, 26, 10, QStringLiteral("Code Catégorie"), param(QStringLiteral("CATEGORIE")));
    // Prénom and Nom print as blank fields; only the company name is filled.
    pair(2, 25, 14, 70, QStringLiteral("Prénom:"), fixed(QString()));
    pair(95, 25, 12, 80, QStringLiteral("Nom:"), fixed(QString()));
    pair(2, 31, 28, 155, QStringLiteral("Raison Sociale:"),
         param(QStringLiteral("RAISON_SOCIALE")));
    // Joins number and street, trimmed so that a missing number leaves no leading space.
    pair(2, 37, 28, 155, QStringLiteral("Adresse:"), [](const Context& c) {
        return (c.paramText(QStringLiteral("NUMERO")) + u' ' + c.paramText(QStringLiteral("RUE")))
            .trimmed();
    });
    // The city goes on the line under the address, with no label.
    pair(2, 43, 28, 80, QString(), param(QStringLiteral("VILLE")));
    pair(110, 43, 25, 30, QStringLiteral("Code Postal:"), param(QStringLiteral("CODEPOSTAL")));
    head.text(QRectF(2, 49, 90, 5),
              QStringLiteral("Le Déclarant utilise-il l'informatique "
                             "?Oui/Non"),
              Style().pt(8));
    // Two empty tick boxes for the Oui and Non answer.
    head.box(QRectF(95, 49.5, 4, 4));
    head.box(QRectF(103, 49.5, 4, 4));
    head.text(QRectF(0, 56, 55, 5), QStringLiteral("Annexes de cette Déclaration"),
              Style().pt(8.5).b());
    // Seven markers 19 apart starting at x 57; the annex 7 label starts at 171 and its box ends at
    // 187.
    for (int a = 1; a <= 7; ++a) {
        const double x = 57 + (a - 1) * 19;
        head.text(QRectF(x, 56, 11, 5), QStringLiteral("Annexe ") + annexRoman(a),
                  Style().pt(6.5).narrow().right());
        head.text(QRectF(x + 11, 56, 5, 5), param(QStringLiteral("PRESENT_%1").arg(a)),
                  Style().pt(8).b().center().framed());
    }
    r->title.push_back(std::move(head));
    Band heading(10);
    heading.text(QRectF(0, 2, w, 7), QStringLiteral("RETENUES A LA SOURCE"),
                 Style().pt(11).b().center());
    r->title.push_back(std::move(heading));

    // 52%, 18% and 12% of the width, with the fourth column taking the rest so the four add up to
    // w exactly; w = 190 gives 98.8, 34.2, 22.8 and 34.2.
    const double c1 = w * 0.52, c2 = w * 0.18, c3 = w * 0.12, c4 = w - c1 - c2 - c3;
    Group pages;
    // Rows group by NUMEROPAGE and each group starts a new page under its own column header; the
    // select orders by page, so each page value forms one group.
    pages.key = [](const Record& x) { return x.text(QStringLiteral("NUMEROPAGE")); };
    pages.newPage = true;
    Band cols(7);
    Style th = Style().pt(8).b().center().framed().filled();
    cols.text(QRectF(0, 0, c1, 7), QStringLiteral("Désignations"), th);
    cols.text(QRectF(c1, 0, c2, 7), QStringLiteral("Bases Retenues"), th);
    cols.text(QRectF(c1 + c2, 0, c3, 7), QStringLiteral("Taux %"), th);
    cols.text(QRectF(c1 + c2 + c3, 0, c4, 7), QStringLiteral("Retenues"), th);
    pages.header.push_back(std::move(cols));

    Band total(6);
    // Printed only when c.isLastRow() holds, so the Totaux line closes the listing once, with the
    // sum over all rows.
    total.printIf = [](const Context& c) { return c.isLastRow(); };
    total.text(QRectF(0, 0, c1 + c2 + c3, 6), QStringLiteral("Totaux"),
               Style().pt(8.5).b().right().framed());
    total.text(
        QRectF(c1 + c2 + c3, 0, c4, 6),
        [](const Context& c) { return money(c.total(QStringLiteral("RETENUE"))); },
        Style().pt(8.5).b().right().framed());
    pages.footer.push_back(std::move(total));
    Band foot(8);
    // Looks up the page's footer text by the group number and skips the band when no text is
    // stored for it.
    foot.printIf = [](const Context& c) {
        return !c.paramText(QStringLiteral("PIED_%1").arg(c.groupNumber())).isEmpty();
    };
    foot.text(
        QRectF(0, 2, w, 6),
        [](const Context& c) {
            return c.paramText(QStringLiteral("PIED_%1").arg(c.groupNumber()));
        },
        Style().pt(7.5).wrapped().top());
    pages.footer.push_back(std::move(foot));
    r->groups.push_back(std::move(pages));

    Band line(5);
    Style cell = Style().pt(8).top();
    // Detail cells are top-aligned; the label and the rate wrap, and the amounts align right.
    line.cell(QRectF(0, 0, c1, 5), field(QStringLiteral("LIBELLERETENUE")), Style(cell).wrapped());
    line.cell(QRectF(c1, 0, c2, 5), amount(QStringLiteral("BASE")), Style(cell).right());
    line.cell(QRectF(c1 + c2, 0, c3, 5), field(QStringLiteral("LIBELLEPROPORTION")),
              Style(cell).center().wrapped());
    line.cell(QRectF(c1 + c2 + c3, 0, c4, 5), amount(QStringLiteral("RETENUE")),
              Style(cell).right());
    r->detail.push_back(std::move(line));
    addPageFooter(*r);
    return r;
}

// ---- First pages of the annexes -------------------------------------------------------------

std::shared_ptr<const Report> annexFirstPages()
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Premières pages des annexes");
    r->orientation = Orientation::Landscape;
    // No detail select here: one synthetic record per annex carries its title, beneficiary count
    // and texts.
    r->load = [](const db::Database& db, const QVariantMap& params) -> Result<Data> {
        Data d;
        d.params = params;
        VK_TRY(addCompanyIdentity(db, d.params));
        // When annexe is set, only that annex gets a page; when it is unset, all seven print.
        const QVariant only = params.value(QStringLiteral("annexe"));
        for (int a = 1; a <= 7; ++a) {
            if (only.isValid() && only.toInt() != a)
                continue;
            auto f = annexFigures(db, a, params);
            if (!f)
                return f.error();
            Record x;
            x.set(QStringLiteral("ANNEXE"), a);
            x.set(QStringLiteral("TITRE"), QStringLiteral("ANNEXE ") + annexRoman(a));
            // The beneficiary count is formatted with no decimals.
            x.set(QStringLiteral("NOMBRE"), vk::formatAmount(f->count, 0));
            // Description and note lines are joined with newlines for the wrapped text boxes.
            x.set(QStringLiteral("DESCRIPTION"), annexDescription(a).join(u'\n'));
            x.set(QStringLiteral("NOTES"), annexFirstPageNotes(a).join(u'\n'));
            d.rows.push_back(std::move(x));
        }
        return d;
    };
    const double w = r->contentWidth();
    Band top(30);
    top.text(QRectF(w / 2 - 45, 4, 90, 14), field(QStringLiteral("TITRE")),
             Style().pt(22).b().center().framed());
    // Each record starts on a new page, so each annex gets its own first page.
    top.newPageBefore = true;
    r->detail.push_back(std::move(top));
    Band description(20);
    description.text(QRectF(10, 0, w - 20, 20), field(QStringLiteral("DESCRIPTION")),
                     Style().pt(10.5).b().narrow().center().wrapped());
    r->detail.push_back(std::move(description));
    Band identity(58);
    identity.box(QRectF(30, 6, w - 60, 48), 0.3);
    // The label is 70 wide from x 36; the value runs from 106 to 36 short of the right edge.
    const auto row = [&](double y, const QString& label, TextFn value) {
        identity.text(QRectF(36, y, 70, 6), label, Style().pt(10));
        identity.text(QRectF(106, y, w - 142, 6), std::move(value), Style().pt(10).b());
    };
    row(9, QStringLiteral("Personne ou Entreprises Payante:"),
        param(QStringLiteral("RAISON_SOCIALE")));
    row(16, QStringLiteral("Matricule Fiscal"), param(QStringLiteral("MATRICULE")));
    row(23, QStringLiteral("Code TVA"), param(QStringLiteral("TVA")));
    row(30, QStringLiteral("Code Catégorie"), param(QStringLiteral("CATEGORIE")));
    row(37, QStringLiteral("Nombre de Bénéficiaire"), field(QStringLiteral("NOMBRE")));
    // The page count is left as a dotted line to fill in by hand.
    row(44, QStringLiteral("Nombre de Page"),
        fixed(QStringLiteral("..............................")));
    r->detail.push_back(std::move(identity));
    Band notes(10);
    // The notes band is skipped for annexes without first-page notes.
    notes.printIf
        = [](const Context& c) { return !c.row().text(QStringLiteral("NOTES")).isEmpty(); };
    notes.text(QRectF(10, 4, w - 20, 6), field(QStringLiteral("NOTES")),
               Style().pt(8).wrapped().top());
    r->detail.push_back(std::move(notes));
    return r;
}

// ---- Recap page (Arabic cover page of the magnetic filing) -----------------------------------

std::shared_ptr<const Report> recapPage()
{
    // A single 270-high title band laid out right to left: administration heading, year and date,
    // identity, medium, annex grid, attestation and a receipt below a cut line.
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Recap");
    r->load = [](const db::Database& db, const QVariantMap& params) -> Result<Data> {
        Data d;
        d.params = params;
        VK_TRY(addCompanyIdentity(db, d.params));
        VK_TRY(addAnnexFigures(db, d.params));
        // The transmission date is split into day, month and year fields; PrintOptions::params
        // supplies today when none was chosen.
        const QDate day = params.value(QStringLiteral("datedeclaration")).toDate();
        d.params.insert(QStringLiteral("JOUR"), QString::number(day.day()));
        d.params.insert(QStringLiteral("MOIS"), QString::number(day.month()));
        d.params.insert(QStringLiteral("AN"), QString::number(day.year()));
        return d;
    };
    const double w = r->contentWidth();
    // The styles are right-aligned because the page reads right to left; arb is the bold variant
    // used for labels.
    Style ar = Style().pt(9).right();
    Style arb = Style(ar).b();
    Band b(270);
    b.text(QRectF(w - 70, 0, 70, 5), QStringLiteral("الجمهورية التونسية"), arb);
    b.text(QRectF(w - 70, 5, 70, 5), QStringLiteral("وزارة المالية"), arb);
    b.text(QRectF(w - 70, 10, 70, 5), QStringLiteral("الإدارة العامة للأداءات"), arb);
    b.text(
        QRectF(0, 18, w, 8),
        [](const Context& c) {
            return QStringLiteral("تصريح المؤجر لسنة ") + c.paramText(QStringLiteral("exercice"));
        },
        Style().pt(14).b().center());
    b.text(QRectF(w - 60, 30, 60, 6), QStringLiteral("تاريخ الإحالة    اليوم "), ar);
    b.text(QRectF(w - 75, 30, 14, 6), param(QStringLiteral("JOUR")),
           Style().pt(9).b().center().framed());
    b.text(QRectF(w - 95, 30, 18, 6), QStringLiteral("الشهر"), ar);
    b.text(QRectF(w - 110, 30, 14, 6), param(QStringLiteral("MOIS")),
           Style().pt(9).b().center().framed());
    b.text(QRectF(w - 130, 30, 18, 6), param(QStringLiteral("AN")),
           Style().pt(9).b().center().framed());

    // Identity of the declarant, labels on the right.
    b.box(QRectF(0, 40, w, 44));
    // Labels go in the right 70; values are right-aligned in the rest, starting from x 2.
    const auto line = [&](double y, const QString& label, TextFn value) {
        b.text(QRectF(w - 72, y, 70, 6), label, arb);
        b.text(QRectF(2, y, w - 76, 6), std::move(value), Style().pt(9.5).right());
    };
    line(42, QStringLiteral("المعرف الجبائي"), param(QStringLiteral("MATRICULE")));
    line(49, QStringLiteral("رمز الأداء على ") + QStringLiteral("القيمة المضافة"),
         param(QStringLiteral("TVA")));
    line(56, QStringLiteral("رمز الصنف"), param(QStringLiteral("CATEGORIE")));
    line(63, QStringLiteral("الإسم واللقب او الاسم الاجتماعي"), [](const Context& c) {
        return c.paramText(QStringLiteral("RAISON_SOCIALE")).trimmed() + QStringLiteral("  ")
               + c.paramText(QStringLiteral("VILLE")).trimmed();
    });
    line(70, QStringLiteral("العنوان"), param(QStringLiteral("RUE")));
    line(77, QStringLiteral("الترقيم البريدي"), param(QStringLiteral("CODEPOSTAL")));

    // The medium.
    b.text(QRectF(0, 88, w, 6), QStringLiteral("معلومات تتعلق بالحامل"), Style(arb).pt(10));
    b.text(QRectF(w - 40, 95, 40, 6), QStringLiteral("نوعية الحامل "), ar);
    b.text(QRectF(w - 120, 95, 72, 6), QStringLiteral("قرص لنظام القراءة بالليزر"), ar);
    b.box(QRectF(w - 126, 96, 4, 4));
    b.text(QRectF(0, 101, w - 48, 6), QStringLiteral("دعائم مغناطيسية للمعالجة الألية للمعلومات"),
           ar);
    b.box(QRectF(w - 54 - 72, 102, 4, 4));

    // The annexes, annex 1 next to the labels, going left.
    b.text(QRectF(0, 110, w, 6), QStringLiteral("الملاحق"), Style(arb).pt(10));
    // A 46-wide label column on the right, with the remaining width split into seven annex columns
    // starting 117 down.
    const double labelW = 46, colW = (w - labelW) / 7, top = 117;
    Style th = Style().pt(8.5).b().center().framed().filled();
    Style td = Style().pt(8.5).center().framed();
    b.text(QRectF(w - labelW, top, labelW, 7), QStringLiteral("ملحق عدد "), Style(th).right());
    b.text(QRectF(w - labelW, top + 7, labelW, 7), QStringLiteral("الملاحيق المودعة"),
           Style(td).right());
    b.text(QRectF(w - labelW, top + 14, labelW, 7), QStringLiteral("عدد المنتفعين"),
           Style(td).right());
    b.text(QRectF(w - labelW, top + 21, labelW, 10),
           QStringLiteral("المجموع الصافي ") + u'\n' + QStringLiteral("الوارد بالملحق"),
           Style(td).right());
    for (int a = 1; a <= 7; ++a) {
        // Annex a sits a columns left of the labels; w = 190 gives colW ≈ 20.57, annex 1 at x ≈
        // 123.4 and annex 7 at x 0.
        const double x = w - labelW - a * colW;
        b.text(QRectF(x, top, colW, 7), QString::number(a), th);
        b.text(QRectF(x, top + 7, colW, 7), param(QStringLiteral("PRESENT_%1").arg(a)), td);
        b.text(QRectF(x, top + 14, colW, 7), param(QStringLiteral("COUNT_%1").arg(a)), td);
        // Net totals use a smaller, narrow font to fit the column.
        b.text(QRectF(x, top + 21, colW, 10), param(QStringLiteral("NET_%1").arg(a)),
               Style(td).pt(7.5).narrow());
    }
    b.text(QRectF(0, 151, w, 6), QStringLiteral("ضع العلامة (X) في الخانة المناسبة"), ar);
    b.text(QRectF(0, 159, w, 6),
           QStringLiteral("إني الممضي أسفله أشهد بصحة المعلومات المتضمنة بهذا الحامل"), ar);
    b.text(QRectF(0, 166, 80, 6), QStringLiteral("ختم وإمضاء المصرح"), Style(arb).center());

    // Receipt, cut off by the tax office.
    b.line(0, 188, w, 188, 0.15);
    b.text(QRectF(0, 191, w, 7), QStringLiteral("وصل تسليم"), Style().pt(12).b().center());
    // Five receipt kinds, each in a w/5 slot, the first on the right.
    const QStringList kinds
        = {QStringLiteral("وقتي"), QStringLiteral("أولي"), QStringLiteral("تصحيحي أول"),
           QStringLiteral("تصحيحي ثاني"), QStringLiteral("نهائي")};
    for (int i = 0; i < kinds.size(); ++i) {
        // i = 0 gives x = 4w/5 and i = 4 gives x = 0; the box sits 1 in from x and the text 6 in.
        const double x = w - (i + 1) * (w / 5);
        b.text(QRectF(x + 6, 200, w / 5 - 8, 6), kinds[i], ar);
        b.box(QRectF(x + 1, 201, 4, 4));
    }
    b.text(QRectF(0, 210, w, 6),
           QStringLiteral("يشهد رئيس مكتب مراقبة الأداءات ب")
               + QStringLiteral(" ........................................"),
           ar);
    b.text(QRectF(0, 217, w, 6),
           QStringLiteral("أنه تسلم من السيد")
               + QStringLiteral(" ................................................"),
           ar);
    b.text(QRectF(0, 224, w, 12),
           QStringLiteral("حاملا مغناطيسيا يتعلق بتصريح المؤجر لسنة .............. وعلى المصرح "
                          "الاتصال بمكتب مراقبة الأداءات"),
           Style(ar).wrapped());
    b.text(QRectF(0, 236, w, 6),
           QStringLiteral("يوم ...............من شهر ..............لاعلامه بمأل الحامل"), ar);
    b.text(QRectF(w - 30, 246, 30, 6), QStringLiteral("بتاريخ"), arb);
    b.text(QRectF(w - 60, 246, 25, 6), QStringLiteral("اليوم"), ar);
    b.text(QRectF(w - 90, 246, 25, 6), QStringLiteral("الشهر"), ar);
    b.text(QRectF(w - 120, 246, 25, 6), QStringLiteral("السنة"), ar);
    r->title.push_back(std::move(b));
    return r;
}

// ---- Printed recap table --------------------------------------------------------------------

std::shared_ptr<const Report> recapTable()
{
    // Every TABLEAURECAPITULATIF row in ORDRE order, with its zones converted to amounts and rate.
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Tableau récapitulatif");
    // The ZONE1 <> '999' test in the ON clause leaves total rows unmatched, so their DESIGNATION
    // comes back null and is filled in below.
    r->load = companyQuery(
        QStringLiteral("SELECT R.ORDRE, R.ZONE1, R.ZONE2, R.ZONE3, R.ZONE4, T.DESIGNATION "
                       "FROM TABLEAURECAPITULATIF R LEFT JOIN TYPERETENUE T ON "
                       "T.NUMEROTYPE = R.ORDRE AND R.ZONE1 <> '999' ORDER BY R.ORDRE"),
        [](Record& x) {
            x.set(QStringLiteral("MONTANTSBRUT"),
                  zoneAmount(x.text(QStringLiteral("ZONE2")), 1000));
            // ZONE3 holds the rate in hundredths: 1500 gives 15.
            x.set(QStringLiteral("TAUX"), zoneAmount(x.text(QStringLiteral("ZONE3")), 100));
            x.set(QStringLiteral("RETENUES"), zoneAmount(x.text(QStringLiteral("ZONE4")), 1000));
            // Total rows without a designation get a fixed label.
            if (x.text(QStringLiteral("ZONE1")) == u"999"
                && x.text(QStringLiteral("DESIGNATION")).isEmpty())
                x.set(QStringLiteral("DESIGNATION"), QStringLiteral("Total des retenues"));
        });
    // An empty title, so only the name prints with the company block.
    addTitleBlock(*r, QStringLiteral("TABLEAU  RECAPITULATIF"), QString());
    std::vector<Column> cols
        = {textColumn(QStringLiteral("N°"), QStringLiteral("ORDRE"), 5),
           textColumn(QStringLiteral("Libellé Retenue"), QStringLiteral("DESIGNATION"), 45),
           amountColumn(QStringLiteral("Montant"), QStringLiteral("MONTANTSBRUT"), 15),
           rateColumn(QStringLiteral("taux"), QStringLiteral("TAUX"), 7),
           amountColumn(QStringLiteral("Retenue"), QStringLiteral("RETENUES"), 15),
           textColumn(QStringLiteral("Type"), QStringLiteral("ZONE1"), 6)};
    for (Column& c : cols)
        c.total.clear();  // the recap carries its own total row
    cols[0].number = true;
    addTable(*r, cols, TableOptions{7.5, 7.5, 4.5, 6, false, QString()});
    addPageFooter(*r);
    return r;
}

} // namespace vk::reports

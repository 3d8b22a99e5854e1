// Certificates: the employee tax certificate (two copies a page) and the withholding
// certificates of the supplier journal and of the withholdings suffered from clients.

#include "annex_texts.h"
#include "common.h"
#include "documents.h"

#include <cmath>

namespace vk::reports {

using namespace docs;

namespace {

// ---- Employee tax certificate ----------------------------------------------------------------

Band employeeCopy(double width, const QString& signatureSuffix, bool cutLine)
{
    // One copy of the certificate, as a band 138 units high. The ministry lines take the left 60
    // units and the title is centred in the remaining w - 60.
    const double w = width;
    Band b(138);
    Style head = Style().pt(7.5).b();
    b.text(QRectF(0, 0, 60, 3.5), QStringLiteral("REPUBLIQUE TUNISIENNE"), head);
    b.text(QRectF(0, 3.5, 60, 3.5), QStringLiteral("MINISTERE DES FINANCES"), head);
    b.text(QRectF(0, 7, 60, 3.5), QStringLiteral("DIRECTION GENERALE"), head);
    b.text(QRectF(0, 10.5, 60, 3.5), QStringLiteral("DU CONTROLE FISCAL"), head);
    Style title = Style().pt(9).b().center();
    b.text(QRectF(60, 0, w - 60, 4.5),
           QStringLiteral("CERTIFICAT DE RETENUE D'IMPOT SUR LE REVENU AU TITRE"), title);
    b.text(QRectF(60, 4.5, w - 60, 4.5),
           QStringLiteral("DES TRAITEMENTS, SALAIRES, PENSIONS ET RENTES VIAGERES"), title);
    // The year in the third title line is read from the "exercice" parameter when the band is
    // printed.
    b.text(
        QRectF(60, 9, w - 60, 4.5),
        [](const Context& c) {
            return QStringLiteral("RETENUES EFFECTUEES DURANT L'ANNEE ")
                   + c.paramText(QStringLiteral("exercice"));
        },
        title);

    // Draws a label of width lw and a bold value of width vw beside it, both 5 high. The lambda
    // captures b by reference, so it is only used while this band is being built.
    const auto labelled
        = [&](double x, double y, double lw, double vw, const QString& label, TextFn value) {
              b.text(QRectF(x, y, lw, 5), label, Style().pt(7.5));
              b.text(QRectF(x + lw, y, vw, 5), std::move(value), Style().pt(8.5).b());
          };
    // Section A is a box from 17 to 39 that holds three lines at 22.5, 27.5 and 32.5. These lines
    // show report parameters for the company, not row fields.
    b.box(QRectF(0, 17, w, 22));
    b.text(QRectF(2, 17.5, w - 4, 5), QStringLiteral("A- EMPLOYEUR OU ORGANISME PAYEUR"),
           Style().pt(8.5).b());
    labelled(2, 22.5, 55, w - 59, QStringLiteral("IDENTIFIANT"), param(QStringLiteral("code")));
    labelled(2, 27.5, 55, w - 59, QStringLiteral("NOM PRENOM OU RAISON SOCIALE"),
             param(QStringLiteral("RAISON_SOCIALE")));
    labelled(2, 32.5, 55, w - 59, QStringLiteral("ADRESSE"), param(QStringLiteral("RUE")));

    // Section B takes the beneficiary from the row's fields, including the PERIODE and
    // SITUATIONFAMILIALE values that the loader derives.
    b.box(QRectF(0, 41, w, 37));
    b.text(QRectF(2, 41.5, w - 4, 5), QStringLiteral("B- IDENTITE DU BENEFICIAIRE"),
           Style().pt(8.5).b());
    labelled(2, 46.5, 40, w - 44, QStringLiteral("NOM PRENOM "),
             field(QStringLiteral("NOMPRENOM")));
    labelled(2, 51.5, 40, w - 44, QStringLiteral("ADRESSE"), field(QStringLiteral("ADRESSE")));
    labelled(2, 56.5, 40, w - 44, QStringLiteral("EMPLOI OCCUPE"),
             field(QStringLiteral("EMPLOIOCCUPE")));
    labelled(2, 61.5, 40, 50, QStringLiteral("CIN"),
             field(QStringLiteral("IDENTIFIANTBENEFICIAIRE")));
    // The right-hand pair starts at 95. Its value width, w - 137, makes it end at 95 + 40 + w -
    // 137 = w - 2, the same right edge as the full-width lines.
    labelled(95, 61.5, 40, w - 137, QStringLiteral("SITUATION FAMILIALE"),
             field(QStringLiteral("SITUATIONFAMILIALE")));
    labelled(2, 66.5, 40, 50, QStringLiteral("NOMBRE D'ENFANT"), field(QStringLiteral("ENFANT")));
    labelled(95, 66.5, 40, 12, QStringLiteral("PERIODE DE TRAVAIL"),
             field(QStringLiteral("PERIODE")));
    // "MOIS" starts at 147, which is 95 + 40 + 12, right after the 12-unit PERIODE value.
    b.text(QRectF(147, 66.5, 20, 5), QStringLiteral("MOIS"), Style().pt(7.5));

    // headers and columns are parallel lists: header i is printed above the amount of columns[i].
    // REVENUSNETS is not a table column and is computed in the loader.
    const QStringList headers
        = {QStringLiteral("REVENUS IMPOSABLES"), QStringLiteral("AVANTAGES . NATURE"),
           QStringLiteral("REVENU REINVESTI"),   QStringLiteral("RETENUES D'IMPOT"),
           QStringLiteral("RETENUES C.S.S"),     QStringLiteral("REVENUS NETS ")};
    const QStringList columns
        = {QStringLiteral("REVENUIMPOSABLE"),       QStringLiteral("AVANTAGENATURE"),
           QStringLiteral("REVENUREINVESTI"),       QStringLiteral("RETENUEOPERES"),
           QStringLiteral("RETENUECONJONCTURELLE"), QStringLiteral("REVENUSNETS")};
    // Six equal columns span the full width. For example, a width of 190 gives about 31.67 units
    // each.
    const double cw = w / 6;
    for (int i = 0; i < 6; ++i) {
        b.text(QRectF(i * cw, 81, cw, 7), headers[i], Style().pt(7).b().center().framed().filled());
        b.text(QRectF(i * cw, 88, cw, 7), amount(columns[i]), Style().pt(8.5).right().framed());
    }
    b.text(
        QRectF(0, 98, w, 9),
        QStringLiteral("Je soussigné(e), certifie exacts et sincères les renseignemants figurants "
                       "sur le présent certificat et m'expose aux sanctions prévues par la loi "
                       "pour toute inexactitude."),
        Style().pt(7.5).wrapped().top());
    b.text(QRectF(w - 80, 109, 80, 4.5), QStringLiteral("Cachet et Signature de l'Employeur"),
           Style().pt(8).b().center());
    b.text(QRectF(w - 80, 113.5, 80, 4.5), signatureSuffix, Style().pt(8).b().center());
    // The cut line at 134 lies inside the 138-high band. Only the first copy draws it, which marks
    // where the two copies on a page separate.
    if (cutLine)
        b.line(0, 134, w, 134, 0.1);
    return b;
}

} // namespace

std::shared_ptr<const Report> employeeTaxCertificates()
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Certificat de retenue d'impôt");
    r->margins = QMarginsF(10, 8, 10, 8);
    // NUMEROORDRE is filtered with BETWEEN, so both :premier and :dernier are included. The
    // callback that follows adds derived fields to each record.
    Loader rows = companyQuery(
        QStringLiteral("SELECT NUMEROORDRE, NOMPRENOM, ENFANT, EMPLOIOCCUPE, ADRESSE, ETATCIVIL, "
                       "IDENTIFIANTBENEFICIAIRE, DATEDEBUT, DATEFIN, REVENUIMPOSABLE, "
                       "AVANTAGENATURE, TOTALREVENU, REVENUREINVESTI, RETENUEOPERES, MONTANTNET, "
                       "NBJOURS, RETENUECONJONCTURELLE, RETENUES20 FROM %1 "
                       "WHERE CODESOCIETE = :code AND EXERCICE = :exercice AND NUMEROORDRE "
                       "BETWEEN :premier AND :dernier ORDER BY NUMEROORDRE")
            .arg(annexTable(1)),
        [](Record& x) {
            const QDate from = x.date(QStringLiteral("DATEDEBUT"));
            const QDate to = x.date(QStringLiteral("DATEFIN"));
            // PERIODE is the number of days between the two dates divided by 30 and rounded. For
            // example, 1 January to 31 December is 364 days, 364 / 30 = 12.13, giving 12. If
            // either date is invalid, PERIODE is left unset.
            if (from.isValid() && to.isValid())
                x.set(QStringLiteral("PERIODE"),
                      QString::number(std::lround(double(from.daysTo(to)) / 30.0)));
            static const QStringList states
                = {QStringLiteral("Célibataire"), QStringLiteral("Marié"),
                   QStringLiteral("Divorcé"), QStringLiteral("Veuf")};
            // toInt gives 0 for a blank or non-numeric ETATCIVIL. That value, and any code outside
            // 1 to 4, gives an empty situation.
            const int state = x.text(QStringLiteral("ETATCIVIL")).toInt();
            x.set(QStringLiteral("SITUATIONFAMILIALE"),
                  state >= 1 && state <= 4 ? states[state - 1] : QString());
            // The net amount is taxable income minus the tax withheld and the CSS. For example,
            // 12000 - 1500 - 60 = 10440. The table's MONTANTNET and TOTALREVENU are not used for
            // it.
            x.set(QStringLiteral("REVENUSNETS"),
                  x.number(QStringLiteral("REVENUIMPOSABLE"))
                      - x.number(QStringLiteral("RETENUEOPERES"))
                      - x.number(QStringLiteral("RETENUECONJONCTURELLE")));
        });
    // A range without any row has nothing to certify: say so rather than print a blank page.
    r->load = [rows](const db::Database& db, const QVariantMap& params) -> Result<Data> {
        auto data = rows(db, params);
        // A query error passes through unchanged. Only a successful but empty result is turned
        // into this error.
        if (data && data->rows.empty())
            return Error::of(QStringLiteral("Aucune ligne de l'annexe I dans la plage de "
                                            "numéros demandée."));
        return data;
    };
    // Each row is printed with both detail bands, giving two copies. The copies differ only in the
    // signature suffix and in the cut line, which only the first copy draws.
    r->detail.push_back(employeeCopy(r->contentWidth(), QStringLiteral("ou du Débirenter"), true));
    r->detail.push_back(
        employeeCopy(r->contentWidth(), QStringLiteral("ou du Débirentier"), false));
    return r;
}

namespace {

// ---- Withholding certificates ----------------------------------------------------------------

struct CertificateTexts {
    QString republic;
    QString ministry;
    QString title;
    QString retainedHeader;
    // When true, the identification comes from identification(c). When false, MATRICULE, CATEGORIE
    // and ETABSECONDAIRE are joined with nothing between them.
    bool identificationWithSlashes = true;
    QString attestation;
    bool companyTown = true;  // "Fait à" names the company's town
};

// Builds the layout shared by the supplier and client certificates. The group, keyed on NUMERO
// with newPage set, starts each certificate on a new page with the heading and table header. Each
// row is a detail line, and the page footer carries the totals and the beneficiary. The caller
// still has to set load.
std::shared_ptr<Report> certificate(const CertificateTexts& t)
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Certificat de Retenue à la Source");
    const double w = r->contentWidth();
    Group one;
    one.key = [](const Record& x) { return x.text(QStringLiteral("NUMERO")); };
    one.newPage = true;

    Band head(62);
    head.text(QRectF(0, 0, 80, 4.5), t.republic, Style().pt(8.5).b());
    head.text(QRectF(0, 4.5, 80, 4.5), t.ministry, Style().pt(8.5).b());
    head.text(QRectF(0, 14, w, 8), t.title, Style().pt(14).b().center());
    head.box(QRectF(0, 25, w, 24));
    head.text(QRectF(2, 25.5, 60, 5), QStringLiteral("Organisme Payeur"), Style().pt(9).b());
    const auto labelled = [&](double y, const QString& label, TextFn value) {
        head.text(QRectF(4, y, 45, 5), label, Style().pt(8.5));
        head.text(QRectF(49, y, w - 53, 5), std::move(value), Style().pt(8.5).b());
    };
    labelled(31, QStringLiteral("Nom ou Raison Sociale"), param(QStringLiteral("RAISON_SOCIALE")));
    labelled(36, QStringLiteral("Adresse"), [](const Context& c) {
        return c.paramText(QStringLiteral("RUE")) + QStringLiteral("  ")
               + c.paramText(QStringLiteral("VILLE"));
    });
    // The flag is copied so that the lambda captures a bool by value. The CertificateTexts
    // reference t is only valid for the duration of this call.
    const bool slashes = t.identificationWithSlashes;
    labelled(41, QStringLiteral("Identification Fiscale"), [slashes](const Context& c) {
        if (slashes)
            return identification(c);
        return c.paramText(QStringLiteral("MATRICULE")) + c.paramText(QStringLiteral("CATEGORIE"))
               + c.paramText(QStringLiteral("ETABSECONDAIRE"));
    });
    head.text(QRectF(0, 51, w, 5), QStringLiteral("Détails des Retenues"), Style().pt(9.5).b());
    // The label column takes 40% of the width and the four amount columns share the rest. For
    // example, w = 190 gives c1 = 76 and cn = 28.5.
    const double c1 = w * 0.40, cn = (w - c1) / 4;
    Style th = Style().pt(8).b().center().framed().filled();
    head.text(QRectF(0, 56, c1, 6), QStringLiteral("Libellé des Retenues"), th);
    head.text(QRectF(c1, 56, cn, 6), QStringLiteral("Montant Bruts"), th);
    head.text(QRectF(c1 + cn, 56, cn, 6), QStringLiteral("Taux%"), th);
    head.text(QRectF(c1 + 2 * cn, 56, cn, 6), t.retainedHeader, th);
    head.text(QRectF(c1 + 3 * cn, 56, cn, 6), QStringLiteral("Montant Nets"), th);
    one.header.push_back(std::move(head));
    r->groups.push_back(std::move(one));

    Band line(5);
    // With the supplier query's LEFT JOIN, a certificate without lines comes back as one row whose
    // LIGNE is null. That row prints the header and footer but no detail line.
    line.printIf = [](const Context& c) { return !c.row().isNull(QStringLiteral("LIGNE")); };
    Style cell = Style().pt(8.5).top();
    line.cell(QRectF(0, 0, c1, 5), field(QStringLiteral("LIBELLERETENUE")), Style(cell).wrapped());
    line.cell(QRectF(c1, 0, cn, 5), amount(QStringLiteral("MONTANTBRUT")), Style(cell).right());
    line.cell(QRectF(c1 + cn, 0, cn, 5), rate(QStringLiteral("TAUX")), Style(cell).right());
    line.cell(QRectF(c1 + 2 * cn, 0, cn, 5), amount(QStringLiteral("MONTANTRETENUE")),
              Style(cell).right());
    // Net per line is gross minus withheld. For example, 1000 - 15 = 985.
    line.cell(QRectF(c1 + 3 * cn, 0, cn, 5), amountOf([](const Record& x) {
                  return x.number(QStringLiteral("MONTANTBRUT"))
                         - x.number(QStringLiteral("MONTANTRETENUE"));
              }),
              Style(cell).right());
    r->detail.push_back(std::move(line));

    // The foot carries the certificate's own totals and its beneficiary.
    Band foot(86);
    Style tot = Style().pt(8.5).b().right().framed();
    foot.text(QRectF(0, 0, c1, 6), QStringLiteral("Totaux"), tot);
    // The totals come from the MONTANTTOTAL and TOTALRETENUE columns of the loaded row and are not
    // summed from the detail lines.
    foot.text(QRectF(c1, 0, cn, 6), amount(QStringLiteral("MONTANTTOTAL")), tot);
    foot.text(QRectF(c1 + cn, 0, cn, 6), QString(), tot);
    foot.text(QRectF(c1 + 2 * cn, 0, cn, 6), amount(QStringLiteral("TOTALRETENUE")), tot);
    foot.text(
        QRectF(c1 + 3 * cn, 0, cn, 6),
        [](const Context& c) {
            // A row without MONTANTTOTAL leaves the net total blank instead of printing a negative
            // or zero amount.
            if (c.row().isNull(QStringLiteral("MONTANTTOTAL")))
                return QString();
            return money(c.row().number(QStringLiteral("MONTANTTOTAL"))
                         - c.row().number(QStringLiteral("TOTALRETENUE")));
        },
        tot);
    foot.text(QRectF(0, 8, 30, 5), QStringLiteral("Retenues/Fres:"), Style().pt(8.5).b());
    foot.text(QRectF(30, 8, w - 30, 5), field(QStringLiteral("LISTEFACTURE")), Style().pt(8.5));
    foot.box(QRectF(0, 15, w, 31));
    foot.text(QRectF(2, 15.5, 60, 5), QStringLiteral("Bénéficiaire"), Style().pt(9).b());
    // Each beneficiary field gets its own height, and each one starts where the previous ends:
    // 20.5 + 11.5 = 32, then 32 + 8 = 40.5, and the last ends at 45.5, inside the box that ends at
    // 46.
    const auto ben = [&](double y, double h, const QString& label, const QString& column) {
        foot.text(QRectF(4, y, 45, 5), label, Style().pt(8.5).top());
        // A long name or address wraps on the lines kept for it rather than being cut.
        foot.text(QRectF(49, y, w - 53, h), field(column),
                  Style().pt(8.5).b().top().wrappedInPlace());
    };
    ben(20.5, 11.5, QStringLiteral("Raison Sociale"), QStringLiteral("NOMBENEFICIARE"));
    ben(32, 8, QStringLiteral("Adresse"), QStringLiteral("ADRESSE"));
    ben(40.5, 5, QStringLiteral("Identification Fiscale"), QStringLiteral("IDENTIFIANT"));
    const bool town = t.companyTown;
    foot.text(
        QRectF(0, 48, w, 5),
        [town](const Context& c) {
            // Without the company's town, a dotted blank is printed so the place can be filled in
            // by hand.
            const QString place = town ? c.paramText(QStringLiteral("VILLE"))
                                       : QStringLiteral("...................");
            return QStringLiteral("Fait à ") + place + QStringLiteral(", le ")
                   + dateText(c.row().date(QStringLiteral("DATERETENUE")));
        },
        Style().pt(8.5));
    foot.text(QRectF(0, 54, w / 2, 5), QStringLiteral("Cachet & Signature de l'Organisme Payeur"),
              Style().pt(8.5).b().center());
    foot.text(QRectF(w / 2, 54, w / 2, 5), QStringLiteral("Cachet & Signature du bénéficiaire"),
              Style().pt(8.5).b().center());
    // The attestation sentence continues on the next line, so both lines must be changed together.
    foot.text(QRectF(0, 74, w, 4.5), t.attestation, Style().pt(7.5));
    foot.text(QRectF(0, 78.5, w, 4.5), QStringLiteral("par la loi pour toute inexactitude"),
              Style().pt(7.5));
    r->pageFooter.push_back(std::move(foot));
    return r;
}

// The rows of one certificate (by number) or of every certificate of a period; fails when
// there is none, rather than printing an empty certificate.
Loader certificateLoader(const QString& select, const QString& numberFilter,
                         const QString& periodFilter, const QString& order)
{
    // The SQL fragments are captured by value, so the loader outlives the arguments.
    return [=](const db::Database& db, const QVariantMap& params) -> Result<Data> {
        // When both a number and a period are given, the number takes priority.
        const bool one = params.contains(QStringLiteral("numero"));
        if (!one
            && !(params.contains(QStringLiteral("du")) && params.contains(QStringLiteral("au"))))
            return Error::of(QStringLiteral("Indiquez le numéro du certificat (--numero) ou la "
                                            "période (--du et --au)."));
        // The period filter includes :du and excludes :aulendemain.
        auto load = companyQuery(select + (one ? numberFilter : periodFilter) + order);
        auto data = load(db, params);
        if (!data)
            return data.error();
        if (data->rows.empty())
            return Error::of(one ? QStringLiteral("Certificat n° %1 introuvable pour la société "
                                                  "%2, exercice %3.")
                                       .arg(params.value(QStringLiteral("numero")).toString(),
                                            params.value(QStringLiteral("code")).toString(),
                                            params.value(QStringLiteral("exercice")).toString())
                                 : QStringLiteral("Aucun certificat dans la période."));
        return data;
    };
}

} // namespace

std::shared_ptr<const Report> supplierCertificates()
{
    CertificateTexts t;
    t.republic = QStringLiteral("République Tunisiènne");
    t.ministry = QStringLiteral("Ministère des Finances");
    t.title = QStringLiteral("CERTIFICAT DE RETENUE A LA SOURCE");
    t.retainedHeader = QStringLiteral("Montants Ret.");
    t.attestation = QStringLiteral("Je soussigné, certifie exacts les renseignements figurant sur "
                                   "le présent certificat et m'expose aux sanctions prévues");
    auto r = certificate(t);
    // Each certificate is a header row in RTENUEALASOURCERECAP joined to its lines. The header's
    // amounts are aliased as the totals, so every line row repeats them. Because each number has
    // one header date, the ordering keeps the rows of one number together for the group.
    r->load = certificateLoader(
        QStringLiteral("SELECT R.NUMERO, R.DATERETENUE, R.TYPEIDENTIFIANT, R.IDENTIFIANT, "
                       "R.NOMBENEFICIARE, R.ADRESSE, R.ACTIVITE, R.MONTANTBRUT AS MONTANTTOTAL, "
                       "R.MONTANTRETENUE AS TOTALRETENUE, R.CODE, R.PHYSIQUEMORALE, "
                       "R.DATEDECLARATION, R.EXERCICE, R.CODESOCIETE, L.TYPERETENUE AS LIGNE, "
                       "L.TYPERETENUE, L.MONTANTBRUT, L.TAUX, L.LIBELLERETENUE, "
                       "L.MONTANTRETENUE, L.LISTEFACTURE FROM RTENUEALASOURCERECAP R "
                       "LEFT JOIN RTENUEALASOURCE L ON L.CODESOCIETE = R.CODESOCIETE AND "
                       "L.EXERCICE = R.EXERCICE AND L.NUMERO = R.NUMERO "
                       "WHERE R.CODESOCIETE = :code AND R.EXERCICE = :exercice "),
        QStringLiteral("AND R.NUMERO = :numero "),
        QStringLiteral("AND R.DATERETENUE >= :du AND R.DATERETENUE < :aulendemain "),
        QStringLiteral("ORDER BY R.DATERETENUE, R.NUMERO, L.TYPERETENUE"));
    return r;
}

std::shared_ptr<const Report> clientCertificates()
{
    CertificateTexts t;
    t.republic = QStringLiteral("République Tunisiènne");
    t.ministry = QStringLiteral("Ministère des Finances");
    t.title = QStringLiteral("Certificat de Retenue à la Source");
    t.retainedHeader = QStringLiteral("Montants Retenues");
    t.identificationWithSlashes = false;
    t.companyTown = false;
    t.attestation = QStringLiteral("Je soussigné, certifie axacts les renseignements figurant sur "
                                   "le présent certificat et m'expose aux sanctions prévues");
    // Client certificates identify the payer without slashes and leave the "Fait à" place blank.
    auto r = certificate(t);
    // One row is one withholding and one certificate: its totals are its own amounts.
    r->load = certificateLoader(
        QStringLiteral("SELECT NUMERO, DATERETENUE, IDENTIFIANT, NOMBENEFICIARE, ADRESSE, "
                       "LIBELLERETENUE, MONTANTBRUT, TAUX, MONTANTRETENUE, LISTEFACTURE, "
                       "NUMERO AS LIGNE, MONTANTBRUT AS MONTANTTOTAL, "
                       "MONTANTRETENUE AS TOTALRETENUE FROM RETENUECLIENT "
                       "WHERE CODESOCIETE = :code AND EXERCICE = :exercice "),
        QStringLiteral("AND NUMERO = :numero "),
        QStringLiteral("AND DATERETENUE >= :du AND DATERETENUE < :aulendemain "),
        QStringLiteral("ORDER BY DATERETENUE, NUMERO"));
    return r;
}

} // namespace vk::reports

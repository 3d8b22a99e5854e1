// What the TEJ platform's schemas refuse, found before anything is written.

#include "tej_declaration.h"
#include "tej_format.h"

#include "formats.h"

#include <QRegularExpression>

#include <cmath>

namespace vk::monthly {

namespace {

// The guillemets keep an empty or space-padded value visible in the message.
QString quoted(const QString& value) { return QStringLiteral("« %1 »").arg(value); }

// An empty optional, which is a null or unparsable cell, fails like any value other than 0 or 1,
// so a missing flag gets the same message as a wrong one.
bool isFlag(const std::optional<int>& v) { return v && (*v == 0 || *v == 1); }

// Twelve integer digits and three decimals, fifteen digits in all, applied below to absolute
// values.
constexpr double kLargestFigure = 999'999'999'999.999;

// Collects every problem rather than stopping at the first, so one run lists them all. add is for
// declaration-level messages. field prefixes m_where, which certificate() and its operation loop
// set.
class Checker {
public:
    QStringList problems;

    void declaration(const TejDeclaration& d)
    {
        // The loader sets declarantId to the first 8 characters, and taxIdentifier returns it
        // unchanged only if it is 7 digits and an uppercase letter. "1234567AM000" passes;
        // "1234567aM000" fails because taxIdentifier upper-cases its result, which then differs.
        if (d.companyCode.size() != 12 || tej::taxIdentifier(d.declarantId) != d.declarantId)
            add(QStringLiteral("Déclarant : le code société %1 ne commence pas par un matricule "
                               "fiscal de 7 chiffres et une lettre.")
                    .arg(quoted(d.companyCode)));
        if (d.exercise < 2000 || d.exercise > 2099)
            add(QStringLiteral("Déclaration : l'exercice %1 n'est pas une année de dépôt "
                               "acceptée (2000 à 2099).")
                    .arg(d.exercise));
        if (d.month < 1 || d.month > 12)
            add(QStringLiteral("Déclaration : le mois (MOIS) %1 doit être compris entre 1 et 12.")
                    .arg(d.month));
        if (d.act != 0 && d.act != 1)
            add(QStringLiteral("Déclaration : le code acte (CODEACTE) %1 doit valoir 0 (dépôt "
                               "initial) ou 1 (rectificatif).")
                    .arg(d.act));
        // Certificates are checked before cancellations, so messages come in that order; a
        // cancellation only needs a reference.
        for (const TejCertificate& c : d.certificates)
            certificate(c);
        for (const TejCancellation& c : d.cancellations)
            if (c.reference.isEmpty())
                add(QStringLiteral("Annulation de la ligne %1 de la déclaration n° %2 : la "
                                   "référence du certificat (REFERENCECERTIFICAT) est vide.")
                        .arg(c.line)
                        .arg(c.declaration));
    }

private:
    // Prefix such as "Ligne 3 (réf. R1), opération 2"; meaningful only while certificate() runs.
    QString m_where;

    void add(const QString& text) { problems << text; }
    void field(const QString& text) { problems << m_where + QStringLiteral(" : ") + text; }

    void certificate(const TejCertificate& c)
    {
        m_where = QStringLiteral("Ligne %1").arg(c.line);
        // Without a reference the line is named by its number alone, and the missing reference is
        // reported below.
        if (!c.reference.isEmpty())
            m_where += QStringLiteral(" (réf. %1)").arg(c.reference);
        if (!isFlag(c.kind))
            field(QStringLiteral("le type de certificat (TYPEDECLARATION) doit valoir 1 (ajout) "
                                 "ou 0 (modification)."));
        beneficiary(c);
        if (!isFlag(c.resident))
            field(QStringLiteral("l'indicateur de résidence (RESIDENT) doit valoir 1 ou 0."));
        if (c.name.isEmpty())
            field(QStringLiteral("le nom ou la raison sociale (NOMRAISON) est vide."));
        static const QRegularExpression mail(
            QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
        if (c.email.isEmpty())
            field(QStringLiteral("l'adresse e-mail (EMAIL) est vide ; la plateforme l'exige."));
        else if (!mail.match(c.email).hasMatch())
            field(QStringLiteral("l'adresse e-mail (EMAIL) %1 n'est pas valide.")
                      .arg(quoted(c.email)));
        // dateOf turns a null cell into an invalid date, which is reported here as empty.
        if (!c.paymentDate.isValid())
            field(QStringLiteral("la date de paiement (DATEPAYEMENT) est vide."));
        else if (c.paymentDate.year() < 1900 || c.paymentDate.year() > 2099)
            field(QStringLiteral("la date de paiement (DATEPAYEMENT) %1 est hors des années "
                                 "1900 à 2099.")
                      .arg(tej::dateText(c.paymentDate)));
        if (c.reference.isEmpty())
            field(QStringLiteral("la référence du certificat (REFERENCECERTIFICAT) est vide."));
        if (c.operations.empty())
            field(QStringLiteral("le certificat n'a aucune opération."));
        // Each operation's prefix is built from the certificate's saved prefix, so "opération 2"
        // replaces "opération 1" instead of being appended to it; the prefix is restored
        // afterwards.
        const QString where = m_where;
        for (const TejOperation& op : c.operations) {
            m_where = where + QStringLiteral(", opération %1").arg(op.number);
            operation(op);
        }
        m_where = where;
    }

    void beneficiary(const TejCertificate& c)
    {
        // A missing kind becomes 0 and is refused. The early return skips every check that depends
        // on the kind.
        const int kind = c.idKind.value_or(0);
        if (kind < 1 || kind > 5) {
            field(QStringLiteral("le type d'identifiant (TYPEIDBENEFICIAIRE) doit être compris "
                                 "entre 1 et 5."));
            return;
        }
        static const QRegularExpression cin(QStringLiteral("^\\d{8}$"));
        // Kind 1 needs a tax identifier and kind 2 eight digits. Kinds 3 to 5 only need something
        // non-empty.
        if (c.identifier.isEmpty())
            field(QStringLiteral("l'identifiant (IDENTIFIANT) est vide."));
        else if (kind == 1 && tej::taxIdentifier(c.identifier).isEmpty())
            field(QStringLiteral("l'identifiant (IDENTIFIANT) %1 n'est pas un matricule fiscal "
                                 "(7 chiffres et une lettre, par exemple 1234567A).")
                      .arg(quoted(c.identifier)));
        else if (kind == 2 && !cin.match(c.identifier).hasMatch())
            field(QStringLiteral("l'identifiant (IDENTIFIANT) %1 n'est pas un numéro de CIN "
                                 "(8 chiffres).")
                      .arg(quoted(c.identifier)));
        // Only kinds 1 and 5 carry a category; the loader has already upper-cased it, so "pp"
        // counts as "PP".
        if ((kind == 1 || kind == 5) && c.category != QLatin1String("PP")
            && c.category != QLatin1String("PM"))
            field(QStringLiteral("la catégorie (CATEGORIE) %1 doit être PP ou PM.")
                      .arg(quoted(c.category)));
        // Kinds 2 to 4 need a birth date with a four-digit year.
        if (kind >= 2 && kind <= 4) {
            if (!c.birthDate.isValid())
                field(QStringLiteral("la date de naissance (DATENAISSANCE) est vide."));
            else if (c.birthDate.year() < 1000 || c.birthDate.year() > 2999)
                field(QStringLiteral("la date de naissance (DATENAISSANCE) %1 n'est pas valide.")
                          .arg(tej::dateText(c.birthDate)));
        }
        // Kinds 3 to 5 need a code from the country catalogue. An empty code gets its own message.
        if (kind >= 3 && !tej::countryCodes().contains(c.country))
            field(c.country.isEmpty()
                      ? QStringLiteral("le code pays (CODEPAYS) est vide.")
                      : QStringLiteral("le code pays (CODEPAYS) %1 n'est pas dans la liste des "
                                       "pays de la plateforme (la Tunisie n'y figure pas).")
                            .arg(quoted(c.country)));
    }

    void operation(const TejOperation& op)
    {
        // A missing year and a year out of range get different messages.
        if (!op.invoiceYear)
            field(QStringLiteral("l'année de facture (ANNEEFACTURE) est vide."));
        else if (*op.invoiceYear < 2000 || *op.invoiceYear > 2099)
            field(QStringLiteral("l'année de facture (ANNEEFACTURE) %1 doit être comprise entre "
                                 "2000 et 2099.")
                      .arg(*op.invoiceYear));
        if (!isFlag(op.cnpc))
            field(QStringLiteral("l'indicateur CNPC (TYPECNCP) doit valoir 1 ou 0."));
        if (!isFlag(op.borneByPayer))
            field(QStringLiteral("la prise en charge (PRISENECHARGE) doit valoir 1 ou 0."));
        if (op.code.isEmpty())
            field(QStringLiteral("le code d'opération (TYPERS) est vide."));
        else if (!tej::operationCodes().contains(op.code))
            field(QStringLiteral("le code d'opération (TYPERS) %1 n'est pas dans la liste des "
                                 "opérations de la plateforme.")
                      .arg(quoted(op.code)));
        // The lambda reports through field, so each message carries the operation's prefix. 'g'
        // with 15 digits shows a value such as 12.345 in full.
        const auto rate = [&](double value, const char* label) {
            if (!tej::isSchemaRate(value))
                field(QStringLiteral("le %1 %2 doit être compris entre 0 et 100 avec deux "
                                     "décimales au plus.")
                          .arg(QString::fromUtf8(label))
                          .arg(value, 0, 'g', 15));
        };
        // 19.5 passes, while 12.345 or 100.01 is refused.
        rate(op.tauxRS, "taux RS (TAUXRS)");
        rate(op.tauxTVA, "taux de TVA (TAUXTVA)");
        // Written in millimes (or cents) on integers, summed into the totals: a value that
        // is not a number or beyond 15 digits would come out as garbage.
        const auto figure = [&](double value, const char* label) {
            if (!std::isfinite(value) || std::fabs(value) > kLargestFigure)
                field(QStringLiteral("%1 %2 n'est pas une valeur que le fichier peut porter "
                                     "(au plus 999 999 999 999,999 en valeur absolue).")
                          .arg(QString::fromUtf8(label))
                          .arg(value, 0, 'g', 15));
        };
        figure(op.montantHT, "le montant hors taxes (MONTANTHT)");
        figure(op.montantTVA, "le montant de TVA (MONTANTTVA)");
        figure(op.montantTTC, "le montant TTC (MONTANTTTC)");
        figure(op.montantRS, "le montant RS (MONTANTRS)");
        figure(op.montantNetServi, "le montant net servi (MONTANTNETSERVI)");
        // Tax figures are checked only when a code names the tax. Without a code, any amount that
        // rounds to a millime or rate that rounds to a hundredth is refused, and value_or(1) makes
        // a failed rounding count as non-zero. A rate of 0.004 rounds to 0 and passes.
        if (op.hasAdditionalTax()) {
            figure(op.taxRate, "le taux de la taxe additionnelle (TAUXTAXEADD)");
            figure(op.taxAmount, "le montant de la taxe additionnelle (MONTANTTAXE)");
        } else if (domain::millimesOf(op.taxAmount).value_or(1) != 0
                   || domain::roundToUnits(op.taxRate, 2).value_or(1) != 0) {
            // The file names each tax by its code: without one the tax would leave the file
            // while the net servi still has it taken off.
            field(QStringLiteral("la taxe additionnelle (montant %1, taux %2) n'a pas de code "
                                 "(CODETAXEADD) : choisissez la taxe dans la liste.")
                      .arg(formatAmount(op.taxAmount), formatAmount(op.taxRate, 2)));
        }
        // Figures in currency are checked only for a code other than empty or TND.
        if (op.hasForeignCurrency()) {
            figure(op.exchangeRate, "le taux de change (TAUXDECHANGE)");
            figure(op.montantRSDevise, "le montant RS en devise (MONTANTRSDEVISE)");
            figure(op.montantTTCDevise, "le montant TTC en devise (MONTANTTTCDEVISE)");
            figure(op.montantNetDevise, "le montant net en devise (MONTANTNETDEVISE)");
        }
        // TND never reaches the catalogue lookup, because hasForeignCurrency excludes it.
        if (op.hasForeignCurrency() && !tej::currencyCodes().contains(op.currency))
            field(QStringLiteral("le code devise (CODEDEVISE) %1 n'est pas dans la liste des "
                                 "devises de la plateforme.")
                      .arg(quoted(op.currency)));
    }
};

} // namespace

// A new Checker per call, so no prefix or problem carries over between declarations.
QStringList checkTejDeclaration(const TejDeclaration& declaration)
{
    Checker checker;
    checker.declaration(declaration);
    return checker.problems;
}

} // namespace vk::monthly

// The TEJ document: element names, nesting, order and value formats of the platform's schema
// (TEJDeclarationRS version 1.0).

#include "tej_declaration.h"
#include "tej_format.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <vector>

namespace vk::monthly {

namespace {

using tej::scaledText;
using tej::toUnits;

// Sums kept in the units written (millimes, cents): a total is exactly the sum of the
// operation values the file shows.
struct CurrencyTotal {
    // The key entryFor matches on. One entry exists per foreign currency code met in a
    // certificate's operations.
    QString code;
    qint64 withheld = 0;
    qint64 inclVat = 0;
    qint64 net = 0;
};

struct TaxTotal {
    QString code;
    // The sum in millimes of every operation that carries this additional tax code.
    qint64 amount = 0;
};

// Finds the entry with this code by linear search, or appends one with only the code set (T{code}
// zero-initialises the sums). Entries stay in the order their codes first appear, so the totals
// follow the order of the operations. The returned reference is only valid until the next
// push_back on the same list.
template <class T>
T& entryFor(std::vector<T>& list, const QString& code)
{
    for (T& e : list)
        if (e.code == code)
            return e;
    list.push_back(T{code});
    return list.back();
}

class Writer {
public:
    explicit Writer(QIODevice* device) : m_w(device)
    {
        // With an indent of 0, every element goes on its own line without leading spaces. The '\n'
        // these line breaks produce are what renderTejXml turns into CRLF.
        m_w.setAutoFormatting(true);
        m_w.setAutoFormattingIndent(0);
    }

    void document(const TejDeclaration& d)
    {
        m_w.writeStartDocument();
        m_w.writeStartElement(QStringLiteral("DeclarationsRS"));
        m_w.writeAttribute(QStringLiteral("VersionSchema"), QStringLiteral("1.0"));

        m_w.writeStartElement(QStringLiteral("Declarant"));
        // The declarant's TypeIdentifiant is always 1. Its identifier is written as stored,
        // without the taxIdentifier reduction used for beneficiaries.
        text("TypeIdentifiant", QStringLiteral("1"));
        text("Identifiant", d.declarantId);
        // Only category "M" gives PM. Any other value, including an empty one, gives PP.
        text("CategorieContribuable", d.companyCategory == QLatin1String("M")
                                          ? QStringLiteral("PM")
                                          : QStringLiteral("PP"));
        m_w.writeEndElement();

        m_w.writeStartElement(QStringLiteral("ReferenceDeclaration"));
        text("ActeDepot", QString::number(d.act));
        text("AnneeDepot", QString::number(d.exercise));
        // The month is zero-padded to two digits, so 3 is written "03".
        text("MoisDepot", QStringLiteral("%1").arg(d.month, 2, 10, QLatin1Char('0')));
        m_w.writeEndElement();

        // An empty section is left out: the schema wants at least one certificate in each.
        section(d, 1, "AjouterCertificats");
        section(d, 0, "ModifierCertificats");
        if (!d.cancellations.empty()) {
            m_w.writeStartElement(QStringLiteral("AnnulerCertificats"));
            for (const TejCancellation& c : d.cancellations) {
                m_w.writeStartElement(QStringLiteral("Certificat"));
                text("Ref_certif_chez_declarant", c.reference);
                m_w.writeEndElement();
            }
            m_w.writeEndElement();
        }
        // Closes DeclarationsRS.
        m_w.writeEndElement();
        m_w.writeEndDocument();
    }

private:
    QXmlStreamWriter m_w;

    void text(const char* element, const QString& value)
    {
        m_w.writeTextElement(QString::fromLatin1(element), value);
    }

    void section(const TejDeclaration& d, int kind, const char* element)
    {
        // The section element is started only when the first certificate of this kind is met, so a
        // kind with no certificates writes nothing.
        bool opened = false;
        for (const TejCertificate& c : d.certificates) {
            if (c.kind != kind)
                continue;
            if (!opened)
                m_w.writeStartElement(QString::fromLatin1(element));
            opened = true;
            certificate(c);
        }
        if (opened)
            m_w.writeEndElement();
    }

    void certificate(const TejCertificate& c)
    {
        m_w.writeStartElement(QStringLiteral("Certificat"));
        m_w.writeStartElement(QStringLiteral("Beneficiaire"));
        m_w.writeStartElement(QStringLiteral("IdTaxpayer"));
        identifier(c);
        m_w.writeEndElement();
        // A missing resident flag is written as 0.
        text("Resident", QString::number(c.resident.value_or(0)));
        text("NometprenonOuRaisonsociale", c.name);
        text("Adresse", c.address);
        // Activite is the only optional beneficiary field here. The contact block is always
        // written, even with empty values.
        if (!c.activity.isEmpty())
            text("Activite", c.activity);
        m_w.writeStartElement(QStringLiteral("InfosContact"));
        text("AdresseMail", c.email);
        text("NumTel", c.phone);
        m_w.writeEndElement();
        m_w.writeEndElement();  // Beneficiaire
        text("DatePayement", tej::dateText(c.paymentDate));
        text("Ref_certif_chez_declarant", c.reference);

        m_w.writeStartElement(QStringLiteral("ListeOperations"));
        for (const TejOperation& op : c.operations)
            operation(op);
        m_w.writeEndElement();
        // The totals come after ListeOperations, inside Certificat. They are recomputed from the
        // same operations, never read from stored totals.
        totals(c);
        m_w.writeEndElement();  // Certificat
    }

    void identifier(const TejCertificate& c)
    {
        const int kind = c.idKind.value_or(0);
        // A kind outside 1 to 5 leaves IdTaxpayer empty.
        if (kind < 1 || kind > 5)
            return;  // refused by the checks before any writing
        // Indexed by kind - 1: kind 1 is MatriculeFiscal and kind 5 is AutreIdentifiantFiscal.
        static const char* const kElements[] = {"MatriculeFiscal", "CIN", "Passeport",
                                                "CarteSejour", "AutreIdentifiantFiscal"};
        m_w.writeStartElement(QString::fromLatin1(kElements[kind - 1]));
        text("TypeIdentifiant", QString::number(kind));
        // For a tax registration number, only the 8-character form goes into the file, so
        // 1234567ABM000 becomes 1234567A. The result is empty when the typed text matches none of
        // the forms taxIdentifier accepts.
        text("Identifiant", kind == 1 ? tej::taxIdentifier(c.identifier) : c.identifier);
        // Only kinds 2 to 4 carry a birth date. Kinds 3 to 5 carry a country.
        if (kind >= 2 && kind <= 4)
            text("DateNaissance", tej::dateText(c.birthDate));
        if (kind >= 3)
            text("Pays", c.country);
        // Identity cards, passports and residence cards are natural persons' papers.
        const bool ownCategory = kind == 1 || kind == 5;
        text("CategorieContribuable", ownCategory ? c.category : QStringLiteral("PP"));
        m_w.writeEndElement();
    }

    void operation(const TejOperation& op)
    {
        m_w.writeStartElement(QStringLiteral("Operation"));
        m_w.writeAttribute(QStringLiteral("IdTypeOperation"), op.code);
        // Missing optional codes and years are written as 0.
        text("AnneeFacturation", QString::number(op.invoiceYear.value_or(0)));
        text("CNPC", QString::number(op.cnpc.value_or(0)));
        text("P_Charge", QString::number(op.borneByPayer.value_or(0)));
        // Amounts in dinars go out as whole millimes. totals applies the same toMillimes call, so
        // each total matches the sum of the values shown.
        text("MontantHT", QString::number(toMillimes(op.montantHT)));
        // Rates are written with at most two decimals and no trailing zeros: 19 becomes "19" and
        // 17.85 stays "17.85".
        text("TauxRS", tej::decimalText(op.tauxRS, 2));
        text("TauxTVA", tej::decimalText(op.tauxTVA, 2));
        text("MontantTVA", QString::number(toMillimes(op.montantTVA)));
        text("MontantTTC", QString::number(toMillimes(op.montantTTC)));
        text("MontantRS", QString::number(toMillimes(op.montantRS)));
        if (op.hasAdditionalTax()) {
            m_w.writeStartElement(QStringLiteral("TaxeAdditionnelle"));
            m_w.writeAttribute(QStringLiteral("Code"), op.taxCode);
            // The additional tax rate is written with up to four decimals. Its amount is text
            // content with exactly three decimals: 1.25 becomes 1250 units, written "1.250".
            m_w.writeAttribute(QStringLiteral("Taux"), tej::decimalText(op.taxRate, 4));
            m_w.writeCharacters(scaledText(toUnits(op.taxAmount, 3), 3));
            m_w.writeEndElement();
        }
        text("MontantNetServi", QString::number(toMillimes(op.montantNetServi)));
        if (op.hasForeignCurrency()) {
            m_w.writeStartElement(QStringLiteral("Devise"));
            text("CodeDevise", op.currency);
            // The exchange rate keeps up to ten decimals. The foreign amounts are converted to
            // cents and written with exactly two decimals, so 12.5 becomes "12.50".
            text("TauxChange", tej::decimalText(op.exchangeRate, 10));
            text("MontantRSDevise", scaledText(toUnits(op.montantRSDevise, 2), 2));
            text("MontantTTCDevise", scaledText(toUnits(op.montantTTCDevise, 2), 2));
            text("MontantNetServiDevise", scaledText(toUnits(op.montantNetDevise, 2), 2));
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

    void totals(const TejCertificate& c)
    {
        // The totals are summed in the integer units that operation writes, not as doubles rounded
        // once at the end. TotalMontantHT is therefore exactly the sum of the MontantHT values in
        // the file.
        qint64 ht = 0, tva = 0, ttc = 0, rs = 0, net = 0;
        std::vector<TaxTotal> taxes;
        std::vector<CurrencyTotal> currencies;
        for (const TejOperation& op : c.operations) {
            ht += toMillimes(op.montantHT);
            tva += toMillimes(op.montantTVA);
            ttc += toMillimes(op.montantTTC);
            rs += toMillimes(op.montantRS);
            net += toMillimes(op.montantNetServi);
            if (op.hasAdditionalTax())
                entryFor(taxes, op.taxCode).amount += toUnits(op.taxAmount, 3);
            // A certificate with operations in two currencies gets two TotalMontantDevise entries,
            // each summing only its own currency.
            if (op.hasForeignCurrency()) {
                CurrencyTotal& t = entryFor(currencies, op.currency);
                t.withheld += toUnits(op.montantRSDevise, 2);
                t.inclVat += toUnits(op.montantTTCDevise, 2);
                t.net += toUnits(op.montantNetDevise, 2);
            }
        }
        m_w.writeStartElement(QStringLiteral("TotalPayement"));
        text("TotalMontantHT", QString::number(ht));
        text("TotalMontantTVA", QString::number(tva));
        text("TotalMontantTTC", QString::number(ttc));
        text("TotalMontantRS", QString::number(rs));
        if (!taxes.empty()) {
            m_w.writeStartElement(QStringLiteral("TotalTaxes"));
            for (const TaxTotal& t : taxes) {
                // writeEmptyElement leaves the element open for attributes. The two writeAttribute
                // calls below attach to it.
                m_w.writeEmptyElement(QStringLiteral("TotalTaxeAdditionnelle"));
                m_w.writeAttribute(QStringLiteral("Code"), t.code);
                m_w.writeAttribute(QStringLiteral("Montant"), scaledText(t.amount, 3));
            }
            m_w.writeEndElement();
        }
        // The net total sits between TotalTaxes and TotalDevise, which is the order the writer
        // keeps for the schema.
        text("TotalMontantNetServi", QString::number(net));
        if (!currencies.empty()) {
            m_w.writeStartElement(QStringLiteral("TotalDevise"));
            for (const CurrencyTotal& t : currencies) {
                m_w.writeStartElement(QStringLiteral("TotalMontantDevise"));
                m_w.writeAttribute(QStringLiteral("Code"), t.code);
                text("TotalMontantRS", scaledText(t.withheld, 2));
                text("TotalMontantTTC", scaledText(t.inclVat, 2));
                text("TotalMontantNetServi", scaledText(t.net, 2));
                m_w.writeEndElement();
            }
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }
};

} // namespace

// Renders the declaration into memory with LF line ends, then rewrites them as CRLF.
QByteArray renderTejXml(const TejDeclaration& declaration)
{
    QByteArray lf;
    {
        // The inner block destroys the writer and the buffer before lf is read.
        QBuffer buffer(&lf);
        buffer.open(QIODevice::WriteOnly);
        Writer(&buffer).document(declaration);
    }
    // Values carry no line breaks (cleanText), so every '\n' ends a line of the layout.
    QByteArray crlf;
    // The reserve allows one '\r' per '\n', plus two bytes for a final line break.
    crlf.reserve(lf.size() + lf.count('\n') + 2);
    for (char ch : lf) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    // The result always ends with CRLF, even when the writer's output ended without a line break.
    if (!crlf.endsWith("\r\n"))
        crlf += "\r\n";
    return crlf;
}

} // namespace vk::monthly

// Any values a monthly declaration can hold (texts as the database returns them, any amounts,
// rates, dates and codes): either checkTejDeclaration refuses them with a message each, or
// renderTejXml writes a well-formed document the platform's schema accepts.

#include "tej_declaration.h"
#include "tej_format.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QDate>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace vk::monthly;

namespace {

// Parsed once at start-up; every run validates against it.
xmlSchemaPtr g_schema = nullptr;

// Swallows libxml's messages, which would otherwise print for each invalid document.
void quiet(void*, const char*, ...) {}

// Turns the fuzzer's bytes into declaration fields. Every draw consumes bytes, so the order of
// calls in operation and certificate decides which bytes feed which field.
class Values {
public:
    explicit Values(FuzzedDataProvider& in) : m_in(in) {}

    // A plausible value most of the time, anything otherwise; texts pass through the
    // cleaning the loader applies to what it reads from the database.
    QString text(std::initializer_list<const char*> plausible)
    {
        // Half the time, decided by one consumed boolean, the result is a listed value. An empty
        // list always gives a random text.
        if (plausible.size() > 0 && m_in.ConsumeBool())
            return QString::fromUtf8(pick(plausible));
        const std::string raw = m_in.ConsumeRandomLengthString(80);
        // Random bytes decoded as UTF-8, invalid sequences included, then cleaned.
        return tej::cleanText(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
    }
    int integer(int plausibleLow, int plausibleHigh)
    {
        // Half the time the value is within the plausible range; otherwise it is any int, negative
        // and extreme values included.
        if (m_in.ConsumeBool())
            return m_in.ConsumeIntegralInRange(plausibleLow, plausibleHigh);
        return m_in.ConsumeIntegral<int>();
    }
    std::optional<int> maybe(int low, int high)
    {
        // One draw in eight leaves the value absent.
        if (m_in.ConsumeIntegralInRange(0, 7) == 0)
            return std::nullopt;
        return integer(low, high);
    }
    double amount()
    {
        static const double kOdd[] = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      1e300,  -1e300, 9.3e15, -9.3e15, 1e18, 0.0005, -0.0005,
                                      -0.0,   2.675,  99.995, 100.004, 1e-320};
        // Choices 0 and 1 give an odd or an arbitrary double; 2 and 3 give an amount of 0 to 10000
        // to the millime.
        switch (m_in.ConsumeIntegralInRange(0, 3)) {
        case 0: return kOdd[m_in.ConsumeIntegralInRange<size_t>(0, std::size(kOdd) - 1)];
        case 1: return m_in.ConsumeFloatingPoint<double>();
        default: return m_in.ConsumeIntegralInRange(0, 10000000) / 1000.0;
        }
    }
    double rate()
    {
        // Half the time a percentage from 0.00 to 100.00 in hundredths; otherwise any amount.
        return m_in.ConsumeBool() ? m_in.ConsumeIntegralInRange(0, 10000) / 100.0 : amount();
    }
    QDate date()
    {
        if (m_in.ConsumeIntegralInRange(0, 7) == 0)
            return {};
        // Any component may fall outside its plausible range, and a day such as 31 in a 30-day
        // month also makes the date invalid.
        return QDate(integer(1890, 2110), integer(1, 12), integer(1, 31));
    }

private:
    const char* pick(std::initializer_list<const char*> list)
    {
        // Callers pass only non-empty lists, so size() - 1 does not wrap.
        return list.begin()[m_in.ConsumeIntegralInRange<size_t>(0, list.size() - 1)];
    }
    FuzzedDataProvider& m_in;
};

TejOperation operation(Values& v, int number)
{
    // The caller numbers operations from 1. Fields drawn through maybe may be absent; every other
    // field always gets a value.
    TejOperation op;
    op.number = number;
    op.invoiceYear = v.maybe(2000, 2099);
    op.cnpc = v.maybe(0, 1);
    op.borneByPayer = v.maybe(0, 1);
    op.code = v.text({"RS7_000001", "RS1_000001", "RS2_000003"});
    op.montantHT = v.amount();
    op.tauxRS = v.rate();
    op.tauxTVA = v.rate();
    op.montantTVA = v.amount();
    op.montantTTC = v.amount();
    op.montantRS = v.amount();
    op.montantNetServi = v.amount();
    op.taxCode = v.text({"", "", "TX1"});
    op.taxRate = v.rate();
    op.taxAmount = v.amount();
    op.currency = v.text({"", "TND", "EUR", "USD"});
    op.exchangeRate = v.amount();
    op.montantRSDevise = v.amount();
    op.montantTTCDevise = v.amount();
    op.montantNetDevise = v.amount();
    return op;
}

TejCertificate certificate(Values& v, FuzzedDataProvider& in, int line)
{
    TejCertificate c;
    c.line = line;
    c.kind = v.maybe(0, 1);
    c.idKind = v.maybe(1, 5);
    c.identifier = v.text({"1234567A", "1234567AM000", "12345678", "X99"});
    c.category = v.text({"PP", "PM"});
    c.birthDate = v.date();
    c.country = v.text({"FR", "DZ", "TN"});
    c.resident = v.maybe(0, 1);
    c.name = v.text({"BEN SALAH MOHAMED", "Société « Étoile » & fils <SARL>"});
    c.address = v.text({"", "12 RUE DE ROME TUNIS"});
    c.activity = v.text({"", "COMMERCE"});
    c.email = v.text({"contact@exemple.tn", "a.b@c.de"});
    c.phone = v.text({"", "71000000"});
    c.paymentDate = v.date();
    c.reference = v.text({"CERT-1", "A/2025/7"});
    // From none to three operations, counted straight from the provider.
    const int operations = in.ConsumeIntegralInRange(0, 3);
    for (int i = 1; i <= operations; ++i)
        c.operations.push_back(operation(v, i));
    return c;
}

bool schemaAccepts(const QByteArray& xml)
{
    // Parsing makes no network access and prints no errors.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "tej.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;  // not even well-formed
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(g_schema);
    xmlSchemaSetValidErrors(ctxt, quiet, quiet, nullptr);
    // Zero means valid. The context and the document are freed before returning, whatever the
    // result.
    const int result = xmlSchemaValidateDoc(ctxt, doc);
    xmlSchemaFreeValidCtxt(ctxt);
    xmlFreeDoc(doc);
    return result == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    // The schema at VK_TEJ_SCHEMA is parsed once for all runs. If it cannot be read, the fuzzer
    // exits with status 1 rather than run without a schema.
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(VK_TEJ_SCHEMA);
    g_schema = parser ? xmlSchemaParse(parser) : nullptr;
    xmlSchemaFreeParserCtxt(parser);
    if (!g_schema) {
        std::fprintf(stderr, "Schéma TEJ illisible : %s\n", VK_TEJ_SCHEMA);
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Values v(in);
    TejDeclaration d;
    d.number = 1;
    d.companyCode = v.text({"1234567AM000"});
    // The declarant is the first 8 characters of the company code, whatever text was drawn.
    d.declarantId = d.companyCode.left(8);
    d.companyCategory = v.text({"M", "P"});
    d.exercise = v.integer(1999, 2100);
    // The plausible range includes 0 and 13, which lie beyond the twelve months.
    d.month = v.integer(0, 13);
    d.act = v.integer(0, 2);
    const int certificates = in.ConsumeIntegralInRange(0, 3);
    for (int i = 1; i <= certificates; ++i)
        d.certificates.push_back(certificate(v, in, i));
    const int cancellations = in.ConsumeIntegralInRange(0, 2);
    for (int i = 1; i <= cancellations; ++i)
        d.cancellations.push_back({i, 7, v.text({"CERT-9"})});

    const QStringList problems = checkTejDeclaration(d);
    // Every refusal must carry a non-blank message.
    for (const QString& p : problems)
        if (p.trimmed().isEmpty())
            std::abort();
    // Only declarations the check accepts are rendered and validated.
    if (!problems.isEmpty())
        return 0;
    const QByteArray xml = renderTejXml(d);
    if (!schemaAccepts(xml)) {
        // The refused XML goes to stderr, so it can be read alongside the crashing input.
        std::fwrite(xml.constData(), 1, size_t(xml.size()), stderr);
        std::abort();  // written although the platform refuses it
    }
    return 0;
}

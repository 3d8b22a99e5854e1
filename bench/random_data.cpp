/*
 * Supplies the random pieces of generated databases. A SplitMix64 generator has helpers for
 * bounded integers, chances, millime amounts and dates. From it come names, identity numbers,
 * addresses, e-mails, phones and tax identifiers, picked from fixed word lists. Each helper draws
 * from the caller's Random, so the values follow from its seed and the sequence of draws.
 * companyCode draws nothing: it maps a company number to its code.
 */
#include "random_data.h"

#include <cmath>

namespace vk::bench {

namespace {

// randomTaxId draws from these key letters, and companyCode indexes them.
const QString kKeyLetters = QStringLiteral("ABCDEFGHJKLMNPQRSTVWXYZ");

const QStringList kFirstNames = {
    "MOHAMED", "AHMED",   "ALI",     "SAMI",    "KARIM",  "NABIL",   "HICHEM", "MEHDI",
    "YOUSSEF", "WALID",   "SONIA",   "AMEL",    "LEILA",  "FATMA",   "IMEN",   "RYM",
    "SARRA",   "NADIA",   "HELA",    "MARIEM",  "SKANDER", "OMAR",   "ANIS",   "RIADH",
    "MOUNIR",  "SAMIRA",  "KHADIJA", "OLFA",    "INES",   "YASMINE", "HAMZA",  "BILEL"};

const QStringList kSurnames = {
    "BEN SALAH", "TRABELSI", "GHARBI",   "JEBALI",   "HAMDI",   "BEN ALI",  "MEJRI",
    "DRIDI",     "SASSI",    "KHELIFI",  "BOUAZIZI", "CHAABANE", "MANSOUR", "BEN AMOR",
    "AYARI",     "ZOUARI",   "BEN YOUSSEF", "HAMMAMI", "JLASSI", "MARZOUKI", "OUESLATI",
    "BACCOUCHE", "TLILI",    "FERCHICHI", "BEN MAHMOUD", "KAROUI", "SAIDI", "NASRI"};

const QStringList kJobs = {
    "COMPTABLE", "COMMERCIAL", "CHAUFFEUR", "MAGASINIER", "TECHNICIEN", "INGENIEUR",
    "SECRETAIRE", "OUVRIER", "CHEF D'EQUIPE", "AGENT DE SECURITE", "DIRECTEUR", "CAISSIER",
    "INFORMATICIEN", "RESPONSABLE ACHATS", "AIDE COMPTABLE", "OPERATEUR"};

const QStringList kTrades = {
    "TRANSPORTS", "NEGOCE", "IMPRIMERIE", "BATIMENT", "INFORMATIQUE", "CONSEIL",
    "MATERIAUX", "EMBALLAGES", "TEXTILES", "AGRO-ALIMENTAIRE", "NETTOYAGE", "SECURITE",
    "TRAVAUX PUBLICS", "FOURNITURES", "ELECTRICITE", "PLASTIQUES", "DISTRIBUTION"};

const QStringList kPlaces = {
    "DU SAHEL", "DE TUNIS", "DU NORD", "DU CAP BON", "DE SFAX", "DU SUD", "MEDITERRANEENNE",
    "DE SOUSSE", "DE BIZERTE", "DU CENTRE", "MAGHREBINE", "DE NABEUL", "DE GABES"};

// The two empty entries leave a firm's name without a legal form.
const QStringList kForms = {"SARL", "SA", "SUARL", "", ""};

const QStringList kActivities = {
    "COMMERCE DE GROS", "TRANSPORT DE MARCHANDISES", "EXPERTISE COMPTABLE", "IMPRIMERIE",
    "TRAVAUX DE BATIMENT", "LOCATION DE LOCAUX", "CONSEIL EN GESTION", "EDITION DE LOGICIELS",
    "GARDIENNAGE", "NETTOYAGE INDUSTRIEL", "FOURNITURES DE BUREAU", "AVOCAT", "MEDECIN",
    "ARCHITECTE", "BUREAU D'ETUDES", "MAINTENANCE INDUSTRIELLE", "RESTAURATION"};

const QStringList kStreets = {
    "RUE IBN KHALDOUN", "AVENUE HABIB BOURGUIBA", "RUE DE MARSEILLE", "RUE DE PALESTINE",
    "AVENUE DE CARTHAGE", "RUE DE ROME", "ZI CHARGUIA 2", "RUE DU LAC BIWA", "AVENUE MOHAMED V",
    "RUE ALI BACH HAMBA", "ROUTE DE GABES KM 4", "AVENUE DE LA LIBERTE", "RUE DE L'INDE"};

const QStringList kCities = {"TUNIS", "ARIANA", "SFAX", "SOUSSE", "NABEUL", "BIZERTE",
                             "MONASTIR", "GABES", "BEN AROUS", "KAIROUAN", "LA MARSA"};

QString randomAddress(Random& random)
{
    return QStringLiteral("%1 %2 %3")
        .arg(random.between(1, 180))
        .arg(random.pick(kStreets), random.pick(kCities));
}

} // namespace

// One SplitMix64 step: the state advances by a fixed increment, and the result is that state
// mixed.
std::uint64_t Random::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// An n of 0 or 1, or a negative n, gives 0 without consuming a draw; otherwise the result is the
// remainder of a draw divided by n.
int Random::below(int n) { return n <= 1 ? 0 : int(next() % std::uint64_t(n)); }

int Random::between(int low, int high) { return low + below(high - low + 1); }

// The top 53 bits divided by 2^53 give a double in [0, 1). A probability of 0 is therefore never
// met, and 1 always is.
bool Random::chance(double probability)
{
    return double(next() >> 11) * (1.0 / 9007199254740992.0) < probability;
}

// Works in whole millimes, so results have three decimals. amount(10, 20) adds 0 to 10000 to 10000
// millimes, giving 10.000 to 20.000.
double Random::amount(double low, double high)
{
    const auto millimes = std::llround(low * 1000)
                          + std::int64_t(next() % std::uint64_t(std::llround((high - low) * 1000)
                                                                 + 1));
    return double(millimes) / 1000.0;
}

// Offsets of 0 to 364 days from 1 January.
QDate Random::dateIn(int year) { return QDate(year, 1, 1).addDays(below(365)); }

QString digits(Random& random, int count)
{
    QString out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + random.below(10));
    return out;
}

QString randomTaxId(Random& random)
{
    return digits(random, 7) + kKeyLetters[random.below(int(kKeyLetters.size()))];
}

Person randomPerson(Random& random)
{
    Person p;
    p.name = random.pick(kSurnames) + u' ' + random.pick(kFirstNames);
    // A first digit of 0 or 1 followed by seven more makes the 8 digits.
    p.cin = QString(QChar(u'0' + random.between(0, 1))) + digits(random, 7);
    p.address = randomAddress(random);
    p.job = random.pick(kJobs);
    return p;
}

Firm randomFirm(Random& random)
{
    Firm f;
    const QString form = random.pick(kForms);
    f.name = QStringLiteral("STE %1 %2").arg(random.pick(kTrades), random.pick(kPlaces));
    // The form is appended only when the name, a space and the form together fit in 40 characters.
    if (!form.isEmpty() && f.name.size() + 1 + form.size() <= 40)
        f.name += u' ' + form;
    f.name.truncate(40);  // the annexes' width
    f.taxId = randomTaxId(random);
    f.activity = random.pick(kActivities);
    f.address = randomAddress(random);
    return f;
}

QString randomEmail(Random& random, const QString& name)
{
    QString local;
    // Keeps only the ASCII letters of the lower-cased name, so spaces and apostrophes go. "BEN
    // SALAH MOHAMED" gives "bensalahmohamed"; at most 16 letters are kept, followed by a number
    // from 0 to 99.
    for (QChar c : name.toLower())
        if (c.isLetter() && c.unicode() < 0x80)
            local += c;
    return QStringLiteral("%1%2@exemple.tn").arg(local.left(16)).arg(random.below(100));
}

QString randomPhone(Random& random)
{
    static const QStringList prefixes = {"71", "72", "73", "74", "98", "22"};
    return QStringLiteral("%1 %2 %3").arg(random.pick(prefixes), digits(random, 3),
                                          digits(random, 3));
}

QString companyCode(int n)
{
    // Multiplication and modulo bind before the addition, so the identifier lies between 1000000
    // and 9999998 and always has seven digits. For example, n = 1 gives 1007919 and key letter B:
    // "1007919BM000".
    const int identifier = 1000000 + n * 7919 % 8999999;
    return QString::number(identifier) + kKeyLetters[n % int(kKeyLetters.size())]
           + QStringLiteral("M000");
}

} // namespace vk::bench

#include "line_amounts.h"

#include "money.h"

#include <QStringList>

#include <cmath>

namespace vk::withholdings {

namespace {

// Example: 2.5 at 0 decimals gives 2 and 3.5 gives 4, because halves go to the even neighbour.
double roundHalfEven(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    return std::nearbyint(value * scale) / scale;
}

// Turns the integer units from domain::roundToUnits back into a value by dividing by 10^decimals.
// When no units come back, the value is returned unrounded.
double roundHalfAway(double value, int decimals)
{
    const auto units = domain::roundToUnits(value, decimals);
    return units ? double(*units) / std::pow(10.0, decimals) : value;
}

// Working copy of the line's amounts, by column.
class Amounts {
public:
    // Keeps only a reference to line, so the map passed in must outlive this object, as it does
    // inside lineAmountsAfterChange.
    explicit Amounts(const QVariantMap& line) : m_line(line) {}
    double operator[](const char* column) const
    {
        auto it = m_out.constFind(QLatin1String(column));
        return it != m_out.constEnd() ? it->toDouble()
                                      : m_line.value(QLatin1String(column)).toDouble();
    }
    void set(const char* column, double value) { m_out.insert(QLatin1String(column), value); }
    const QVariantMap& changes() const { return m_out; }

private:
    const QVariantMap& m_line;
    QVariantMap m_out;
};

// Example: gross 1000 at TAUX 1.5 gives withheld 15 and net 985. The net reads the withheld amount
// just set in the overlay.
void grossToNet(Amounts& a)
{
    a.set("MONTANTRETENUE", a["MONTANTBRUT"] * a["TAUX"] / 100);
    a.set("MONTANTNETSERVI", a["MONTANTBRUT"] - a["MONTANTRETENUE"]);
}

// The currency net is the currency amount minus the currency withheld amount and the additional
// tax.
void currencyNet(Amounts& a)
{
    a.set("MONTANTNETSERVIDEVISE", a["MONTANTDEVISE"] - a["MONTANTRSDEVISE"] - a["MONTANTTAXE"]);
}

void currencyWithheld(Amounts& a)
{
    a.set("MONTANTRSDEVISE", a["MONTANTDEVISE"] * a["TAUX"] / 100);
    currencyNet(a);
}

// These are the same ten columns the dispatch below handles; they are compared in capitals.
const QStringList kDrivers = {"MONTANTHT",       "TAUXTVA",     "MONTANTTVA",  "MONTANTBRUT",
                              "TAUX",            "MONTANTRETENUE", "MONTANTDEVISE",
                              "TAUXTAXEADD",     "MONTANTRSDEVISE", "MONTANTTAXE"};

} // namespace

// Example: HT 1234.56 at 19% is 234.5664 at four decimals and 234.6 at one.
double lineVat(double amountBeforeTax, double vatRate)
{
    return roundHalfAway(roundHalfEven(amountBeforeTax * vatRate / 100, 4), 1);
}

bool drivesLineAmounts(const QString& column)
{
    return kDrivers.contains(column.toUpper());
}

QVariantMap lineAmountsAfterChange(const QVariantMap& line, const QString& changedColumn)
{
    Amounts a(line);
    const QString c = changedColumn.toUpper();
    // Example: HT 1000 at 19% gives VAT 190 and gross 1190; at TAUX 1.5 that gives withheld 17.85
    // and net 1172.15.
    if (c == QLatin1String("MONTANTHT") || c == QLatin1String("TAUXTVA")) {
        a.set("MONTANTTVA", lineVat(a["MONTANTHT"], a["TAUXTVA"]));
        a.set("MONTANTBRUT", a["MONTANTHT"] + a["MONTANTTVA"]);
        grossToNet(a);
    } else if (c == QLatin1String("MONTANTTVA")) {
        a.set("MONTANTBRUT", a["MONTANTHT"] + a["MONTANTTVA"]);
        grossToNet(a);
    } else if (c == QLatin1String("MONTANTBRUT")) {
        grossToNet(a);
    } else if (c == QLatin1String("TAUX")) {
        grossToNet(a);
        // The currency amounts are recomputed only when a currency amount above 0 exists;
        // otherwise they stay as they are.
        if (a["MONTANTDEVISE"] > 0)
            currencyWithheld(a);
    } else if (c == QLatin1String("MONTANTRETENUE")) {
        a.set("MONTANTNETSERVI", a["MONTANTBRUT"] - a["MONTANTRETENUE"]);
    } else if (c == QLatin1String("MONTANTDEVISE")) {
        currencyWithheld(a);
    } else if (c == QLatin1String("TAUXTAXEADD")) {
        a.set("MONTANTTAXE", a["MONTANTDEVISE"] * a["TAUXTAXEADD"] / 100);
        currencyNet(a);
    } else if (c == QLatin1String("MONTANTRSDEVISE") || c == QLatin1String("MONTANTTAXE")) {
        currencyNet(a);
    }
    // An unlisted column falls through every branch and gives an empty map.
    return a.changes();
}

} // namespace vk::withholdings

#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vk::bench {

// A small generator of its own (SplitMix64), so that one seed gives the same database
// with any standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next();
    int below(int n);                  // 0 .. n-1
    int between(int low, int high);    // low .. high, both included
    bool chance(double probability);
    // An amount in dinars between the bounds, to the millime.
    double amount(double low, double high);
    QDate dateIn(int year);
    const QString& pick(const QStringList& list) { return list[below(int(list.size()))]; }

private:
    std::uint64_t m_state;
};

// Realistic texts of Tunisian payees and employers.
struct Person {
    QString name;      // "BEN SALAH MOHAMED"
    QString cin;       // 8 digits
    QString address;
    QString job;
};

struct Firm {
    QString name;        // "STE TRANSPORTS DU SAHEL SARL"
    QString taxId;       // 7 digits and the key letter
    QString activity;
    QString address;
};

Person randomPerson(Random& random);
Firm randomFirm(Random& random);
// 7 digits and a key letter (the alphabet without I, O and U).
QString randomTaxId(Random& random);
QString digits(Random& random, int count);
QString randomEmail(Random& random, const QString& name);
QString randomPhone(Random& random);

// The 12-character code of company n of a generated database: a tax identifier, its key
// letter, category M, establishment 000.
QString companyCode(int n);

} // namespace vk::bench

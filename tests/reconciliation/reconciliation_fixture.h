#pragma once

#include "test_database.h"

#include <QString>
#include <QStringList>

namespace vk::test {

// A company whose journal, monthly declarations and annexes show each kind of difference:
//   0123456A  (written "123456/a/m/000", "0123456AM000", "123456 A")   agree
//   01234567  CIN, only in the monthly declarations                      differs
//   08888888  CIN, only in Annex III                                     differs
//   7777777Z  monthly withheld 30, journal and Annex V 45                differs
//   AB123456  passport: a second declaration of it cancelled twice       agree
//   5555555K  the corrective act replaces the initial withheld 200       agree
//   6666666L  a "modify" line of February replaces January's             agree
inline const QString kReconciledCompany = QStringLiteral("7654321BM000");

struct ReconciliationFixture {
    TestDatabase t;
    ReconciliationFixture();
    void exec(const QString& sql);
    // Removes the three beneficiaries that differ.
    void settleDifferences();
};

} // namespace vk::test

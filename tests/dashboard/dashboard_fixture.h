#pragma once

#include "test_database.h"

#include <QString>

namespace vk::test {

// Three companies of an office, exercise 2025, in different states:
//   1111111AM000  STE VIDE     nothing entered
//   2222222BM000  STE SAISIE   Annex II rows not verified; January declared, February
//                              missing, March declared then corrected; the monthly
//                              declaration and the annex name different beneficiaries
//   3333333CM000  STE DEPOSEE  Annexes II and III verified and filed
inline const QString kEmptyCompany = QStringLiteral("1111111AM000");
inline const QString kEnteredCompany = QStringLiteral("2222222BM000");
inline const QString kFiledCompany = QStringLiteral("3333333CM000");

struct DashboardFixture {
    TestDatabase t;
    DashboardFixture();
    void exec(const QString& sql);
    // An Annex II amount of the filed company changed (and verified) after the filing.
    void changeAfterFiling();
    // "DD/MM/YYYY HH:MM" of the filed company's filing.
    QString filedAt();
};

} // namespace vk::test

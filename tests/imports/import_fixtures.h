#pragma once

#include "database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace vk::test {

// One month of pay of an employee, with its detail items.
struct PayMonth {
    int month = 1;
    int cnss = 1;  // COLONNECNSS: > 0 when the month is declared
    double taxable = 0;
    double tax = 0;
    double extraTax = 0;
    double solidarity = 0;  // "Contribution Sociale Solidaire" item, 0: none
    double covid = 0;       // "Don Covid 19" item, 0: none
};

struct PayrollEmployee {
    QString matricule;
    QString cin;
    QString name;
    QString address;
    QString children;       // ENFANT1 to ENFANT4, e.g. "ONON"
    QString maritalStatus;  // C, M, D, V
    QString job;            // empty: null
    QDate hired;
    QDate left;             // invalid: still employed
    std::vector<PayMonth> months;
};

// A small payroll database with the tables and columns the payroll import reads, in the
// given dialect; the file is created at path.
void writePayrollDatabase(const QString& path, const std::vector<PayrollEmployee>& employees,
                          int dialect = 1);

// The payroll of the tests: three employees of 2025, one of them never declared.
std::vector<PayrollEmployee> samplePayroll();

// A source file of titles and rows, by its extension: .csv (';'-separated text) or .xlsx
// (numbers stay numbers, dates dates).
void writeSource(const QString& path, const QStringList& titles,
                 const std::vector<QVariantList>& rows);

} // namespace vk::test

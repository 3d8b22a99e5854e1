#pragma once

#include "generator.h"
#include "result.h"

#include <QString>

namespace vk::bench {

// The databases the benchmarks run on, each in its own directory of the data directory
// as VESKARO.gdb (the name the programs look for), with a CheminBase.ini beside it.
struct BenchData {
    QString name;          // "filing", "register"
    GeneratorSpec setup;
};

// One employer of 100,000 annex rows with its journals and a month of 10,000 certificates,
// and an empty company for imports.
BenchData filingDataset();
// An accounting office's database: 200 small companies of 500 annex rows each.
BenchData officeDataset();
// One register of 1,000,000 Annex II rows, and one of 100,000 for the memory comparison.
BenchData registerDataset();

inline constexpr int kLargeCompany = 0;
inline constexpr int kFirstSmallCompany = 1;
inline constexpr int kSmallCompanies = 200;
inline constexpr int kImportCompany = 900;
inline constexpr int kMillionRegister = 1000;
inline constexpr int kTenthRegister = 1001;
inline const QString kExercise = QStringLiteral("2025");

QString databaseDir(const QString& dataDir, const QString& name);
QString databasePath(const QString& dataDir, const QString& name);
// A CheminBase.ini naming the dataset's directory, written beside it; returns its path.
QString iniPath(const QString& dataDir, const QString& name);

// Generates the dataset unless the directory already holds one made from the same setup.
Status ensureDataset(const QString& dataDir, const BenchData& data, bool verbose);

} // namespace vk::bench

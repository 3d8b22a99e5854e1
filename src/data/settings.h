#pragma once

#include "result.h"

#include <QString>

namespace vk {

// Where the data lives, read from CheminBase.ini (section CheminBase).
struct Settings {
    static constexpr const char* kDefaultIni = "../CheminBase.ini";
    static const QString kMissingRep;
    static const QString kMissingExcelDir;
    static const QString kDatabaseFile;

    QString iniPath;
    bool iniFound = false;
    bool repFound = false;
    QString rep;            // database directory, or host:/directory for a server
    QString modelesExcel;   // spreadsheet template directory

    // Rep followed by the database file name, concatenated as written.
    QString databasePath() const { return rep + QLatin1Char('/') + kDatabaseFile; }

    // Reads the INI, resolving a relative path against the current directory;
    // missing file or keys give the default texts (which then show in the errors).
    static Settings load(const QString& iniPath = QString::fromLatin1(kDefaultIni));

    // A failed connection with, after it, the INI file read and what it lacks (or the Rep
    // it gave): the database path alone does not say where to look.
    Error connectionFailure(const Error& error) const;
};

} // namespace vk

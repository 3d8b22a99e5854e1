#pragma once

#include "result.h"

#include <QString>
#include <QStringList>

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

    // Every file looked for, in order (absolute paths), when the settings came from find().
    QStringList searched;

    // Reads the INI, resolving a relative path against the current directory;
    // missing file or keys give the default texts (which then show in the errors).
    static Settings load(const QString& iniPath = QString::fromLatin1(kDefaultIni));

    // The configuration a program starts with: the given file (--ini), else $VESKARO_INI, else
    // ../CheminBase.ini from the current directory when it exists, else the user's own
    // userIniPath(). A file named by the first two is used even when missing, so that a typing
    // error is reported rather than another database silently opened.
    static Settings find(const QString& givenIni = QString());
    // $XDG_CONFIG_HOME/veskaro/CheminBase.ini (~/.config when unset).
    static QString userIniPath();
    // $XDG_DATA_HOME/veskaro (~/.local/share when unset): where a first start puts the database.
    static QString userDataDir();
    // French sentence naming the files looked for, for a missing configuration.
    QString searchedText() const;
    // Writes a configuration file with Rep and Modelessexcel (directories made as needed).
    static Status writeIni(const QString& path, const QString& rep, const QString& modelesExcel);
    // A failed connection with, after it, the INI file read and what it lacks (or the Rep
    // it gave): the database path alone does not say where to look.
    Error connectionFailure(const Error& error) const;
};

} // namespace vk

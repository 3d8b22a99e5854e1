#include "settings.h"

#include "ini_file.h"

#include <QDir>

namespace vk {

const QString Settings::kMissingRep = QStringLiteral("Vérifier le chemin de la base!");
const QString Settings::kMissingExcelDir = QStringLiteral("Répertoire excel non défini!");
const QString Settings::kDatabaseFile = QStringLiteral("VESKARO.gdb");

Settings Settings::load(const QString& iniPath)
{
    Settings s;
    s.iniPath = QDir::current().absoluteFilePath(iniPath);
    IniFile ini = IniFile::load(s.iniPath);
    s.iniFound = ini.exists();
    s.rep = ini.value(QStringLiteral("CheminBase"), QStringLiteral("Rep"), kMissingRep);
    s.repFound = !ini.value(QStringLiteral("CheminBase"), QStringLiteral("Rep"), {}).isEmpty();
    s.modelesExcel =
        ini.value(QStringLiteral("CheminBase"), QStringLiteral("Modelessexcel"), kMissingExcelDir);
    return s;
}

Error Settings::connectionFailure(const Error& error) const
{
    const QString ini = QDir::toNativeSeparators(iniPath);
    QString why;
    if (!iniFound)
        why = QStringLiteral("Fichier de configuration introuvable : « %1 » (il doit donner, "
                             "dans sa section [CheminBase], le répertoire de la base en Rep=).")
                  .arg(ini);
    else if (!repFound)
        why = QStringLiteral("Le fichier de configuration « %1 » ne donne pas le répertoire de "
                             "la base : Rep= manque ou est vide dans sa section [CheminBase].")
                  .arg(ini);
    else
        why = QStringLiteral("Répertoire de la base lu dans « %1 » : Rep=%2").arg(ini, rep);
    return Error{error.message + u'\n' + why, error.gdsCode, error.rowConflict};
}

} // namespace vk
